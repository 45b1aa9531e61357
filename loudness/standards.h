#pragma once
// Delivery standards a clip is judged against, and the pass / fail /
// undetermined verdict for one clip and one standard.
#include "base/ordered_map.h"
#include "loudness/loudness_result.h"

#include <optional>
#include <string>
#include <utility>

namespace mql {

// Loudness range of a standard; an open end is empty.
struct LufsRange {
    std::optional<double> low;
    std::optional<double> high;
};

struct StandardSpec {
    std::optional<LufsRange> lufs;  // judged on dialog_lufs when dialog_gated
    std::optional<double> tp_max;   // dBTP
    std::optional<double> lra_max;  // LU
    std::optional<double> leqm_max; // dB SPL
    bool dialog_gated = false;
    // A dialogue-gated standard that judges a programme with little dialogue
    // by its integrated loudness instead: when the speech share is at most
    // programme_max_speech_pct, `programme_lufs` takes the place of `lufs`.
    std::optional<LufsRange> programme_lufs;
    double programme_max_speech_pct = 15.0;
};

// Ordered as the option check boxes and the report columns.
extern const OrderedMap<std::string, StandardSpec> DELIVERY_STANDARDS;

// true = pass, false = fail, empty = undetermined. Only for measurement records.
std::optional<bool> _passes_standard(const LoudnessResult& result, const StandardSpec& spec);

// Whether the verdict of `spec` judges this record by its programme loudness
// (a dialogue-gated standard with a programme rule, speech share measured and
// at most its limit).
bool judged_on_programme(const LoudnessResult& result, const StandardSpec& spec);

// Which measure decides a dialogue-gated verdict, for the reports: "programme,
// speech 8 %" or "dialogue, speech 42 %" (the share as a whole percent, ties
// to even), "dialogue" when no share was measured; empty for a standard that
// is not dialogue-gated.
std::string verdict_basis(const LoudnessResult& result, const StandardSpec& spec);

std::string _standard_display_label(const std::string& name);
std::string _standard_short_code(const std::string& name);

} // namespace mql
