// Figures of the loudness analysis, measured side by side in one run:
//  (a) one clip of six mono 48 kHz 24-bit files (a 5.1 print), 20 minutes by
//      default: the processor time (every thread of ours; FFmpeg's as a child)
//      and wall time of _analyse with every figure (dialogue-gated loudness and Leq(m)
//      included), against FFmpeg's ebur128 with its true-peak meter alone on the
//      same files; and the program's own peak resident memory;
//  (b) a batch of four 3-minute 5.1 clips with two workers, against FFmpeg's
//      true-peak pass over the same clips two at a time;
//  (c) with --parts, the analysis with the dialogue gate and Leq(m) each on
//      and off.
// The files are generated in a temporary folder and deleted afterwards.
#include "loudness/clip_analysis.h"
#include "loudness/loudness_worker.h"

#include "ffmpeg_reference.h"
#include "bench_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is changed, so the difference is a true
// duration.
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Six mono files X.{L,R,C,LFE,Ls,Rs}.wav of `minutes`, written block by block:
// tones and noise with a speech-like on/off rhythm on the front channels.
std::vector<std::string> write_clip(const QString& dir, const std::string& stem, double minutes, int channels_written = 6) {
    static const char* roles[] = {"L", "R", "C", "LFE", "Ls", "Rs"};
    // 20 minutes are 57,600,000 frames. At 3 bytes each that is about 173 MB per file and just
    // over 1 GB for the six.
    const std::int64_t frames = static_cast<std::int64_t>(minutes * 60.0 * 48000.0);
    std::vector<std::string> paths;
    // The fixed start value makes the files identical from run to run. The sequence carries on
    // from one channel to the next, so the channels do not share the same noise.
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
            // The last block is cut to what remains: 20 minutes are 878 full blocks and one of
            // 59,392 frames.
            const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), frames - pos));
            for (std::size_t i = 0; i < n; ++i) {
                // Time is taken from the position in the whole file, not in the block, so the tone
                // and the rhythm run on without a break at block borders.
                const double t = static_cast<double>(pos + static_cast<std::int64_t>(i)) / 48000.0;
                // The unsigned product wraps at 2^32, which the generator relies on. The next line
                // maps the result to -0.5 to 0.5.
                seed = seed * 1664525u + 1013904223u;
                const double nz = static_cast<double>(seed) / 4294967295.0 - 0.5;
                // 1.8 s at full level, then 1.2 s at a tenth of it (20 dB lower). The rhythm
                // applies to each channel written, LFE and surrounds included.
                const double gate = std::fmod(t, 3.0) < 1.8 ? 1.0 : 0.1;
                // The tone rises by 40 Hz per channel, from 180 Hz for L to 380 Hz for Rs. The sum
                // peaks at 0.2 + 0.05 = 0.25, well below full scale.
                block[i] = static_cast<float>(gate * (0.2 * std::sin(2 * M_PI * (180.0 + 40 * c) * t) + 0.1 * nz));
            }
            sf_writef_float(f, block.data(), static_cast<sf_count_t>(n));
        }
        // Closing completes the WAV header, so it has to happen before anything reads the file.
        sf_close(f);
        paths.push_back(path);
    }
    return paths;
}

// Processor time (user + system) of this process and of its waited-for children
// (this process's alone where the platform keeps no total for its children).
double cpu_seconds() {
    const double children = mql::bench::children_cpu_seconds();
    return mql::bench::process_cpu_seconds() + (std::isnan(children) ? 0.0 : children);
}

// Both are in seconds. The processor time sums threads and children, so it can exceed the wall
// time: two lanes busy for 10 s give wall 10 and cpu 20.
struct Cost {
    double wall = 0.0;
    double cpu = 0.0;
};

