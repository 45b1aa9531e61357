#pragma once
// The loudness results as a CSV log: one line per clip with every measured
// field and the verdict of each chosen standard, for spreadsheets and asset
// systems. The command-line tool and the report dialog write the same bytes.
#include "loudness/loudness_result.h"

#include <optional>
#include <string>
#include <vector>

namespace mql {

// The whole CSV text, for machines: a heading line, then one line per record,
// each ended by CR LF. Columns: name, track, file (every file of the clip,
// joined by ";"), the measured fields, error, then one per standard in
// `standards` (headed by its short code) with "pass", "fail" or
// "undetermined"; a dialogue-gated standard's column is followed by
// "{code}_basis", the measure that decided it (verdict_basis). Every real has CSV_DECIMALS decimals; integers are whole.
// Text cells that a spreadsheet would run as a formula start with an
// apostrophe (csv_text). An error record leaves the measured fields and
// verdicts empty. `standards` are names of DELIVERY_STANDARDS.
std::string loudness_results_csv(const std::vector<LoudnessResult>& results, const std::vector<std::string>& standards);

// "pass", "fail" or "undetermined" for a verdict of _passes_standard.
std::string verdict_text(const std::optional<bool>& verdict);

// Every real of the log has this many decimals.
inline constexpr int CSV_DECIMALS = 2;
// A real with CSV_DECIMALS decimals, written as everywhere else (format_decimal);
// empty for NaN and infinities.
std::string csv_number(double v);

// A CSV field: quoted (with doubled quotes) when it holds a comma, a quote or a
// line break, else as is.
std::string csv_field(const std::string& s);
// A text cell: csv_field, with an apostrophe put before a text that begins
// with "=", "+", "-", "@", a tab or a carriage return, so that spreadsheet
// programs show it instead of running it as a formula.
std::string csv_text(const std::string& s);

} // namespace mql
