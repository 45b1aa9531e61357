// A dialogue session's clips are mostly short: forty 10-second mono 48 kHz
// 24-bit clips, four at once, side by side in one run:
//  - the loudness worker (the report's and the command line's), every figure
//    (true peak, sample peaks, Leq(m), the dialogue gate with the classifier);
//  - the same with only what the comparison program measures as well
//    (dialogue gate and Leq(m) off);
//  - bench_ebur128_reference, a program on libebur128 and libsndfile that
//    computes integrated loudness, loudness range and true peak, four at a time.
// Wall time and processor time (all threads; the comparison program's as a
// child), medians of the rounds.
//   bench_short_clips [--rounds 5] [--clips 40] [--jobs 4]
#include "loudness/loudness_worker.h"

#include "../median.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "bench_host.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Cost {
    double wall = 0.0, cpu = 0.0;
};

// Speech-like: a voice band tone with noise, on for 1.8 s in every 3 s.
void write_clip(const std::string& path, std::uint32_t seed) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> x(480000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        seed = seed * 1664525u + 1013904223u;
        const double nz = static_cast<double>(seed) / 4294967295.0 - 0.5;
        const double gate = std::fmod(t, 3.0) < 1.8 ? 1.0 : 0.05;
        x[i] = static_cast<float>(gate * (0.2 * std::sin(2 * M_PI * 220.0 * t) + 0.1 * nz));
    }
    sf_writef_float(f, x.data(), static_cast<sf_count_t>(x.size()));
    sf_close(f);
}

Cost ours(const std::vector<std::string>& paths, int jobs, bool every_figure) {
    mql::LoudnessWorker w;
    for (std::size_t i = 0; i < paths.size(); ++i)
        w.clip_file_map["Dx_" + std::to_string(i)] = mql::ClipFileEntry{"DX", {paths[i]}, 0};
    w.analysis_opts.max_workers = jobs;
    w.analysis_opts.run_voxa = every_figure;
    w.analysis_opts.run_leqm = every_figure;
    const double c0 = mql::bench::process_cpu_seconds();
    const auto t0 = Clock::now();
    w.run();
    return {std::chrono::duration<double>(Clock::now() - t0).count(), mql::bench::process_cpu_seconds() - c0};
}

Cost reference(const std::string& program, const std::vector<std::string>& paths, int jobs) {
    std::vector<std::string> args = {"-j", std::to_string(jobs)};
    args.insert(args.end(), paths.begin(), paths.end());
    const mql::bench::ChildCost c = mql::bench::run_child(program, args);
    if (c.exit_status != 0) return {};
    return {c.wall, c.cpu};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 5, clips = 40, jobs = 4;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--rounds") rounds = std::atoi(argv[i + 1]);
        else if (a == "--clips") clips = std::atoi(argv[i + 1]);
        else if (a == "--jobs") jobs = std::atoi(argv[i + 1]);
    }
    const std::string program =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_ebur128_reference")).toStdString();
    QTemporaryDir dir(QDir(QDir::tempPath()).filePath(QStringLiteral("mql-short-clips-XXXXXX")));
    std::vector<std::string> paths;
    for (int i = 0; i < clips; ++i) {
        paths.push_back(QDir(dir.path()).filePath(QStringLiteral("Dx_%1.wav").arg(i)).toStdString());
        write_clip(paths.back(), 1000u + static_cast<std::uint32_t>(i));
    }
    std::printf("%d clips of 10 s, %d at once; %u processors; load average %.1f\n", clips, jobs,
                std::thread::hardware_concurrency(), mql::bench::load_average());
    std::vector<double> ow, oc, lw, lc, rw, rc;
    for (int r = 0; r < rounds; ++r) {
        const Cost a = ours(paths, jobs, true);
        const Cost b = ours(paths, jobs, false);
        const Cost c = reference(program, paths, jobs);
        ow.push_back(a.wall), oc.push_back(a.cpu), lw.push_back(b.wall), lc.push_back(b.cpu);
        rw.push_back(c.wall), rc.push_back(c.cpu);
        std::printf("round %d: every figure %.3f s wall %.3f s cpu | same figures %.3f / %.3f | reference %.3f / %.3f\n",
                    r + 1, a.wall, a.cpu, b.wall, b.cpu, c.wall, c.cpu);
        std::fflush(stdout);
    }
    using mql::bench::median;
    std::printf("medians: every figure wall %.3f s cpu %.3f s; same figures wall %.3f s cpu %.3f s; "
                "reference wall %.3f s cpu %.3f s\n",
                median(ow), median(oc), median(lw), median(lc), median(rw), median(rc));
    std::printf("ratios to the reference: every figure wall %.2fx cpu %.2fx; same figures wall %.2fx cpu %.2fx "
                "(load average %.1f)\n",
                median(ow) / median(rw), median(oc) / median(rc), median(lw) / median(rw), median(lc) / median(rc),
                mql::bench::load_average());
    return 0;
}
