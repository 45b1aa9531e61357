/*
 * Gives tests folders, files, audio signals, child processes and ports of their own. Signals are
 * plain float buffers: sine and noise make one channel, interleave merges channels, and write_wav
 * stores the result. Setting up a folder, a file to write or a port throws on failure, while waits
 * and child programs report it in their return value, so callers must check that.
 */
#include "testlib/testlib.h"

#include "testlib/host.h"

#include "loudness/audio_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace mql::test {

bool wait_until(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds even with `ms`
    // at 0. The limit is only looked at between passes, so a slow event handler or a slow `done`
    // can overrun it.
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

TempDir::TempDir()
{
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("mql-test.XXXXXX")));
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    dir.setAutoRemove(false);  // removed with its contents by the destructor
    // Goes through UTF-16 so that a non-ASCII folder name does not depend on the narrow code page
    // on Windows.
    root_ = fs::path(dir.path().toStdU16String());
}

bool symlinks_supported()
{
    // Probed once per process and then remembered. The link's target need not exist, since a
    // dangling link is enough to show that links can be made.
    static const bool supported = [] {
        TempDir d;
        std::error_code ec;
        fs::create_symlink(d.root_path() / "target", d.root_path() / "link", ec);
        return !ec;
    }();
    return supported;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal, such as a file still open on Windows, from
    // throwing out of the destructor. The folder then stays behind.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

QString TempDir::qpath(const QString& name) const
{
    const QString root = QString::fromStdString(platform::from_path(root_));
    return name.isEmpty() ? root : QDir(root).filePath(name);
}

std::string read_file(const fs::path& p)
{
    // Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as an
    // empty string, just like an empty file.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& bytes)
{
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

void write_wav(const std::string& path, const std::vector<float>& interleaved, int channels, int rate, int subtype,
               std::optional<std::uint64_t> time_ref)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* f = open_sound_file(path, SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    if (time_ref) {
        // The 64-bit sample position is split into two 32-bit halves: 4294967301 (2^32 + 5) gives
        // low 5 and high 1. libsndfile needs this chunk set before the first audio data is
        // written.
        SF_BROADCAST_INFO bi{};
        bi.time_reference_low = static_cast<std::uint32_t>(*time_ref & 0xffffffffu);
        bi.time_reference_high = static_cast<std::uint32_t>(*time_ref >> 32);
        sf_command(f, SFC_SET_BROADCAST_INFO, &bi, sizeof bi);
    }
    // Keep exact values (no clipping to the integer range before conversion).
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The count is in frames, not samples: 9600 samples on 2 channels are 4800 frames.
    sf_writef_float(f, interleaved.data(),
                    static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels)));
    sf_close(f);
}

void write_constant_wav(const std::string& path, int channels, std::size_t frames, float level)
{
    write_wav(path, std::vector<float>(frames * static_cast<std::size_t>(channels), level), channels);
}

std::vector<float> sine(std::size_t n, double freq, double amplitude, int rate, double phase)
{
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate + phase));
    return v;
}

std::vector<float> noise(std::size_t n, double amplitude, std::uint32_t seed)
{
    std::vector<float> v(n);
    std::uint32_t s = seed;
    for (auto& x : v) {
        // The unsigned arithmetic wraps at 2^32 on every platform, so a seed gives the same
        // sequence everywhere. Seed 1 steps to 1015568748, which scales to about -0.527 times the
        // amplitude.
        s = s * 1664525u + 1013904223u;
        x = static_cast<float>(amplitude * (static_cast<double>(s) / 4294967295.0 * 2.0 - 1.0));
    }
    return v;
}

std::vector<float> interleave(const std::vector<std::vector<float>>& chans)
{
    // The first channel sets the length, so there must be at least one channel and the others must
    // be no shorter. {1, 2} and {3, 4} become 1, 3, 2, 4.
    std::vector<float> out(chans[0].size() * chans.size());
    for (std::size_t i = 0; i < chans[0].size(); ++i)
        for (std::size_t c = 0; c < chans.size(); ++c) out[i * chans.size() + c] = chans[c][i];
    return out;
}

int run_program(const std::string& program, const std::vector<std::string>& args, std::string* out, std::string* err,
                int timeout_ms)
{
    QProcess p;
    QStringList a;
    for (const auto& s : args) a << QString::fromStdString(s);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QString::fromStdString(program), a);
    // Why it failed goes to `err` (a failed start or a hang tells nothing otherwise).
    const auto failed = [&](const char* what) {
        if (err) *err = program + ": " + what + ": " + p.errorString().toStdString();
        return -1;
    };
    if (!p.waitForStarted(10000)) return failed("cannot start");
    if (!p.waitForFinished(timeout_ms)) {
        // The second wait lets the killed child end before `p` is destroyed. `out` is left
        // untouched on this path.
        p.kill();
        p.waitForFinished();
        return failed("did not finish in time");
    }
    if (out) *out = p.readAllStandardOutput().toStdString();
    if (err) *err = p.readAllStandardError().toStdString();
    if (p.exitStatus() != QProcess::NormalExit) {
        // Appended, so whatever the program printed before the crash is kept.
        if (err) *err += program + ": crashed (exit code " + std::to_string(p.exitCode()) + ")";
        return -1;
    }
    return p.exitCode();
}

bool make_speech_wav(const std::string& path, const std::string& text)
{
    const std::string raw = path + ".espeak.wav";
    if (run_host_tool("espeak-ng", {"-v", "en-us", "-s", "150", "-w", host_path(raw), text}) != 0) return false;
    return run_host_tool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", host_path(raw), "-ar", "48000",
                                    "-c:a", "pcm_s24le", host_path(path)})
        == 0;
}

int closed_port()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port");
    // Read while still listening, because a closed server reports port 0.
    const int port = server.serverPort();
    server.close();
    return port;
}

void set_data_home(const QString& dir)
{
    qputenv("XDG_DATA_HOME", dir.toUtf8());
    qputenv("APPDATA", dir.toUtf8());
}

bool data_home_is_xdg()
{
    const QString os = QSysInfo::productType();
    // On Linux productType() names the distribution, such as "ubuntu", so the other systems are
    // ruled out instead of testing for "linux". macOS is "osx" or "macos" depending on the Qt
    // version.
    return os != QLatin1String("windows") && os != QLatin1String("macos") && os != QLatin1String("osx");
}

} // namespace mql::test
