// The comparison program of bench_short_clips: the least a loudness meter does
// on libebur128 and libsndfile, integrated loudness, loudness range and true
// peak of each file, N files at a time. Not part of the product.
//   bench_ebur128_reference [-j N] FILE...
// Prints "file  I  LRA  TP" per file, in the order given.
#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Figures {
    double lufs = NAN, lra = NAN, true_peak = NAN;
};

Figures measure(const std::string& path) {
    Figures out;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return out;
    ebur128_state* st = ebur128_init(static_cast<unsigned>(info.channels), static_cast<unsigned long>(info.samplerate),
                                     EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> block(65536 * static_cast<std::size_t>(info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_float(f, block.data(), 65536);
        if (got <= 0) break;
        ebur128_add_frames_float(st, block.data(), static_cast<std::size_t>(got));
    }
    sf_close(f);
    ebur128_loudness_global(st, &out.lufs);
    ebur128_loudness_range(st, &out.lra);
    double peak = 0.0;
    for (int c = 0; c < info.channels; ++c) {
        double p = 0.0;
        ebur128_true_peak(st, static_cast<unsigned>(c), &p);
        peak = std::max(peak, p);
    }
    out.true_peak = 20.0 * std::log10(peak);
    ebur128_destroy(&st);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    int jobs = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-j" && i + 1 < argc) jobs = std::max(1, std::atoi(argv[++i]));
        else files.push_back(a);
    }
    std::vector<Figures> results(files.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < jobs; ++t)
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < files.size(); i = next++) results[i] = measure(files[i]);
        });
    for (auto& t : pool) t.join();
    for (std::size_t i = 0; i < files.size(); ++i)
        std::printf("%s  %.2f  %.2f  %.2f\n", files[i].c_str(), results[i].lufs, results[i].lra, results[i].true_peak);
    return 0;
}
