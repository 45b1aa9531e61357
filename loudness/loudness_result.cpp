/*
 * Turns one clip's result into a JSON object and derives a whole-number dialnorm from a loudness.
 * A failed clip carries only its identifying fields and the error. Floating-point values pass
 * through one helper, so readers must expect null among the numbers.
 */
#include "loudness/loudness_result.h"

namespace mql {

namespace {
// JSON has no NaN or infinity, so both become null.
nlohmann::ordered_json real(double v) {
    if (!std::isfinite(v)) return nullptr;
    return v;
}
} // namespace

nlohmann::ordered_json loudness_result_to_json(const LoudnessResult& r) {
    nlohmann::ordered_json j;
    j["name"] = r.name;
    j["track"] = r.track;
    j["file"] = r.file;
    if (r.error) {
        j["error"] = *r.error;
        return j;
    }
    j["duration"] = real(r.duration);
    j["sample_rate"] = r.sample_rate;
    j["channels"] = r.channels;
    j["bit_depth"] = r.bit_depth;
    j["lufs"] = real(r.lufs);
    j["lra"] = real(r.lra);
    j["true_peak"] = real(r.true_peak);
    j["leqm"] = real(r.leqm);
    j["peak_time"] = real(r.peak_time);
    auto floats = [](const std::vector<float>& v) {
        nlohmann::ordered_json a = nlohmann::ordered_json::array();
        for (float x : v) a.push_back(real(x));
        return a;
    };
    j["wf_max"] = floats(r.wf_max);
    j["wf_min"] = floats(r.wf_min);
    j["start_tc"] = r.start_tc;
    nlohmann::ordered_json st = nlohmann::ordered_json::array();
    // Neither element can be a string, so each braced pair becomes an array [t, s] and not an
    // object entry.
    for (const auto& [t, s] : r.st_data) st.push_back({real(t), real(s)});
    j["st_data"] = std::move(st);
    j["clip_count"] = r.clip_count;
    nlohmann::ordered_json peaks = nlohmann::ordered_json::array();
    for (double p : r.ch_peaks_db) peaks.push_back(real(p));
    j["ch_peaks_db"] = std::move(peaks);
    j["ch_labels"] = r.ch_labels;
    // An absent optional leaves its key out, unlike an unmeasured number, which is written as
    // null.
    if (r.dialnorm) j["dialnorm"] = *r.dialnorm;
    if (r.bwf_time_ref) j["bwf_time_ref"] = *r.bwf_time_ref;
    j["fps"] = real(r.fps);
    j["dialog_lufs"] = real(r.dialog_lufs);
    j["dialog_info"] = r.dialog_info;
    j["speech_pct"] = real(r.speech_pct);
    if (!r.info.empty()) j["info"] = r.info;
    return j;
}

// The finite check must precede the cast, as converting NaN or infinity to int is undefined. The
// sign is kept: -27.3 gives -27.
std::optional<int> dialnorm_from_lufs(double lufs) {
    if (!std::isfinite(lufs)) return std::nullopt;
    return static_cast<int>(round_half_even(lufs));
}

} // namespace mql
