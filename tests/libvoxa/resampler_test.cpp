// The resampler and its generated tables: agreement with a sample-by-sample
// reference, the filter rule, gain, stopband and the input consumed per run.
#include "voxa_test_util.h"
#include "voxa_tables.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mql::voxa_test;

namespace {

// One row per supported input rate. L and M reduce rate / 16000, as 160 and 441 do for 44100, and
// in_need is what a fresh instance takes for 1024 outputs: 1024 x 441 / 160 = 2822.4, rounded up
// to 2823.
struct RateInfo {
    uint32_t rate, L, M, taps, in_need;
    const float* table;
    long double fc;
};

// StopbandFrom8200Hz picks its rows by position, so a new rate belongs at the end.
const RateInfo kRates[] = {
    {32000, 1, 2, 129, 2048, voxa_coef_32000, 7171.850L},
    {44100, 160, 441, 28225, 2823, voxa_coef_44100, 7399.075L},
    {48000, 1, 3, 193, 3072, voxa_coef_48000, 7447.900L},
};

// The resampler written out sample by sample, straight from its definition.
struct ReferenceResampler {
    RateInfo info;
    // The length is a power of two so that & 255 can wrap the indices. The longest phase reads 193
    // samples (48000 Hz), so no sample is overwritten while a coefficient still needs it.
    std::vector<float> history = std::vector<float>(256, 0.0f);
    uint32_t phase = 0, write_index = 0, pending = 0, primed = 0;
    float held = 0.0f;

