#pragma once
// Dialogue-gated loudness: the speech classifier decides per 400 ms frame
// whether the dialogue channels carry speech; the K-weighted, role-weighted
// power of the speech frames gives the loudness. No absolute or relative
// loudness gate: the speech decision is the only gate.
#include "base/numeric.h"
#include "loudness/voxa_binding.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mql {

struct GatedLoudness {
    double lufs;
    std::string info;
    double speech_pct = NaN; // share of the 400 ms blocks classified speech, percent; NaN when none were classified
};

// Info text when the channels of a file cannot be given roles.
inline constexpr const char* UNKNOWN_LAYOUT_INFO = "Unknown channel layout \u2014 specify interleave order";

// Streaming measurement over channels fed in lockstep. The constructor decides
// the outcomes that need no samples (no channels, wrong rate, no dialogue
// channel) and otherwise creates the classifier instances (throws VoxaError).
// `lib` null: the library from _get_lib().
class DialogGate {
public:
    DialogGate(std::vector<std::string> roles, std::vector<std::int64_t> lengths, int rate,
               const VoxaLib* lib = nullptr);
    ~DialogGate();
    DialogGate(const DialogGate&) = delete;
    DialogGate& operator=(const DialogGate&) = delete;

    // False when the outcome is already known and no samples are wanted.
    bool wants_samples() const;
    // Whether channel c is read at all (weight above 0 or classified).
    bool channel_needed(std::size_t c) const;
    // Samples the measurement uses from every needed channel (shortest needed length).
    std::int64_t min_len() const;
    // The next n samples of every needed channel, from the current position
    // (entries for channels not needed may be null). Samples past min_len() are ignored.
    void push(const std::vector<const float*>& channels, std::size_t n);
    GatedLoudness finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

struct PreloadedChannel {
    std::string role;
    std::vector<float> samples;
    int sample_rate = 0;
};

// Dialogue-gated loudness of files (one interleaved file or per-channel files),
// or of already decoded channels when `preloaded` is given (no file is read).
// Returns (LUFS or NaN, info text). Throws VoxaError / AudioReadError.
GatedLoudness measure_dialog_gated_lufs(const std::vector<std::string>& files,
                                        const std::optional<std::string>& interleave_order = std::nullopt,
                                        const std::optional<std::vector<PreloadedChannel>>& preloaded = std::nullopt,
                                        const VoxaLib* lib = nullptr);

} // namespace mql
