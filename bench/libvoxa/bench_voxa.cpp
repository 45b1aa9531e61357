// Speed of libvoxa: voxa_process on 60 s of audio at each rate, reported as
// real-time factor (seconds of audio per second of CPU, one thread), and the
// parts that the time goes to.
#include "voxa.h"
#include "voxa_internal.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// It sets both the length of the test audio and the numerator of the realtime_x counter in
// BM_Process, so the two stay in step when it changes.
constexpr double kSeconds = 60.0;

// Speech-like test signal: tone bursts with harmonics over low noise.
std::vector<float> test_signal(uint32_t rate, double seconds) {
    // Seeding with the rate gives the same noise on each run at that rate, so timings from
    // different runs compare like with like.
    std::mt19937 gen(rate);
    std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
    std::vector<float> x(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // Each 0.3 s period has 0.18 s at full level, then 0.12 s at a twentieth of it: t = 0.2
        // gives 0.05 and t = 0.35 gives 1.0 again.
        const double env = std::fmod(t, 0.3) < 0.18 ? 1.0 : 0.05;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h) v += std::sin(2.0 * 3.14159265358979 * 140.0 * h * t) / h;
        x[i] = static_cast<float>(0.1 * env * v) + noise(gen);
    }
    return x;
}

void BM_Process(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const auto x = test_signal(rate, kSeconds);
    // 19200 is the largest block handed to voxa_process. The size query, voxa_init and the loop
    // below must all use the same number.
    std::vector<unsigned char> mem(voxa_query_mem_size(rate, 19200));
    for (auto _ : state) {
        // Initialising inside the timed loop makes each pass start from a fresh state in the same
        // memory; its cost is part of the figure.
        if (voxa_init(mem.data(), mem.size(), rate, 19200) != 0) state.SkipWithError("voxa_init failed");
        int d = -1;
        // The last block may be short. At 44100 Hz the 2,646,000 samples make 137 full blocks and
        // one of 15,600; at 48000 Hz they divide into exactly 150.
        for (size_t i = 0; i < x.size(); i += 19200)
            d = voxa_process(mem.data(), x.data() + i, static_cast<uint32_t>(std::min<size_t>(19200, x.size() - i)));
        benchmark::DoNotOptimize(d);
    }
    // A rate counter is divided by the measured CPU time: 10 passes in 2 s give 60 * 10 / 2 = 300
    // times real time.
    state.counters["realtime_x"] = benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Process)->Arg(48000)->Arg(44100)->Arg(32000)->Unit(benchmark::kMillisecond);

// One resampler run (one analysis block); the counter gives the share of a
// second of audio: runs per second of audio = 15.625.
void BM_ResamplerRun(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    size_t bytes = 0;
    uint32_t need = 0;
    // The caller owns the resampler's memory: ask for its size, allocate it, then initialise it
    // with the same rates and block length.
    voxa_resampler_size(rate, 16000, 1024, &bytes, &need);
    std::vector<unsigned char> rec(bytes);
    voxa_resampler_init(rec.data(), rate, 16000, 1024);
    const auto x = test_signal(rate, 1.0);
    std::vector<float> out(1024);
    for (auto _ : state) {
        // The input count is asked for before each run instead of being taken as constant. Each
        // run reads from the start of x again, since only the cost matters here and not a
        // continuous output.
        const uint32_t n = voxa_resampler_need(rec.data());
        voxa_resampler_run(rec.data(), n, x.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime_x"] = benchmark::Counter(state.iterations() / 15.625, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResamplerRun)->Arg(48000)->Arg(44100)->Arg(32000);

void BM_ComplexFft(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    std::vector<float> re(n), im(n);
    std::mt19937 gen(n);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (uint32_t i = 0; i < n; ++i) re[i] = d(gen);
    for (auto _ : state) {
        voxa_complex_fft(re.data(), im.data(), n);
        // This scaling is timed along with the transform, so the figure includes it.
        for (uint32_t i = 0; i < n; ++i) re[i] *= 1.0f / n, im[i] *= 1.0f / n;  // keep values bounded
        benchmark::DoNotOptimize(re.data());
    }
}
BENCHMARK(BM_ComplexFft)->Arg(256)->Arg(512)->Arg(1024);

// Everything one analysis block costs after resampling: the stage pushes.
void BM_StagePushes(benchmark::State& state) {
    // The benchmark library may call this function several times while it settles the iteration
    // count. Static records survive between those calls, so the init calls below must come before
    // the first push.
    static tilt_stage tilt;
    static flux_stage flux;
    static energy_periodicity_stage ep;
    static energy_dip_stage dip;
    static variance_periodicity_stage vp;
    static zcr_median_stage zm;
    static zcr_skew_stage zs;
    voxa_tilt_init(&tilt);
    voxa_flux_init(&flux);
    voxa_energy_periodicity_init(&ep);
    voxa_energy_dip_init(&dip);
    voxa_variance_periodicity_init(&vp);
    voxa_zcr_median_init(&zm);
    voxa_zcr_skew_init(&zs);
    std::vector<float> b(1024);
    const auto x = test_signal(16000, 1.0);
    // Scales samples from the -1 to 1 range to that of 16-bit integers: 0.1 becomes 3276.8.
    for (int i = 0; i < 1024; ++i) b[i] = x[i] * 32768.0f;
    for (auto _ : state) {
        // The stages take different step sizes from the same 1024 samples: tilt two halves of 512,
        // flux the whole block, the others four quarters of 256.
        voxa_tilt_push(&tilt, b.data());
        voxa_tilt_push(&tilt, b.data() + 512);
        for (int q = 0; q < 4; ++q) {
            voxa_energy_periodicity_push(&ep, b.data() + 256 * q);
            voxa_energy_dip_push(&dip, b.data() + 256 * q);
            voxa_variance_periodicity_push(&vp, b.data() + 256 * q);
        }
        voxa_flux_push(&flux, b.data());
        for (int q = 0; q < 4; ++q) {
            voxa_zcr_median_push(&zm, b.data() + 256 * q);
            voxa_zcr_skew_push(&zs, b.data() + 256 * q);
        }
    }
    // One pass covers 1024 samples at 16 kHz, or 0.064 s, so 1000 passes in 0.5 s of CPU time give
    // 128.
    state.counters["realtime_x"] = benchmark::Counter(state.iterations() / 15.625, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StagePushes);

}  // namespace

BENCHMARK_MAIN();
