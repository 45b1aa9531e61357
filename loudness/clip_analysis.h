#pragma once
// Measuring one clip in one decode pass, block by block, in this process:
// integrated loudness, loudness range and the short-term series (libebur128),
// true peak and its time, sample peaks, clipped samples, mono mix, envelope,
// Leq(m) and the dialogue gate all take the same blocks. Memory stays bounded
// whatever the clip's length; a cancel stops the pass at the next block.
#include "loudness/analysis_error.h"
#include "loudness/analysis_options.h"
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
    std::optional<SessionMeta> session_meta; // empty: defaults from the first file
    const VoxaLib* voxa = nullptr;           // classifier binding; null: libvoxa from the resource folder
    const std::atomic<bool>* cancelled = nullptr; // set: stop as soon as possible
};

// Measures one clip. Throws AnalysisError (or the reader's error) when the clip
// cannot be measured; a failing dialogue-gated step only fills dialog_info.
LoudnessResult _analyse(const std::string& name, const std::string& track, std::vector<std::string> filepaths,
                        std::int64_t start_samples, const AnalysisOptions& analysis_opts,
                        const AnalysisContext& context);

} // namespace mql
