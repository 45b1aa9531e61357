#pragma once
// How one loudness result reads wherever it is shown: the results table's
// columns with their texts and pass marks, the clip duration, and the channel
// peaks line. The report dialog's table and the PDF report both use these, so
// a figure reads the same in both.
#include "loudness/loudness_result.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace mql {

// One column of the results table.
enum class ResultColumn { Clip, Track, Dur, Format, Lufs, DialogLufs, SpeechPct, TruePeak, Lra, Leqm, Dialnorm, Clips };

struct ResultColumnSpec {
    ResultColumn column;
    const char* heading;
    bool left;  // left-aligned, else centred
};

// Every column, in table order.
const std::vector<ResultColumnSpec>& result_columns();
// The columns shown: "DG LUFS" and "Speech %" only when the dialogue-gated
// loudness was measured, "Leq(m)" only when Leq(m) was.
std::vector<ResultColumnSpec> active_result_columns(bool run_voxa, bool run_leqm);

// A measurement record's cell text in `column`; "—" for what was not measured.
QString result_cell_text(ResultColumn column, const LoudnessResult& r);

// Pass (true) or fail (false) of a coloured column, against the fixed limits
// the table shows (EBU R128's loudness range and true peak, the dialogue range
// of the streaming standards, the trailer limit of Leq(m), no digital clips);
// nullopt where the cell takes no colour (not measured, or not judged).
std::optional<bool> result_cell_pass(ResultColumn column, const LoudnessResult& r);

// The fixed limits of the coloured columns, for the table's legend.
inline constexpr double LUFS_LOW = -24.0, LUFS_HIGH = -22.0;
inline constexpr double DIALOG_LUFS_LOW = -29.0, DIALOG_LUFS_HIGH = -25.0;
inline constexpr double TRUE_PEAK_MAX = -1.0;
inline constexpr double LEQM_MAX = 85.0;

// A clip's length as "{minutes}:{seconds}" with two-digit seconds ("2:05",
// "62:05"): whole seconds, but any length above zero shows at least one
// second ("0:01" for 0.9 s), so a clip that exists never reads as empty.
// nullopt when the length is not known.
std::optional<std::string> clip_duration_text(double seconds);

// "{label}: {peak}" for every channel with a peak, joined by two spaces
// ("L: -3.0  R: -4.1"); empty when the record has no channel peaks.
std::string channel_peaks_text(const LoudnessResult& r);

// The speech share as a whole percent (ties to even), "—" when not measured.
std::string speech_pct_text(double pct);

} // namespace mql
