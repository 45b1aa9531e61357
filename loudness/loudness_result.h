#pragma once
// The per-clip result record of the loudness analysis. A record is either a
// measurement or an error record: the presence of `error` (even empty) makes an
// error record, which carries only name, track, file and error.
#include "base/numeric.h"

#include <QMetaType>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mql {

struct LoudnessResult {
    std::string name;   // clip display name
    std::string track;
    std::string file;   // full path, or "{name} (+{count} ch files)" for per-channel sets
    std::vector<std::string> files; // every file of the clip (all channel files), full paths

    double duration = NaN;     // seconds, first file
    int sample_rate = 0;       // Hz, first file
    int channels = 0;          // file channels, or number of per-channel files
    int bit_depth = 0;         // 0 when the encoding names no size
    double lufs = NaN;         // integrated loudness
    double lra = NaN;          // loudness range, LU
    double true_peak = NaN;    // dBTP
    double leqm = NaN;         // dB SPL
    double peak_time = NaN;    // seconds
    std::vector<float> wf_max; // waveform envelope (<= 2000 points)
    std::vector<float> wf_min;
    std::string start_tc;      // "HH:MM:SS:FF"
    std::vector<std::pair<double, double>> st_data; // (seconds, short-term LUFS)
    std::int64_t clip_count = 0;
    std::vector<double> ch_peaks_db;
    std::vector<std::string> ch_labels;
    std::optional<int> dialnorm;
    std::optional<std::uint64_t> bwf_time_ref;
    double fps = NaN;
    double dialog_lufs = NaN;
    std::string dialog_info;
    double speech_pct = NaN;   // share of the dialogue gate's blocks classified speech, percent
    std::string info;          // how the figures were taken, when that needs saying (unknown channel roles)

    std::optional<std::string> error; // set only on error records

    bool is_error() const { return error.has_value(); }

    static LoudnessResult make_error(std::string name, std::string track, std::string file,
                                     std::string message) {
        LoudnessResult r;
        r.name = std::move(name);
        r.track = std::move(track);
        r.file = std::move(file);
        r.error = std::move(message);
        return r;
    }
};

// Every field of the record as a JSON object, in declaration order (`files`
// left out: `file` names them); NaN becomes null and absent optional fields
// are left out. Error records give exactly name, track, file and error.
nlohmann::ordered_json loudness_result_to_json(const LoudnessResult& r);

// The dialnorm of an integrated loudness: the nearest integer, ties to even
// (-23.5 gives -24, -22.5 gives -22); empty for NaN.
std::optional<int> dialnorm_from_lufs(double lufs);

} // namespace mql

Q_DECLARE_METATYPE(mql::LoudnessResult)
Q_DECLARE_METATYPE(std::vector<mql::LoudnessResult>)
