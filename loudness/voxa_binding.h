#pragma once
// The speech classifier library libvoxa: loaded once per process from the
// resource folder, its three C functions bound at run time, and one classifier
// instance per signal that turns 400 ms frames into speech flags.
#include <QString>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

namespace mql {

inline constexpr unsigned VOXA_FRAME_SIZE = 19200; // samples per classifier frame and loudness block (_FRAME_SIZE)
inline constexpr int VOXA_INVALID = -1;            // no decision for this call (_INVALID)
inline constexpr int VOXA_OTHER = 0;               // not speech (_OTHER)
inline constexpr int VOXA_SPEECH = 1;              // speech (_SPEECH)
inline constexpr double VOXA_LATENCY_S = 2.048;    // flushed with silent frames at the end
inline constexpr int VOXA_REQUIRED_RATE = 48000;   // the only rate measured

// The classifier library's three C functions, bound at run time.
struct VoxaLib {
    std::size_t (*query_mem_size)(unsigned int sample_rate, unsigned int frame_size) = nullptr;
    int (*init)(void* mem, std::size_t mem_size, unsigned int sample_rate, unsigned int frame_size) = nullptr;
    int (*process)(void* mem, const float* samples, unsigned int count) = nullptr;
};

// Failures of the classifier binding; LibraryNotFoundError when the file is missing.
class VoxaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class LibraryNotFoundError : public VoxaError {
public:
    using VoxaError::VoxaError;
};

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

// One classifier instance (_VOXA) on zeroed memory of its own, for one signal on
// one thread. Feed it with push() (any piece sizes) and end with finish(), or
// call classify() once on a whole signal. `lib` null: the library from _get_lib().
class VoxaClassifier {
public:
    explicit VoxaClassifier(int sample_rate = VOXA_REQUIRED_RATE, const VoxaLib* lib = nullptr);
    VoxaClassifier(const VoxaClassifier&) = delete;
    VoxaClassifier& operator=(const VoxaClassifier&) = delete;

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
    struct FreeDeleter {
        void operator()(void* p) const;
    };
    std::unique_ptr<void, FreeDeleter> mem_;
    std::vector<float> frame_;
    std::size_t fill_ = 0;
    std::vector<bool> flags_;
};

} // namespace mql