Cost ffmpeg_alone(const std::vector<std::vector<std::string>>& clips, int at_once) {
    const double c0 = cpu_seconds();
    const auto t0 = Clock::now();
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < at_once; ++lane)
        lanes.emplace_back([&, lane] {
            for (std::size_t i = static_cast<std::size_t>(lane); i < clips.size(); i += static_cast<std::size_t>(at_once))
                mql::bench::run_ffmpeg_ebur128(clips[i], true);
        });
    for (auto& t : lanes) t.join();
    return {seconds_since(t0), cpu_seconds() - c0};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<double> minutes = {20};
    QString base = QDir::tempPath();
    bool batch = true;
    bool parts = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--minutes" && i + 1 < argc) {
            minutes.clear();
            for (const auto& part : QString(argv[++i]).split(',')) minutes.push_back(part.toDouble());
        } else if (a == "--dir" && i + 1 < argc) {
            base = argv[++i];
        } else if (a == "--no-batch") {
            batch = false;
        } else if (a == "--parts") {
            parts = true;
        } else {
            std::cerr << "usage: bench_loudness [--minutes 20] [--dir DIR] [--no-batch] [--parts]\n";
            return 2;
        }
    }
    QTemporaryDir dir(QDir(base).filePath("mql-loudness-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::cerr << "cannot create a temporary folder in " << base.toStdString() << "\n";
        return 1;
    }
    std::printf("%u processors; load average %.1f\n", std::thread::hardware_concurrency(), mql::bench::load_average());

    mql::AnalysisOptions opts; // every measurement, as the report runs them by default
    for (double m : minutes) {
        std::printf("\n== one clip of six mono 48 kHz 24-bit files, %.0f minutes ==\n", m);
        std::fflush(stdout);
        auto t0 = Clock::now();
        const auto paths = write_clip(dir.path(), "Print" + std::to_string(static_cast<int>(m)), m);
        std::printf("generated in %.1f s\n", seconds_since(t0));
        const Cost alone = ffmpeg_alone({paths}, 1);
        std::printf("FFmpeg ebur128=peak=true alone:  wall %8.2f s  cpu %8.2f s\n", alone.wall, alone.cpu);
        std::fflush(stdout);

        const double before = mql::bench::current_memory_mb();
        const bool reset = mql::bench::reset_peak_memory();
        mql::AnalysisContext ctx;
        const double c0 = cpu_seconds();
        t0 = Clock::now();
        const mql::LoudnessResult r = mql::_analyse("Print", "", paths, 0, opts, ctx);
        const Cost full{seconds_since(t0), cpu_seconds() - c0};
        const double peak = mql::bench::peak_memory_mb();
        std::printf("_analyse, every figure:          wall %8.2f s  cpu %8.2f s\n", full.wall, full.cpu);
        std::printf("ratio to FFmpeg alone:           wall %8.2f    cpu %8.2f     (load average %.1f)\n",
                    full.wall / alone.wall, full.cpu / alone.cpu, mql::bench::load_average());
        std::printf("peak resident memory:            %8.1f MB  (%s; %.1f MB before the analysis)\n", peak,
                    reset ? "since reset" : "process lifetime", before);
        if (r.is_error()) {
            std::printf("analysis failed: %s\n", r.error->c_str());
        } else {
            std::printf("lufs %.1f  true peak %.2f  leqm %.2f  dialog %.2f (%s)  st points %zu\n", r.lufs, r.true_peak,
                        r.leqm, r.dialog_lufs, r.dialog_info.c_str(), r.st_data.size());
        }
        std::fflush(stdout);
        if (parts) {
            for (int mode = 0; mode < 4; ++mode) {
                mql::AnalysisOptions o;
                o.run_voxa = mode & 1;
                o.run_leqm = mode & 2;
                const double c1 = cpu_seconds();
                const auto t1 = Clock::now();
                mql::_analyse("Print", "", paths, 0, o, ctx);
                std::printf("dialogue gate %-3s Leq(m) %-3s: wall %8.2f s  cpu %8.2f s\n",
                            o.run_voxa ? "on" : "off", o.run_leqm ? "on" : "off", seconds_since(t1), cpu_seconds() - c1);
                std::fflush(stdout);
            }
        }
        for (const auto& p : paths) std::remove(p.c_str());
    }

    if (batch) {
        std::printf("\n== batch: four 3-minute clips of six mono 48 kHz 24-bit files ==\n");
        std::fflush(stdout);
        mql::ClipFileMap clips;
        std::vector<std::vector<std::string>> sets;
        for (int i = 0; i < 4; ++i) {
            auto paths = write_clip(dir.path(), "Clip" + std::to_string(i), 3.0);
            clips["Clip" + std::to_string(i)] = mql::ClipFileEntry{"", paths, 0};
            sets.push_back(paths);
        }
        const Cost alone = ffmpeg_alone(sets, 2);
        std::printf("FFmpeg ebur128=peak=true, two at a time: wall %8.2f s  cpu %8.2f s\n", alone.wall, alone.cpu);
        std::fflush(stdout);
        mql::LoudnessWorker w;
        w.clip_file_map = clips;
        w.analysis_opts.max_workers = 2;
        const double c0 = cpu_seconds();
        const auto t0 = Clock::now();
        w.run();
        const Cost ours{seconds_since(t0), cpu_seconds() - c0};
        std::printf("loudness worker, two workers:            wall %8.2f s  cpu %8.2f s\n", ours.wall, ours.cpu);
        std::printf("ratio:                                   wall %8.2f    cpu %8.2f     (load average %.1f)\n",
                    ours.wall / alone.wall, ours.cpu / alone.cpu, mql::bench::load_average());
        for (const auto& set : sets)
            for (const auto& p : set) std::remove(p.c_str());
    }
    return 0;
}
