// True peak: accuracy and cost.
//  (a) generated signals whose exact true peak is known (the broadcast
//      conformance kinds: fs/4, fs/6 and fs/8 sines with their peaks between
//      samples, +3 dBTP, 44.1 and 96 kHz), 5 s each: our meter's reading through
//      the analysis, and FFmpeg's ebur128 true-peak reading of the same file;
//  (b) the meter's processor time per second of 48 kHz audio per channel.
#include "loudness/clip_analysis.h"
#include "loudness/true_peak.h"

#include "ffmpeg_reference.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

// Sample i is taken at i / rate seconds, so the phase alone decides where the samples land on the
// wave. At fs/4 and 45 degrees with amplitude 0.5, each sample is ±0.354: the sample peak is about
// -9.03 dBFS while the wave itself reaches -6.02.
std::vector<float> tone(std::size_t n, int rate, double freq, double amplitude, double phase_deg) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2.0 * PI * freq * static_cast<double>(i) / rate + phase_deg * PI / 180.0));
    return v;
}

void write_wav(const std::string& path, const std::vector<float>& x, int rate, int subtype) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot write " + path);
    // With clipping on, a float beyond full scale saturates in the integer file instead of
    // wrapping round to the opposite sign. The +3 dBTP tone still fits: 1.413 * sin(45°) is 0.999.
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_writef_float(f, x.data(), static_cast<sf_count_t>(x.size()));
    sf_close(f);
}

double ffmpeg_true_peak(const std::string& path) { return mql::bench::run_ffmpeg_ebur128({path}, true).true_peak; }

// Counts the calling thread only, so work handed to another thread would not show in a difference
// of two readings.
double thread_cpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The amplitude is linear and is the peak of the continuous sine, which need not fall on a sample;
// the exact dBTP is derived from it.
struct Case {
    const char* what;
    int rate;
    double freq;
    double amplitude;
    double phase_deg;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir(QDir::tempPath()).filePath("mql-true-peak-bench-XXXXXX"));
    const double a3 = std::pow(10.0, 3.0 / 20.0);
    // At fs/4, 0 degrees puts samples right on the peaks (0, 0.5, 0, -0.5), 22.5 degrees brings
    // the largest to 0.462 and 45 degrees holds them all at 0.354, the furthest they can miss.
    const std::vector<Case> cases = {
        {"48 kHz, fs/4 (12 kHz), 0.5, 0 deg", 48000, 12000.0, 0.5, 0.0},
        {"48 kHz, fs/4 (12 kHz), 0.5, 45 deg", 48000, 12000.0, 0.5, 45.0},
        {"48 kHz, fs/6 (8 kHz), 0.5, 60 deg", 48000, 8000.0, 0.5, 60.0},
        {"48 kHz, fs/8 (6 kHz), 0.5, 67.5 deg", 48000, 6000.0, 0.5, 67.5},
        {"48 kHz, fs/4, +3 dBTP, 45 deg", 48000, 12000.0, a3, 45.0},
        {"48 kHz, 997 Hz, -1 dBFS", 48000, 997.0, std::pow(10.0, -1.0 / 20.0), 0.0},
        {"48 kHz, 18 kHz, 0.5, 10 deg", 48000, 18000.0, 0.5, 10.0},
        {"44.1 kHz, fs/4, 0.5, 45 deg", 44100, 11025.0, 0.5, 45.0},
        {"88.2 kHz, fs/4 (22.05 kHz), 0.5, 0 deg", 88200, 22050.0, 0.5, 0.0},
        {"88.2 kHz, fs/4, 0.5, 22.5 deg", 88200, 22050.0, 0.5, 22.5},
        {"88.2 kHz, fs/4, 0.5, 45 deg", 88200, 22050.0, 0.5, 45.0},
        {"88.2 kHz, 18 kHz, 0.5, 10 deg", 88200, 18000.0, 0.5, 10.0},
        {"96 kHz, fs/4 (24 kHz), 0.5, 0 deg", 96000, 24000.0, 0.5, 0.0},
        {"96 kHz, fs/4, 0.5, 22.5 deg", 96000, 24000.0, 0.5, 22.5},
        {"96 kHz, fs/4, 0.5, 45 deg", 96000, 24000.0, 0.5, 45.0},
        {"96 kHz, 20 kHz, 0.5, 30 deg", 96000, 20000.0, 0.5, 30.0},
        {"192 kHz, 20 kHz, 0.5, 10 deg", 192000, 20000.0, 0.5, 10.0},
    };
    std::printf("| Signal | Exact dBTP | Ours | Error | FFmpeg | Error |\n|---|---|---|---|---|---|\n");
    mql::AnalysisOptions opts;
    // Only the true peak is read from the result, so these two figures would add time and nothing
    // to the table.
    opts.run_voxa = false;
    opts.run_leqm = false;
    int i = 0;
    for (const auto& c : cases) {
        const std::string path = dir.filePath(QString("tp%1.wav").arg(i++)).toStdString();
        write_wav(path, tone(static_cast<std::size_t>(5 * c.rate), c.rate, c.freq, c.amplitude, c.phase_deg), c.rate,
                  SF_FORMAT_PCM_24);
        // 0.5 gives -6.02 and a3 gives +3.00. The error columns are reading minus exact, so a
        // negative error means the meter read low.
        const double exact = 20.0 * std::log10(c.amplitude);
        const mql::LoudnessResult r = mql::_analyse("tp", "", {path}, 0, opts, mql::AnalysisContext{});
        const double ff = ffmpeg_true_peak(path);
        std::printf("| %s | %+.2f | %+.2f | %+.2f | %+.1f | %+.1f |\n", c.what, exact, r.true_peak, r.true_peak - exact, ff,
                    ff - exact);
        std::fflush(stdout);
    }

    // The meter alone on 60 s of six channels of noise.
    const std::size_t n = 60 * 48000;
    std::vector<std::vector<float>> chans;
    for (int c = 0; c < 6; ++c) {
        std::vector<float> x(n);
        // A seed of its own gives each channel different noise, the same on every run.
        std::uint32_t seed = 77u + static_cast<std::uint32_t>(c);
        for (auto& v : x) {
            // The unsigned arithmetic wraps modulo 2^32, which keeps the generator going; the next
            // line scales the result to -0.4..0.4.
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<float>((static_cast<double>(seed) / 4294967295.0 - 0.5) * 0.8);
        }
        chans.push_back(std::move(x));
    }
    // Set up before the clock starts, as is the noise, so neither is in the measured time.
    mql::TruePeakMeter meter(6, 48000);
    const double t0 = thread_cpu();
    // Channels take turns block by block. The 2,880,000 samples make 43 full blocks and a last one
    // of 61,952, which std::min limits so that the read stays inside the vector.
    for (std::size_t at = 0; at < n; at += 65536)
        for (int c = 0; c < 6; ++c) meter.push(static_cast<std::size_t>(c), chans[static_cast<std::size_t>(c)].data() + at,
                                               std::min<std::size_t>(65536, n - at));
    // Inside the timed span, so its work counts, and ahead of the peak reading below.
    meter.finish();
    const double cpu = thread_cpu() - t0;
    // Each channel lasts one minute, so dividing by 6 gives the cost of a channel-minute: 0.6 s of
    // CPU would print as 100 ms.
    std::printf("\nmeter alone, 6 channels x 60 s at 48 kHz (4x): %.3f s CPU, %.2f ms per channel-minute; %.1f dBTP\n",
                cpu, cpu * 1000.0 / 6.0, meter.peak_dbtp());
    return 0;
}
