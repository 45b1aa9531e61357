#pragma once
// Dialogue-gated loudness: the speech classifier library libvoxa decides per
// 400 ms frame whether the dialogue channels carry speech; the K-weighted,
// role-weighted power of the speech frames gives the loudness. No absolute or
// relative loudness gate: the speech decision is the only gate.
#include "base/ordered_map.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mql {

inline constexpr unsigned _FRAME_SIZE = 19200; // samples per classifier frame and loudness block
inline constexpr int _INVALID = -1;            // no decision for this call
inline constexpr int _OTHER = 0;
inline constexpr int _SPEECH = 1;
inline constexpr double VOXA_LATENCY_S = 2.048;
inline constexpr int VOXA_REQUIRED_RATE = 48000;

// The classifier library's three C functions, bound at run time.
struct VoxaLib {
    std::size_t (*query_mem_size)(unsigned int sample_rate, unsigned int frame_size) = nullptr;
    int (*init)(void* mem, std::size_t mem_size, unsigned int sample_rate, unsigned int frame_size) = nullptr;
    int (*process)(void* mem, const float* samples, unsigned int count) = nullptr;
};

// Failures of the classifier binding; LibraryNotFound when the file is missing.
class VoxaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class LibraryNotFoundError : public VoxaError {
public:
    using VoxaError::VoxaError;
};

struct ChannelRole {
    bool classified = true;
    double weight = 1.0; // 0 leaves the channel out of classification and loudness
};
extern const OrderedMap<std::string, ChannelRole> _CHANNEL_ROLES;
extern const OrderedMap<std::string, std::vector<std::string>> _INTERLEAVE_ORDERS;
// Role of a channel; a role outside the table is classified with weight 1.0.
ChannelRole channel_role(const std::string& role);

// Platform file name of the library ("libvoxa.so" here).
QString libvoxa_file_name();
// Full path of the library in the resource folder (existence not tested).
QString _find_libvoxa();
// Loads and binds the library once per process (thread-safe). Throws
// LibraryNotFoundError "{file name} not found at {path}", or VoxaError with the
// loader's message.
const VoxaLib& _get_lib();
// Test hook: makes _find_libvoxa answer `path` (empty restores the default).
void _set_libvoxa_path_for_testing(const QString& path);

// One classifier instance on caller-owned zeroed memory, for one signal on one
// thread. Feed it with push() (any piece sizes) and end with finish(), or call
// classify() once on a whole signal.
class _VOXA {
public:
    explicit _VOXA(int sample_rate = VOXA_REQUIRED_RATE, const VoxaLib* lib = nullptr);
    _VOXA(const _VOXA&) = delete;
    _VOXA& operator=(const _VOXA&) = delete;

    // One frame (shorter ones are zero-extended); returns the library's answer.
    int _process_frame(const float* samples, std::size_t n);
    void push(const float* samples, std::size_t n);
    // Processes the last partial frame, flushes the latency with silent frames
    // and returns the first `frames` flags (fewer when the library gave fewer).
    std::vector<bool> finish(std::size_t frames);
    // One speech flag per 400 ms frame of a whole mono signal.
    std::vector<bool> classify(const float* audio, std::size_t n);
    std::vector<bool> classify(const std::vector<float>& audio) { return classify(audio.data(), audio.size()); }

private:
    void take(int result);
    const VoxaLib* lib_;
    int rate_;
    struct FreeDeleter { void operator()(void* p) const; };
    std::unique_ptr<void, FreeDeleter> mem_;
    std::vector<float> frame_;
    std::size_t fill_ = 0;
    std::vector<bool> flags_;
};

// K-weighting (the two BS.1770 biquads at 48 kHz) in the frequency domain over
// the whole signal, extended by 8192 zeros. Same length as the input.
std::vector<double> _k_weight(const std::vector<double>& audio);

// The same cascade as a streaming time-domain filter in double precision.
class KWeightFilter {
public:
    double operator()(double x) {
        const double y1 = 1.53512485958697 * x + s1a_;
        s1a_ = -2.69169618940638 * x - -1.69065929318241 * y1 + s1b_;
        s1b_ = 1.19839281085285 * x - 0.73248077421585 * y1;
        const double y2 = y1 + s2a_;
        s2a_ = -2.0 * y1 - -1.99004745483398 * y2 + s2b_;
        s2b_ = y1 - 0.99007225036621 * y2;
        return y2;
    }

private:
    double s1a_ = 0, s1b_ = 0, s2a_ = 0, s2b_ = 0;
};

// Role from a file name: the part after the last "." of the name without its
// extension, when it is a key of _CHANNEL_ROLES ("Mix.Ls.wav" gives "Ls").
std::optional<std::string> _parse_channel_suffix(const std::string& filename);

struct GatedLoudness {
    double lufs;
    std::string info;
};

// Streaming measurement over channels fed in lockstep. The constructor decides
// the outcomes that need no samples (no channels, wrong rate, no dialogue
// channel) and otherwise creates the classifier instances (throws VoxaError).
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
