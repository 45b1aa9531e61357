#pragma once
// Helpers of the loudness tests: temporary folders and audio files made on the spot.
#include <QTemporaryDir>

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mql::test {

class TempDir {
public:
    TempDir() {
        if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
    }
    std::string path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
    std::string root() const { return dir_.path().toStdString(); }

private:
    QTemporaryDir dir_;
};

// Writes interleaved float samples as WAV (24-bit integer unless `subtype` says
// otherwise), with a bext chunk holding `time_ref` when given.
inline void write_wav(const std::string& path, const std::vector<float>& interleaved, int channels, int rate = 48000,
                      int subtype = SF_FORMAT_PCM_24, std::optional<std::uint64_t> time_ref = std::nullopt) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    if (time_ref) {
        SF_BROADCAST_INFO bi{};
        bi.time_reference_low = static_cast<std::uint32_t>(*time_ref & 0xffffffffu);
        bi.time_reference_high = static_cast<std::uint32_t>(*time_ref >> 32);
        sf_command(f, SFC_SET_BROADCAST_INFO, &bi, sizeof bi);
    }
    // Keep exact values (no clipping to the integer range before conversion).
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels)));
    sf_close(f);
}

inline std::vector<float> sine(std::size_t n, double freq, double amplitude, int rate = 48000, double phase = 0.0) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * freq * static_cast<double>(i) / rate + phase));
    return v;
}

// Deterministic pseudo-random noise in [-amplitude, amplitude].
inline std::vector<float> noise(std::size_t n, double amplitude, std::uint32_t seed = 1) {
    std::vector<float> v(n);
    std::uint32_t s = seed;
    for (auto& x : v) {
        s = s * 1664525u + 1013904223u;
        x = static_cast<float>(amplitude * (static_cast<double>(s) / 4294967295.0 * 2.0 - 1.0));
    }
    return v;
}

inline std::vector<float> interleave(const std::vector<std::vector<float>>& chans) {
    std::vector<float> out(chans[0].size() * chans.size());
    for (std::size_t i = 0; i < chans[0].size(); ++i)
        for (std::size_t c = 0; c < chans.size(); ++c) out[i * chans.size() + c] = chans[c][i];
    return out;
}

// Runs a program and returns its exit status (-1 when it cannot start).
int run_program(const std::string& program, const std::vector<std::string>& args, std::string* out = nullptr,
                std::string* err = nullptr, int timeout_ms = 120000);

// Real speech at 48 kHz (espeak-ng, resampled by FFmpeg) written to `path`; false when unavailable.
bool make_speech_wav(const std::string& path, const std::string& text);

} // namespace mql::test
