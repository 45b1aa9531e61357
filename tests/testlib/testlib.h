#pragma once
// Shared helpers of every test program: private temporary folders, audio files
// made on the spot, child programs, free ports.
#include "base/platform/file_system.h"

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QtGlobal>

namespace mql::test {

namespace fs = std::filesystem;

// A private temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& root_path() const { return root_; }
    std::string root() const { return platform::from_path(root_); }
    // `name` (UTF-8, may hold sub-folders) inside the folder, as UTF-8 text.
    std::string path(const std::string& name) const { return platform::from_path(root_ / platform::to_path(name)); }
    QString qpath(const QString& name = {}) const;

private:
    fs::path root_;
};

// Whether this machine lets a test make symbolic links (Wine cannot; Windows wants
// a privilege or developer mode). A test of links skips itself where it cannot.
bool symlinks_supported();

// Serves the event loop until `done` holds; false when `ms` pass first.
bool wait_until(const std::function<bool()>& done, int ms = 15000);

std::string read_file(const fs::path& p);
// Writes `bytes`, creating missing parent folders.
void write_file(const fs::path& p, const std::string& bytes);

// Writes interleaved float samples (`channels` per frame) as WAV, 24-bit integer
// unless `subtype` says otherwise, with a bext chunk holding `time_ref` when given.
void write_wav(const std::string& path, const std::vector<float>& interleaved, int channels, int rate = 48000,
               int subtype = SF_FORMAT_PCM_24, std::optional<std::uint64_t> time_ref = std::nullopt);
// A short file of `frames` frames at a constant level on every channel.
void write_constant_wav(const std::string& path, int channels, std::size_t frames = 4800, float level = 0.1f);

std::vector<float> sine(std::size_t n, double freq, double amplitude, int rate = 48000, double phase = 0.0);
// Deterministic pseudo-random noise in [-amplitude, amplitude].
std::vector<float> noise(std::size_t n, double amplitude, std::uint32_t seed = 1);
std::vector<float> interleave(const std::vector<std::vector<float>>& chans);

// Runs a program of this build (one of ours, or one the test wrote) and returns
// its exit status (-1 when it cannot start, crashed or timed out). Standard input
// is empty. The machine's own tools (poppler, espeak-ng, FFmpeg) go through
// run_host_tool (testlib/host.h).
int run_program(const std::string& program, const std::vector<std::string>& args, std::string* out = nullptr,
                std::string* err = nullptr, int timeout_ms = 120000);

// Real speech at 48 kHz (espeak-ng, resampled by FFmpeg) written to `path`; false when unavailable.
bool make_speech_wav(const std::string& path, const std::string& text);

// A loopback TCP port that was free a moment ago and on which nothing listens now.
int closed_port();

// Makes `dir` the folder the application data folder is made in, for this
// process and the programs it starts: XDG_DATA_HOME (Linux) and APPDATA
// (Windows, the roaming application data) both.
void set_data_home(const QString& dir);
// Whether the data folder follows XDG_DATA_HOME's rules (Linux and the other
// free systems; not Windows or macOS).
bool data_home_is_xdg();


} // namespace mql::test
