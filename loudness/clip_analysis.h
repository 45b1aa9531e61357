#pragma once
// Measuring one clip: FFmpeg's ebur128 filter (integrated loudness, loudness
// range, true peak, short-term series) in a child process, while our own
// arithmetic runs on the decoded samples block by block (peaks, clipped
// samples, mono mix, peak time, envelope, Leq(m), dialogue-gated loudness).
// Memory stays bounded whatever the clip's length.
#include "loudness/analysis_options.h"
#include "loudness/child_process.h"
#include "loudness/loudness_result.h"
#include "timeline/clip_data.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mql {

struct VoxaLib;

// A clip that could not be measured; what() is the message for its error record.
class AnalysisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AnalysisContext {
    ProcessRegistry* registry = nullptr;     // running FFmpeg children, owned by the caller
    std::optional<SessionMeta> session_meta; // empty: defaults from the first file
    std::string ffmpeg;                      // executable; empty: the application's FFmpeg
    const VoxaLib* voxa = nullptr;           // classifier binding; null: libvoxa from the resource folder
    const std::atomic<bool>* cancelled = nullptr; // set: stop as soon as possible
};

// The FFmpeg executable the application uses (found, or where it is expected).
std::string default_ffmpeg_executable();

// FFmpeg argument lists and the filter graph for per-channel files (sorted paths).
std::vector<std::string> ffmpeg_arguments(const std::string& exe, const std::vector<std::string>& sorted_paths);
std::string ffmpeg_filter_graph(const std::vector<std::string>& sorted_paths);

// "HH:MM:SS:FF" of a position in samples from the session start (no drop-frame).
std::string _samples_to_tc(std::int64_t samples, int sample_rate, double fps,
                           const std::string& session_start_tc = "00:00:00:00");
// Broadcast-wave time reference (samples since midnight) of a RIFF/WAVE file.
std::optional<std::uint64_t> _read_bext_time_reference(const std::string& path);
// Bits per sample from a libsndfile subtype name ("PCM_24" gives 24, "FLOAT" 0).
int bit_depth_from_subtype(const std::string& subtype_name);
// Label of a per-channel file from its stem ("Mix.Ls" gives "LS"), else the stem.
std::string channel_label_for_stem(const std::string& stem);
// Nearest integer, ties to even; empty for NaN.
std::optional<int> dialnorm_from_lufs(double lufs);

// Measures one clip. Throws AnalysisError (or the reader's error) when the clip
// cannot be measured; a failing dialogue-gated step only fills dialog_info.
LoudnessResult _analyse(const std::string& name, const std::string& track, std::vector<std::string> filepaths,
                        std::int64_t start_samples, const AnalysisOptions& analysis_opts,
                        const AnalysisContext& context);

} // namespace mql
