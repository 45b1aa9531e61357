#pragma once
// Block-wise reading of audio files as 32-bit floats through libsndfile.
#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mql {

// Frames per block when a file is decoded piece by piece.
inline constexpr std::size_t AUDIO_READ_BLOCK = 65536;

// sf_open for a UTF-8 path. On Windows libsndfile's sf_open reads the path in
// the system's code page; its wide form takes any name.
SNDFILE* open_sound_file(const std::string& utf8_path, int mode, SF_INFO* info);

// A file that cannot be opened or decoded; the message is the reader's own.
class AudioReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sample rates a file may declare; anything else is refused before a block
// is allocated for it.
inline constexpr int MIN_SAMPLE_RATE = 8000;
inline constexpr int MAX_SAMPLE_RATE = 768000;

class SndReader {
public:
    // Throws AudioReadError: "Audio file not found on disk: {name}" for a
    // missing path; "'{name}' is not a regular file" for anything else that is
    // not a plain file (a pipe, a device, a folder: never opened, as reading a
    // pipe could wait for ever); the library's message when it cannot be
    // opened; "'{name}' declares a sample rate of {rate} Hz (8 kHz to 768 kHz
    // are measured)" for a rate outside that span.
    explicit SndReader(const std::string& path);
    ~SndReader();
    SndReader(const SndReader&) = delete;
    SndReader& operator=(const SndReader&) = delete;

    int sample_rate() const { return info_.samplerate; }
    int channels() const { return info_.channels; }
    std::int64_t frames() const { return info_.frames; }
    int format() const { return info_.format; }
    const std::string& path() const { return path_; }
    // The largest positive value a decoded sample can take: 1 − 2^−(bits−1)
    // for integer PCM (its largest positive code), 1.0 for everything else.
    // A sample at or above it, or at or below −1.0, is at full scale.
    float positive_full_scale() const;

    // Reads up to `frames` interleaved frames into `out` (resized as needed);
    // returns the frames read, 0 at the end. Throws AudioReadError on a decode error.
    std::size_t read(std::vector<float>& out, std::size_t frames);

private:
    std::string path_;
    SF_INFO info_{};
    SNDFILE* sf_ = nullptr;
};

// Name of a libsndfile subtype constant without its "SF_FORMAT_" prefix
// ("PCM_24", "FLOAT"), or "" for an unknown code.
std::string sndfile_subtype_name(int format);
// Bits per sample from a subtype name: its first run of digits ("PCM_24" gives
// 24); 0 when it names no sample size ("FLOAT", or codec names whose digits are
// a codec number or bit rate, such as "GSM610" and "G721_32").
int bit_depth_from_subtype(const std::string& subtype_name);

} // namespace mql
