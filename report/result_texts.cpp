/*
 * Turns one loudness result into the strings and pass marks of a table row. Text and judgement are
 * separate switches over the same column value, so a cell's colour is worked out from the stored
 * number and not from its printed form. The numeric cells share small helpers that put a dash or a
 * question mark where there is no usable figure. The column table is the only data kept between
 * calls.
 */
#include "report/result_texts.h"

#include "base/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mql {

namespace {

const char* const DASH = "\u2014";

std::string one_decimal_text(double v) { return std::isfinite(v) ? format_decimal(v, 1) : std::string(DASH); }

QString one_decimal(double v) { return QString::fromStdString(one_decimal_text(v)); }

QString positive_or_unknown(long long v) { return v > 0 ? QString::number(v) : QStringLiteral("?"); }

} // namespace

const std::vector<ResultColumnSpec>& result_columns() {
    using C = ResultColumn;
    // Built on the first call and never changed, so the returned reference stays valid. A new
    // column needs a row here and a case in result_cell_text.
    static const std::vector<ResultColumnSpec> cols = {
        {C::Clip, "Clip", true},          {C::Track, "Track", true},
        {C::Dur, "Dur", false},           {C::Format, "SR / Bit / Ch", false},
        {C::Lufs, "LUFS I", false},       {C::DialogLufs, "DG LUFS", false},
        {C::SpeechPct, "Speech %", false},
        {C::TruePeak, "dBTP", false},     {C::Lra, "LRA", false},
        {C::Leqm, "Leq(m)", false},       {C::Dialnorm, "Dialnorm", false},
        {C::Clips, "Clips", false},
    };
    return cols;
}

std::vector<ResultColumnSpec> active_result_columns(bool run_voxa, bool run_leqm) {
    std::vector<ResultColumnSpec> out;
    for (const ResultColumnSpec& c : result_columns()) {
        if ((c.column == ResultColumn::DialogLufs || c.column == ResultColumn::SpeechPct) && !run_voxa) continue;
        if (c.column == ResultColumn::Leqm && !run_leqm) continue;
        out.push_back(c);
    }
    return out;
}

std::optional<std::string> clip_duration_text(double seconds) {
    // Must come before the cast below: converting NaN, infinity or a huge value to an integer is
    // undefined.
    if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
    // Rounds down, so 125.9 s gives 125 and reads "2:05".
    long long whole = static_cast<long long>(std::floor(seconds));
    if (seconds > 0 && whole == 0) whole = 1;
    char buf[48];
    // Minutes are not carried into hours: 3725 s gives 62 and 5, "62:05".
    std::snprintf(buf, sizeof buf, "%lld:%02lld", whole / 60, whole % 60);
    return std::string(buf);
}

std::string channel_peaks_text(const LoudnessResult& r) {
    std::string out;
    // The shorter list sets the count, so three peaks with two labels give two entries and no
    // index runs past either list.
    const std::size_t n = std::min(r.ch_peaks_db.size(), r.ch_labels.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (k) out += "  ";
        out += r.ch_labels[k] + ": " + one_decimal_text(r.ch_peaks_db[k]);
    }
    return out;
}

std::string speech_pct_text(double pct) {
    if (!std::isfinite(pct)) return DASH;
    // Ties go to the even neighbour: 62.5 gives 62, 63.5 gives 64.
    return std::to_string(static_cast<long long>(round_half_even(pct)));
}

QString result_cell_text(ResultColumn c, const LoudnessResult& r) {
    using C = ResultColumn;
    switch (c) {
    case C::Clip: return QString::fromStdString(r.name);
    case C::Track: return QString::fromStdString(r.track);
    case C::Dur: {
        const auto text = clip_duration_text(r.duration);
        return text ? QString::fromStdString(*text) : QString::fromUtf8(DASH);
    }
    case C::Format:
        return QStringLiteral("%1 / %2b / %3ch")
            .arg(positive_or_unknown(r.sample_rate), positive_or_unknown(r.bit_depth),
                 positive_or_unknown(r.channels));
    case C::Lufs: return one_decimal(r.lufs);
    case C::DialogLufs: return one_decimal(r.dialog_lufs);
    case C::SpeechPct: return QString::fromStdString(speech_pct_text(r.speech_pct));
    case C::TruePeak: return one_decimal(r.true_peak);
    case C::Lra: return one_decimal(r.lra);
    case C::Leqm: return one_decimal(r.leqm);
    case C::Dialnorm: return r.dialnorm ? QString::number(*r.dialnorm) : QString::fromUtf8(DASH);
    case C::Clips: return QString::number(r.clip_count);
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return QString::fromUtf8(DASH);
}

std::optional<bool> result_cell_pass(ResultColumn c, const LoudnessResult& r) {
    using C = ResultColumn;
    // Both limits are inclusive: a loudness of -24.0 passes and -24.04 fails. Only NaN counts as
    // not measured; infinities are compared, and a lower limit of -INFINITY leaves that side open.
    const auto within = [](double v, double lo, double hi) -> std::optional<bool> {
        if (std::isnan(v)) return std::nullopt;
        return lo <= v && v <= hi;
    };
    switch (c) {
    case C::Lufs: return within(r.lufs, LUFS_LOW, LUFS_HIGH);
    case C::DialogLufs: return within(r.dialog_lufs, DIALOG_LUFS_LOW, DIALOG_LUFS_HIGH);
    case C::TruePeak: return within(r.true_peak, -INFINITY, TRUE_PEAK_MAX);
    case C::Leqm: return within(r.leqm, -INFINITY, LEQM_MAX);
    // Gives a fail or no colour, never a pass: a count of zero stays unmarked.
    case C::Clips: return r.clip_count > 0 ? std::optional<bool>(false) : std::nullopt;
    default: return std::nullopt;
    }
}

} // namespace mql