    uint32_t need() const { return info.in_need - pending; }
    // n must be the value need() just returned, since the loop takes the samples it needs without
    // comparing i with n. phase and write_index carry over, so consecutive runs continue one
    // stream.
    void run(uint32_t n, const float* input, float* output) {
        uint32_t i = 0;
        if (!primed) {
            write_index = 0;
            history[0] = input[0];
            primed = 1;
            i = 1;
        }
        for (uint32_t j = 0; j < 1024; ++j) {
            float acc = 0.0f;
            // k starts at the phase and strides by L while p steps back from the newest sample.
            // The order matters for a bit comparison, because float sums change with the order of
            // their terms.
            uint32_t k = phase, p = write_index;
            while (k < info.taps) {
                acc += info.table[k] * history[p];
                p = (p - 1) & 255u;
                k += info.L;
            }
            output[j] = acc;
            phase += info.M;
            // The strict comparison leaves phase in 1 ... L, so 0 occurs only before the first
            // output. At 48000 Hz the first output moves phase from 0 to 3 and takes two samples,
            // later ones take three; with the priming sample that makes 3072 for 1024 outputs.
            while (phase > info.L) {
                phase -= info.L;
                write_index = (write_index + 1) & 255u;
                float next;
                // The held sample is older than the whole of input, so it has to enter the history
                // first.
                if (pending) {
                    next = held;
                    pending = 0;
                } else {
                    next = input[i++];
                }
                history[write_index] = next;
            }
        }
        // At 44100 Hz a run may need one sample fewer than it was given. From phase 64, 64 + 1024
        // x 441 = 451648 takes 2822 steps of 160 and leaves 128, so the last of 2823 samples is
        // held and need() falls to 2822.
        if (i != n) {
            held = input[i];
            pending = 1;
        } else {
            pending = 0;
        }
    }
};

struct Resampler {
    std::vector<unsigned char> rec;
    explicit Resampler(uint32_t rate) {
        size_t bytes = 0;
        uint32_t need = 0;
        voxa_resampler_size(rate, 16000, 1024, &bytes, &need);
        rec.assign(bytes + 4, 0);  // +4: run it at an address that is only 4-byte aligned
        EXPECT_EQ(voxa_resampler_init(rec.data() + 4, rate, 16000, 1024), 0);
    }
    void* p() { return rec.data() + 4; }
    uint32_t need() { return voxa_resampler_need(p()); }
    void run(uint32_t n, const float* in, float* out) { voxa_resampler_run(p(), n, in, out); }
};

class PerRate : public ::testing::TestWithParam<RateInfo> {};

TEST_P(PerRate, SizesAndNeed) {
    const auto r = GetParam();
    size_t bytes = 0;
    uint32_t need = 0;
    voxa_resampler_size(r.rate, 16000, 1024, &bytes, &need);
    EXPECT_EQ(need, r.in_need);
    EXPECT_EQ(bytes, sizeof(polyphase_resampler) + 1024);
    Resampler rs(r.rate);
    polyphase_resampler rec;
    // The record lies at an address aligned to 4 bytes only and holds a pointer, so it is copied
    // out rather than read through a cast pointer.
    std::memcpy(&rec, rs.p(), sizeof rec);
    EXPECT_EQ(rec.phases, r.L);
    EXPECT_EQ(rec.step, r.M);
    EXPECT_EQ(rec.taps, r.taps);
    EXPECT_EQ(rec.history_size, 256u);
    EXPECT_EQ(rec.history_mask, 255u);
    EXPECT_EQ(rec.coefficients, r.table);
    EXPECT_EQ(rs.need(), r.in_need);
}

TEST_P(PerRate, MatchesTheSampleBySampleDefinitionBitForBit) {
    const auto r = GetParam();
    Resampler rs(r.rate);
    ReferenceResampler ref{r};
    std::mt19937 gen(r.rate);
    std::uniform_real_distribution<float> dist(-20000.0f, 20000.0f);
    std::vector<float> in(3072), out(1024), expect(1024);
    for (int run = 0; run < 60; ++run) {
        const uint32_t n = rs.need();
        ASSERT_EQ(n, ref.need()) << run;
        for (uint32_t i = 0; i < n; ++i) in[i] = dist(gen);
        if (run == 7) std::fill(in.begin(), in.begin() + n, 0.0f);
        rs.run(n, in.data(), out.data());
        ref.run(n, in.data(), expect.data());
        // 4096 bytes are 1024 floats. memcmp also tells 0.0 from -0.0, which == would accept as
        // equal.
        ASSERT_EQ(std::memcmp(out.data(), expect.data(), 4096), 0) << "run " << run;
    }
    polyphase_resampler rec;
    std::memcpy(&rec, rs.p(), sizeof rec);
    EXPECT_EQ(rec.phase, ref.phase);
    EXPECT_EQ(rec.write_index, ref.write_index);
    EXPECT_EQ(rec.pending, ref.pending);
    EXPECT_EQ(std::memcmp(rec.history, ref.history.data(), 1024), 0);
}

TEST_P(PerRate, FirstOutputIsTheFirstCoefficientTimesTheFirstSample) {
    const auto r = GetParam();
    Resampler rs(r.rate);
    std::vector<float> in(3072, 0.0f), out(1024);
    in[0] = 12345.0f;
    // Non-zero, so that a resampler starting one sample late, or mixing the second sample into the
    // first output, gives another value.
    in[1] = 777.0f;
    rs.run(rs.need(), in.data(), out.data());
    EXPECT_EQ(out[0], r.table[0] * 12345.0f);
}

TEST_P(PerRate, ConstantInputComesOutScaledBy099InEveryPhase) {
    const auto r = GetParam();
    Resampler rs(r.rate);
    std::vector<float> in(3072, 1000.0f), out(1024);
    for (int run = 0; run < 200; ++run) {  // 200 runs cover every phase of 44100 Hz many times
        rs.run(rs.need(), in.data(), out.data());
        if (run == 0) continue;  // the history is still filling
        for (int j = 0; j < 1024; ++j) {
            ASSERT_GE(out[j], 989.99f) << run << " " << j;
            ASSERT_LE(out[j], 990.01f) << run << " " << j;
        }
    }
}

TEST_P(PerRate, PassbandGainAtOneKilohertz) {
    const auto r = GetParam();
    // Feed the sine by what each run takes: the held sample is part of the
    // next run's intake.
    Resampler rs(r.rate);
    const size_t total = 3072 * 30;
    const auto x = sine(total, 1000.0, r.rate, 10000.0);
    std::vector<float> out(1024);
    size_t at = 0;
    double sum = 0.0;
    size_t count = 0;
    for (int run = 0; run < 25; ++run) {
        const uint32_t n = rs.need();
        rs.run(n, x.data() + at, out.data());
        at += n;
        if (run >= 2)
            for (float v : out) {
                sum += static_cast<double>(v) * v;
                ++count;
            }
    }
    // A sine of amplitude A has a mean square of A x A / 2, hence the factor 2. At gain 0.99 the
    // amplitude is 9900, the mean square 49005000, and sqrt(98010000) / 10000 gives 0.99.
    const double gain = std::sqrt(2.0 * sum / count) / 10000.0;
    EXPECT_NEAR(gain, 0.99, 0.0015) << r.rate;
}

TEST(Resampler, SineAt8500HzIsSuppressedAt48kHz) {
    Resampler rs(48000);
    // 8500 Hz lies above half the 16000 Hz output rate and would fold back to 7500 Hz if the
    // filter let it through.
    const auto x = sine(3072 * 20, 8500.0, 48000, 10000.0);
    std::vector<float> out(1024);
    double sum = 0.0;
    size_t count = 0;
    for (int run = 0; run < 20; ++run) {
        rs.run(3072, x.data() + 3072 * run, out.data());
        if (run >= 2)
            for (float v : out) {
                sum += static_cast<double>(v) * v;
                ++count;
            }
    }
    const double gain = std::sqrt(2.0 * sum / count) / 10000.0;
    EXPECT_LT(20.0 * std::log10(gain), -87.0);
}

TEST(Resampler, At44100HzRunsTake2822Or2823Samples) {
    Resampler rs(44100);
    std::vector<float> in(2823, 1.0f), out(1024);
    size_t consumed = 0, held_runs = 0, whole_runs = 0;
    const int runs = 1000;
    EXPECT_EQ(rs.need(), 2823u);
    for (int run = 0; run < runs; ++run) {
        const uint32_t n = rs.need();
        polyphase_resampler before;
        std::memcpy(&before, rs.p(), sizeof before);
        EXPECT_EQ(n, before.pending ? 2822u : 2823u);
        rs.run(n, in.data(), out.data());
        polyphase_resampler after;
        std::memcpy(&after, rs.p(), sizeof after);
        // n counts samples handed over, not samples used. With n = 2823 and one held afterwards,
        // 2822 entered; with n = 2822 and one held before, 2823 entered.
        consumed += n - after.pending + before.pending;  // the held sample enters in this run
        (after.pending ? held_runs : whole_runs) += 1;
        EXPECT_GE(after.phase, 1u);
        EXPECT_LE(after.phase, 160u);
    }
    // By the reference loop the phase after a run cycles through 64, 128, 32, 96 and 160, and a
    // sample is held after 128, 96 and 160. That is 600 held and 400 whole runs in 1000, far above
    // these limits.
    EXPECT_GT(held_runs, 100u);
    EXPECT_GT(whole_runs, 100u);
    // Samples that entered the history per run: 2822.4 on average.
    EXPECT_NEAR(static_cast<double>(consumed) / runs, 2822.4, 0.01);
}

TEST(Resampler, UnsupportedPairsAreRefusedUntouched) {
    size_t bytes = 1;
    uint32_t need = 1;
    voxa_resampler_size(22050, 16000, 1024, &bytes, &need);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(need, 0u);
    voxa_resampler_size(48000, 8000, 1024, &bytes, &need);
    EXPECT_EQ(bytes, 0u);
    std::vector<unsigned char> rec(2000, 0x5A);
    EXPECT_EQ(voxa_resampler_init(rec.data(), 22050, 16000, 1024), -1);
    for (unsigned char b : rec) ASSERT_EQ(b, 0x5A);
}

// ---- the generated tables ------------------------------------------------

long double bessel_i0(long double x) {
    // Power series of the modified Bessel function: each term is the one before times (x / 2k)
    // squared, which avoids huge powers and factorials. For 8.6 the terms grow up to k = 4 and
    // then shrink fast, well within 300.
    long double sum = 1.0L, term = 1.0L;
    for (int k = 1; k < 300; ++k) {
        term *= (x / (2.0L * k)) * (x / (2.0L * k));
        sum += term;
    }
    return sum;
}

// Kaiser-windowed sinc at the rate F = rate x L, with gain 0.99 x L so that each of the L phases
// gets 0.99. At the centre of the 48000 Hz table both sinc and window are 1, which leaves 0.99 x 2
// x 7447.9 / 48000 = 0.307226.
long double rule(const RateInfo& r, uint32_t i) {
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double F = static_cast<long double>(r.rate) * r.L;
    const long double c = (r.taps - 1) / 2.0L;
    const long double d = i - c;
    const long double x = 2.0L * r.fc * d / F;
    const long double sinc = d == 0 ? 1.0L : std::sin(pi * x) / (pi * x);
    // 1 at the centre and 0 at both ends. The clamp at zero below keeps a rounding error from
    // sending a negative number into sqrt.
    const long double q = 1.0L - (d / c) * (d / c);
    return 0.99L * r.L * (2.0L * r.fc / F) * sinc * bessel_i0(8.6L * std::sqrt(std::max(q, 0.0L))) /
           bessel_i0(8.6L);
}

TEST_P(PerRate, CoefficientsFollowTheKaiserSincRule) {
    const auto r = GetParam();
    double worst = 0.0;
    for (uint32_t i = 0; i < r.taps; ++i) {
        worst = std::max(worst, static_cast<double>(std::fabs(r.table[i] - rule(r, i))));
        ASSERT_EQ(r.table[i], r.table[r.taps - 1 - i]) << i;  // linear phase
    }
    EXPECT_LE(worst, 4e-8);
    // Every phase sums to 0.99 (the windowed sinc does so within 1e-5,
    // which is what keeps a constant 1000.0 within 989.99 ... 990.01).
    for (uint32_t p = 0; p < r.L; ++p) {
        double sum = 0.0;
        for (uint32_t k = p; k < r.taps; k += r.L) sum += r.table[k];
        ASSERT_NEAR(sum, 0.99, 1e-5) << p;
    }
}

TEST(Tables, TellingCoefficientValues) {
    const uint32_t c48 = 96, c44 = 14112, c32 = 64;
    EXPECT_NEAR(voxa_coef_48000[c48], 0.30722588, 4e-8);
    EXPECT_NEAR(voxa_coef_44100[c44], 0.33220336, 4e-8);
    EXPECT_NEAR(voxa_coef_32000[c32], 0.44375825, 4e-8);
    EXPECT_NEAR(voxa_coef_48000[0], -2.6634957e-06, 4e-8);
    EXPECT_NEAR(voxa_coef_44100[0], -4.544679e-06, 4e-8);
    EXPECT_NEAR(voxa_coef_32000[0], 5.456502e-06, 4e-8);
}

TEST(Tables, PhaseRowsHoldTheSameCoefficients) {
    for (uint32_t p = 0; p < 160; ++p) {
        uint32_t m = 0;
        for (uint32_t k = p; k < 28225; k += 160, ++m) ASSERT_EQ(voxa_coef_44100_by_phase[p][m], voxa_coef_44100[k]);
        // 28225 = 176 x 160 + 65, so the first 65 phases have one coefficient more than the rest.
        EXPECT_EQ(m, p < 65 ? 177u : 176u);
    }
}

TEST(Tables, Windows) {
    for (int n = 0; n < 512; ++n) ASSERT_EQ(voxa_window_512[n], voxa_window_512[511 - n]);
    for (int n = 0; n < 1024; ++n) ASSERT_EQ(voxa_window_1024[n], voxa_window_1024[1023 - n]);
    // The printed values are the shortest decimals of the stored floats.
    EXPECT_EQ(voxa_window_512[0], 0.080008656f);
    EXPECT_EQ(voxa_window_1024[0], 0.08000217f);
    EXPECT_EQ(voxa_window_512[255], 0.99999136f);
    EXPECT_EQ(voxa_window_1024[511], 0.99999785f);
    for (int n = 0; n < 1024; ++n) {
        const double w = 0.54 - 0.46 * std::cos(2.0 * kPi * (n + 0.5) / 1024.0);
        ASSERT_EQ(voxa_window_1024[n], static_cast<float>(w)) << n;
    }
}

// Attenuation of the stored filter (relative to its passband gain of 1 per
// phase), from 8200 Hz to the top of the input band and its first image.
double worst_stopband_db(const RateInfo& r, double from, double to, double step) {
    const double F = static_cast<double>(r.rate) * r.L;
    double worst = -1e9;
    for (double f = from; f <= to; f += step) {
        const double w = 2.0 * kPi * f / F;
        double re = 0.0, im = 0.0;
        for (uint32_t i = 0; i < r.taps; ++i) {
            re += r.table[i] * std::cos(w * i);
            im -= r.table[i] * std::sin(w * i);
        }
        // The table carries a gain of L to make up for the zeros between input samples, so
        // dividing by L puts the three rates on the same scale.
        worst = std::max(worst, 20.0 * std::log10(std::hypot(re, im) / r.L));
    }
    return worst;
}

TEST(Tables, StopbandFrom8200Hz) {
    // 48000 and 32000 Hz: the printed figures. 44100 Hz: the rule itself
    // gives about 88 dB here (worst lobe near 8250 Hz), so the stored filter
    // is held to that, not to the printed 90 dB.
    EXPECT_LT(worst_stopband_db(kRates[2], 8200.0, 24000.0, 2.0), -87.0);
    EXPECT_LT(worst_stopband_db(kRates[0], 8200.0, 16000.0, 2.0), -88.0);
    EXPECT_LT(worst_stopband_db(kRates[1], 8200.0, 8400.0, 1.0), -87.5);
    EXPECT_LT(worst_stopband_db(kRates[1], 8400.0, 36100.0, 25.0), -87.5);
}

INSTANTIATE_TEST_SUITE_P(Rates, PerRate, ::testing::ValuesIn(kRates),
                         [](const auto& info) { return std::to_string(info.param.rate); });

} // namespace
