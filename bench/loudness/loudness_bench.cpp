// Figures of the loudness analysis, measured in one run:
//  (a) the program's own peak resident memory (FFmpeg's child excluded) while
//      analysing one clip of six mono 48 kHz 24-bit files, 10 and 60 minutes long;
//  (b) the wall time of _analyse divided by that of the FFmpeg ebur128 child
//      alone on the same files;
//  (c) the worker's speed-up with 2 workers over 1 on eight clips.
// The files are generated in a temporary folder and deleted afterwards.
#include "loudness/clip_analysis.h"
#include "loudness/ffmpeg_command.h"
#include "loudness/loudness_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Peak resident set of this process in MB since the last reset (VmHWM).
double peak_rss_mb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1.0;
}
double current_rss_mb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1.0;
}
bool reset_peak_rss() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return static_cast<bool>(out);
}

// Six mono files X.{L,R,C,LFE,Ls,Rs}.wav of `minutes`, written block by block:
// tones and noise with a speech-like on/off rhythm on the front channels.
std::vector<std::string> write_clip(const QString& dir, const std::string& stem, double minutes, int channels_written = 6) {
    static const char* roles[] = {"L", "R", "C", "LFE", "Ls", "Rs"};
    const std::int64_t frames = static_cast<std::int64_t>(minutes * 60.0 * 48000.0);
    std::vector<std::string> paths;
    std::uint32_t seed = 12345;
    for (int c = 0; c < channels_written; ++c) {
        const std::string path = QDir(dir).filePath(QString::fromStdString(stem + "." + roles[c] + ".wav")).toStdString();
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!f) throw std::runtime_error("cannot write " + path);
        std::vector<float> block(65536);
        for (std::int64_t pos = 0; pos < frames; pos += static_cast<std::int64_t>(block.size())) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), frames - pos));
            for (std::size_t i = 0; i < n; ++i) {
                const double t = static_cast<double>(pos + static_cast<std::int64_t>(i)) / 48000.0;
                seed = seed * 1664525u + 1013904223u;
                const double nz = static_cast<double>(seed) / 4294967295.0 - 0.5;
                const double gate = std::fmod(t, 3.0) < 1.8 ? 1.0 : 0.1;
                block[i] = static_cast<float>(gate * (0.2 * std::sin(2 * M_PI * (180.0 + 40 * c) * t) + 0.1 * nz));
            }
            sf_writef_float(f, block.data(), static_cast<sf_count_t>(n));
        }
        sf_close(f);
        paths.push_back(path);
    }
    return paths;
}

double ffmpeg_alone(const std::vector<std::string>& paths) {
    std::vector<std::string> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    const auto args = mql::ffmpeg_arguments(mql::default_ffmpeg_executable(), sorted);
    const auto t0 = Clock::now();
    mql::run_child(args, nullptr, [](const char*, std::size_t) {});
    return seconds_since(t0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<double> minutes = {10, 60};
    QString base = QDir::tempPath();
    bool worker = true;
    bool parts = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--minutes" && i + 1 < argc) {
            minutes.clear();
            for (const auto& part : QString(argv[++i]).split(',')) minutes.push_back(part.toDouble());
        } else if (a == "--dir" && i + 1 < argc) {
            base = argv[++i];
        } else if (a == "--no-worker") {
            worker = false;
        } else if (a == "--parts") {
            parts = true;
        } else {
            std::cerr << "usage: bench_loudness [--minutes 10,60] [--dir DIR] [--no-worker] [--parts]\n";
            return 2;
        }
    }
    QTemporaryDir dir(QDir(base).filePath("mql-loudness-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::cerr << "cannot create a temporary folder in " << base.toStdString() << "\n";
        return 1;
    }
    std::printf("FFmpeg: %s\n", mql::default_ffmpeg_executable().c_str());

    mql::AnalysisOptions opts; // every measurement, as the report runs them by default
    for (double m : minutes) {
        std::printf("\n== one clip of six mono 48 kHz 24-bit files, %.0f minutes ==\n", m);
        std::fflush(stdout);
        auto t0 = Clock::now();
        const auto paths = write_clip(dir.path(), "Print" + std::to_string(static_cast<int>(m)), m);
        std::printf("generated in %.1f s\n", seconds_since(t0));
        const double alone = ffmpeg_alone(paths);
        std::printf("FFmpeg ebur128 alone:          %8.2f s\n", alone);
        std::fflush(stdout);

        const double before = current_rss_mb();
        const bool reset = reset_peak_rss();
        mql::ProcessRegistry reg;
        mql::AnalysisContext ctx;
        ctx.registry = &reg;
        t0 = Clock::now();
        const mql::LoudnessResult r = mql::_analyse("Print", "", paths, 0, opts, ctx);
        const double full = seconds_since(t0);
        const double peak = peak_rss_mb();
        std::printf("_analyse (FFmpeg + our own):   %8.2f s   ratio %.2f\n", full, full / alone);
        std::printf("peak resident memory:          %8.1f MB  (%s; %.1f MB before the analysis)\n", peak,
                    reset ? "since reset" : "process lifetime", before);
        if (r.is_error()) {
            std::printf("analysis failed: %s\n", r.error->c_str());
        } else {
            std::printf("lufs %.1f  true peak %.1f  leqm %.2f  dialog %.2f (%s)  st points %zu\n", r.lufs, r.true_peak,
                        r.leqm, r.dialog_lufs, r.dialog_info.c_str(), r.st_data.size());
        }
        std::fflush(stdout);
        if (parts) {
            // Our own arithmetic alone: a stand-in FFmpeg that answers at once.
            const QString fake = QDir(dir.path()).filePath("instant-ffmpeg");
            {
                std::ofstream out(fake.toStdString());
                out << "#!/bin/sh\necho 'Summary:' >&2\n";
            }
            QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            ctx.ffmpeg = fake.toStdString();
            for (int mode = 0; mode < 4; ++mode) {
                mql::AnalysisOptions o;
                o.run_voxa = mode & 1;
                o.run_leqm = mode & 2;
                const auto t1 = Clock::now();
                mql::_analyse("Print", "", paths, 0, o, ctx);
                std::printf("own arithmetic only, dialogue gate %-3s Leq(m) %-3s: %8.2f s\n", o.run_voxa ? "on" : "off",
                            o.run_leqm ? "on" : "off", seconds_since(t1));
                std::fflush(stdout);
            }
        }
        for (const auto& p : paths) std::remove(p.c_str());
    }

    if (worker) {
        std::printf("\n== worker: eight clips (two-channel pairs of 3 minutes) ==\n");
        std::fflush(stdout);
        mql::ClipFileMap clips;
        std::vector<std::string> all;
        for (int i = 0; i < 8; ++i) {
            auto paths = write_clip(dir.path(), "Clip" + std::to_string(i), 3.0, 2);
            clips["Clip" + std::to_string(i)] = mql::ClipFileEntry{"", paths, 0};
            all.insert(all.end(), paths.begin(), paths.end());
        }
        double times[2] = {0, 0};
        for (int workers = 1; workers <= 2; ++workers) {
            mql::LoudnessWorker w;
            w.clip_file_map = clips;
            w.analysis_opts.max_workers = workers;
            const auto t0 = Clock::now();
            w.run();
            times[workers - 1] = seconds_since(t0);
            std::printf("%d worker%s: %8.2f s\n", workers, workers == 1 ? " " : "s", times[workers - 1]);
            std::fflush(stdout);
        }
        std::printf("speed-up with 2 workers over 1: %.2f\n", times[0] / times[1]);
        for (const auto& p : all) std::remove(p.c_str());
    }
    return 0;
}
