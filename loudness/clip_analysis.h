#pragma once
// Measuring one clip: FFmpeg's ebur128 filter without its peak meter
// (integrated loudness, loudness range, short-term series) in a child process,
// while our own arithmetic runs on the samples of one decode, block by block
// (true peak and its time, sample peaks, clipped samples, mono mix, envelope,
// Leq(m), the dialogue gate's input). Memory stays bounded whatever the clip's
// length.
#include "loudness/analysis_error.h"
#include "loudness/analysis_options.h"
#include "loudness/child_process.h"
#include "loudness/loudness_result.h"
#include "timeline/clip_data.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mql {

struct VoxaLib;

struct AnalysisContext {
    ProcessRegistry* registry = nullptr;     // running FFmpeg children, owned by the caller
    std::optional<SessionMeta> session_meta; // empty: defaults from the first file
    std::string ffmpeg;                      // executable; empty: the application's FFmpeg
    const VoxaLib* voxa = nullptr;           // classifier binding; null: libvoxa from the resource folder
    const std::atomic<bool>* cancelled = nullptr; // set: stop as soon as possible
};

// Measures one clip. Throws AnalysisError (or the reader's error) when the clip
// cannot be measured; a failing dialogue-gated step only fills dialog_info.
LoudnessResult _analyse(const std::string& name, const std::string& track, std::vector<std::string> filepaths,
                        std::int64_t start_samples, const AnalysisOptions& analysis_opts,
                        const AnalysisContext& context);

} // namespace mql
