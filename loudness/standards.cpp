/*
 * Holds the table of delivery standards and decides whether one measured record passes, fails or
 * stays undetermined against one of them. The verdict works through the limits a standard sets and
 * skips those left empty. judged_on_programme picks the loudness value and range that apply, and
 * verdict_basis asks the same function, so the basis in a report matches the one used for the
 * verdict.
 */
#include "loudness/standards.h"

#include <QString>

#include <cmath>

namespace mql {

namespace {
StandardSpec make(std::optional<LufsRange> lufs, std::optional<double> tp,
                  std::optional<double> lra, std::optional<double> leqm, bool gated) {
    StandardSpec s;
    s.lufs = lufs;
    s.tp_max = tp;
    s.lra_max = lra;
    s.leqm_max = leqm;
    s.dialog_gated = gated;
    return s;
}
constexpr auto none = std::nullopt;
} // namespace

// Order matters: the options dialog builds its check boxes from this table and applies restored
// ticks by position.
const OrderedMap<std::string, StandardSpec> DELIVERY_STANDARDS = {
    {"EBU R128", make(LufsRange{-24.0, -22.0}, -1.0, 20.0, none, false)},
    {"Netflix", [] {
         // Netflix's published practice: a programme with 15 % dialogue or
         // less is judged by its full-programme loudness, -24 LKFS +/- 2.
         StandardSpec s = make(LufsRange{-29.0, -25.0}, -2.0, none, none, true);
         // The speech limit that switches to this range keeps the struct's default, 15 %.
         s.programme_lufs = LufsRange{-26.0, -22.0};
         return s;
     }()},
    {"Amazon", make(LufsRange{-29.0, -25.0}, -2.0, none, none, true)},
    {"Broadcast US", make(LufsRange{-26.0, -22.0}, -2.0, none, none, false)},
    {"YouTube", make(LufsRange{none, -14.0}, -1.0, none, none, false)},
    {"Theatrical", make(LufsRange{-31.0, -23.0}, -2.0, none, none, false)},
    {"Cinema Trailer", make(none, none, none, 85.0, false)},
};

// Limits are taken in order and the first to decide ends the check, so a NaN loudness gives
// undetermined before the true peak is looked at.
std::optional<bool> _passes_standard(const LoudnessResult& result, const StandardSpec& spec) {
    if (spec.lufs) {
        const bool programme = judged_on_programme(result, spec);
        // programme_lufs may be dereferenced because judged_on_programme is true only when it is
        // set.
        const LufsRange& range = programme ? *spec.programme_lufs : *spec.lufs;
        const double v = spec.dialog_gated && !programme ? result.dialog_lufs : result.lufs;
        // NaN compares false with both ends and would otherwise pass as in range.
        if (std::isnan(v)) return std::nullopt;
        // Both ends belong to the range: for EBU R128 -22.0 passes and -21.9 fails.
        if (range.low && v < *range.low) return false;
        if (range.high && v > *range.high) return false;
    }
    if (spec.tp_max) {
        if (std::isnan(result.true_peak)) return std::nullopt;
        if (result.true_peak > *spec.tp_max) return false;
    }
    if (spec.lra_max) {
        // An unmeasured range neither fails nor leaves the verdict open.
        if (!std::isnan(result.lra) && result.lra > *spec.lra_max) return false;
    }
    if (spec.leqm_max) {
        if (std::isnan(result.leqm)) return std::nullopt;
        if (result.leqm > *spec.leqm_max) return false;
    }
    return true;
}

// With Netflix, a speech share of 15.0 selects the programme range -26 to -22, 15.1 the dialogue
// range -29 to -25. An unmeasured share stays with dialogue.
bool judged_on_programme(const LoudnessResult& result, const StandardSpec& spec) {
    return spec.dialog_gated && spec.programme_lufs && std::isfinite(result.speech_pct) &&
           result.speech_pct <= spec.programme_max_speech_pct;
}

std::string verdict_basis(const LoudnessResult& result, const StandardSpec& spec) {
    if (!spec.dialog_gated) return {};
    const std::string measure = judged_on_programme(result, spec) ? "programme" : "dialogue";
    if (!std::isfinite(result.speech_pct)) return measure;
    // Rounding affects the text alone: a share of 15.4 is judged on dialogue yet reads "dialogue,
    // speech 15 %".
    return measure + ", speech " + std::to_string(static_cast<long long>(round_half_even(result.speech_pct))) + " %";
}

std::string _standard_display_label(const std::string& name) {
    static const OrderedMap<std::string, std::string> labels = {
        {"Broadcast US", "US Broadcast / ATSC A/85"},
        {"YouTube", "YouTube (reference)"},
        {"Theatrical", "Theatrical (reference)"},
        {"Amazon", "Amazon (preset)"},
    };
    if (const auto* l = labels.find(name)) return *l;
    return name;
}

std::string _standard_short_code(const std::string& name) {
    static const OrderedMap<std::string, std::string> codes = {
        {"EBU R128", "EBU"}, {"Netflix", "NFLX"},   {"Amazon", "AMZN"},
        {"Broadcast US", "USB"}, {"YouTube", "YT"}, {"Theatrical", "THEA"},
        {"Cinema Trailer", "TRLR"},
    };
    if (const auto* c = codes.find(name)) return *c;
    // The first four characters (code points), upper-cased.
    const QString q = QString::fromStdString(name);
    QString head;
    int taken = 0;
    // Counts code points, not UTF-16 units: a surrogate pair is copied whole and uses up one of
    // the four. "Podcast" gives "PODC".
    for (int i = 0; i < q.size() && taken < 4; ++i, ++taken) {
        head += q[i];
        if (q[i].isHighSurrogate() && i + 1 < q.size()) head += q[++i];
    }
    return head.toUpper().toStdString();
}

} // namespace mql
