// complex_fft, the seven measurement stages and the stump classifier on the
// worked examples of their definitions.
#include "voxa_test_util.h"
#include "voxa_tables.h"

#include <gtest/gtest.h>

#include <complex>

using namespace mql::voxa_test;

namespace {

// ---- complex_fft ---------------------------------------------------------

TEST(ComplexFft, RefusesSizesThatAreNotPowersOfTwoUpTo1024) {
    // 1 is refused although it is a power of two; 2 is the smallest size taken. The buffers hold
    // 4096 values, the largest size asked for, and the fill values show that a refused call writes
    // nothing.
    for (uint32_t n : {0u, 1u, 3u, 6u, 768u, 1000u, 2048u, 4096u}) {
        std::vector<float> re(4096, 1.5f), im(4096, -2.5f);
        EXPECT_EQ(voxa_complex_fft(re.data(), im.data(), n), -1) << n;
        for (size_t i = 0; i < re.size(); ++i) ASSERT_TRUE(re[i] == 1.5f && im[i] == -2.5f);
    }
}

TEST(ComplexFft, TwoPointsGiveSumAndDifference) {
    float re[2] = {3.0f, 5.0f}, im[2] = {-1.0f, 4.0f};
    ASSERT_EQ(voxa_complex_fft(re, im, 2), 0);
    EXPECT_EQ(re[0], 8.0f);
    EXPECT_EQ(im[0], 3.0f);
    EXPECT_EQ(re[1], -2.0f);
    EXPECT_EQ(im[1], -5.0f);
}

class FftVersusDft : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FftVersusDft, AgreesWithADoublePrecisionDft) {
    const uint32_t n = GetParam();
    std::mt19937 gen(n);
    std::uniform_real_distribution<float> dist(-1000.0f, 1000.0f);
    std::vector<float> re(n), im(n);
    for (uint32_t i = 0; i < n; ++i) {
        re[i] = dist(gen);
        im[i] = dist(gen);
    }
    std::vector<std::complex<double>> expect(n);
    // Collects the energy of the whole spectrum. The error is judged against its root mean square
    // and not bin by bin, since a bin that happens to be near zero would make its relative error
    // huge.
    double energy = 0.0;
    for (uint32_t k = 0; k < n; ++k) {
        std::complex<double> s = 0.0;
        for (uint32_t t = 0; t < n; ++t)
            s += std::complex<double>(re[t], im[t]) * std::polar(1.0, -2.0 * kPi * double(k) * t / n);
        expect[k] = s;
        energy += std::norm(s);
    }
    ASSERT_EQ(voxa_complex_fft(re.data(), im.data(), n), 0);
    const double rms = std::sqrt(energy / n);
    double worst = 0.0;
    for (uint32_t k = 0; k < n; ++k) worst = std::max(worst, std::abs(std::complex<double>(re[k], im[k]) - expect[k]));
    // float32 with the rotation advanced by repeated multiplication.
    EXPECT_LT(worst / rms, 1e-5 * std::log2(double(n)) + 2e-6) << n;
}

// The transform written as defined (rotation advanced after each j inside
// the j loop, bit reversal recomputed per index): the library must give the
// same bits.
void textbook_fft(float* re, float* im, uint32_t n) {
    uint32_t bits = 0;
    while ((1u << bits) < n) ++bits;
    // The loop stops before the stage of span 2, which needs no rotation and is done as plain sums
    // and differences further down. For n = 8, bits is 3 and the spans here are 8 and 4.
    for (uint32_t s = 0; s + 2 <= bits; ++s) {
        const uint32_t span = n >> s, half = span / 2;
        // Row 10 - bits of the step tables belongs to size n, so n = 8 uses row 7 and n = 1024 row
        // 0.
        const float step_re = voxa_fft_step_cos[10 - bits][s], step_im = voxa_fft_step_sin[10 - bits][s];
        float w_re = 1.0f, w_im = 0.0f;
        for (uint32_t j = 0; j < half; ++j) {
            for (uint32_t a = j; a < n; a += span) {
                const uint32_t b = a + half;
                // Both differences are taken before re[a] and im[a] are overwritten by the sums.
                // The order of the float operations is part of what the bit comparison tests.
                const float t_re = re[a] - re[b], t_im = im[a] - im[b];
                re[a] = re[a] + re[b];
                im[a] = im[a] + im[b];
                re[b] = t_re * w_re - t_im * w_im;
                im[b] = t_re * w_im + t_im * w_re;
            }
            // Both parts need the old rotation, so they are computed first and stored afterwards.
            // Rounding builds up from one j to the next, and a sine or cosine worked out afresh
            // for each j would give other bits.
            const float nr = w_re * step_re - w_im * step_im;
            const float ni = w_re * step_im + w_im * step_re;
            w_re = nr;
            w_im = ni;
        }
    }
    for (uint32_t j = 0; j < n; j += 2) {
        const float ar = re[j], ai = im[j], br = re[j + 1], bi = im[j + 1];
        re[j] = ar + br;
        im[j] = ai + bi;
        re[j + 1] = ar - br;
        im[j + 1] = ai - bi;
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        uint32_t r = 0;
        // Reverses the lowest bits of i, because the stages above leave the spectrum in
        // bit-reversed order. For n = 8, i = 1 gives r = 4.
        for (uint32_t b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
        // Swapping only when i < r handles each pair once; a second swap at the other index would
        // undo it. The last index is all ones and its own reversal, so the loop can leave it out.
        if (i < r) {
            std::swap(re[i], re[r]);
            std::swap(im[i], im[r]);
        }
    }
}

TEST_P(FftVersusDft, SameBitsAsTheTextbookLoop) {
    const uint32_t n = GetParam();
    std::mt19937 gen(n + 1);
    std::uniform_real_distribution<float> dist(-30000.0f, 30000.0f);
    for (int round = 0; round < 5; ++round) {
        std::vector<float> re(n), im(n);
        for (uint32_t i = 0; i < n; ++i) {
            re[i] = dist(gen);
            im[i] = round % 2 ? dist(gen) : 0.0f;
        }
        auto re2 = re, im2 = im;
        ASSERT_EQ(voxa_complex_fft(re.data(), im.data(), n), 0);
        textbook_fft(re2.data(), im2.data(), n);
        ASSERT_EQ(std::memcmp(re.data(), re2.data(), 4 * n), 0) << n;
        ASSERT_EQ(std::memcmp(im.data(), im2.data(), 4 * n), 0) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FftVersusDft, ::testing::Values(2u, 4u, 8u, 16u, 32u, 64u, 128u, 256u, 512u, 1024u));

TEST(ComplexFft, RotationStepsAreThoseOfTheirSpan) {
    for (int r = 0; r < 10; ++r)
        for (int s = 0; s < 10; ++s) {
            // Row r stands for size 1024 >> r and column s for its stage: r = 2, s = 1 gives span
            // 128. Entries whose span falls below 2 belong to no stage and are not compared.
            const int span = (1024 >> r) >> s;
            if (span < 2) continue;
            // Half and quarter turns are exact: (-1, 0) and (0, -1).
            float c = static_cast<float>(std::cos(2.0 * kPi / span));
            float sn = static_cast<float>(-std::sin(2.0 * kPi / span));
            // Computed in double, sin(pi) and cos(pi / 2) come out as tiny non-zero numbers, which
            // would not equal the exact zeros expected here.
            if (span == 2) c = -1.0f, sn = 0.0f;
            if (span == 4) c = 0.0f, sn = -1.0f;
            EXPECT_EQ(voxa_fft_step_cos[r][s], c) << span;
            EXPECT_EQ(voxa_fft_step_sin[r][s], sn) << span;
        }
}

// ---- tilt and flux ----------------------------------------------------------

TEST(TiltStage, QuietHalfBlocksStoreZeroAndKeepThePeaks) {
    tilt_stage s;
    voxa_tilt_init(&s);
    std::vector<float> quiet(512, 9.99f);  // sum of |x| = 5114.9 < 5120
    voxa_tilt_push(&s, quiet.data());
    EXPECT_EQ(s.slope_index, 1);
    EXPECT_EQ(s.slopes[0], 0.0f);
    EXPECT_EQ(s.peak_index, 0);
    for (float p : s.peaks) EXPECT_EQ(p, 32768.0f);
    const std::vector<float> zeros(512, 0.0f);
    voxa_tilt_push(&s, zeros.data());
    EXPECT_EQ(s.slope_index, 2);
    EXPECT_EQ(voxa_tilt_feature(&s), 0.0f);
}

TEST(TiltStage, NormalisesByTheHighestRecentPeakStartingAt32768) {
    tilt_stage s;
    voxa_tilt_init(&s);
    const auto x = sine(512, 1000.0, 16000.0, 3000.0);
    voxa_tilt_push(&s, x.data());
    EXPECT_EQ(s.peak_index, 1);
    EXPECT_NEAR(s.peaks[0], 3000.0f, 1.0f);
    // The first pushes still normalise by 32768: a twice louder input does
    // not change the spectrum's shape, only its level, so the slope is equal.
    float slope_a = s.slopes[0];
    tilt_stage t;
    voxa_tilt_init(&t);
    const auto y = sine(512, 1000.0, 16000.0, 6000.0);
    voxa_tilt_push(&t, y.data());
    EXPECT_NEAR(t.slopes[0], slope_a, 1e-3f);
    EXPECT_LT(slope_a, 0.0f);  // a low tone: the spectrum falls with frequency
    // After 16 loud half-blocks the initial 32768 values are gone.
    for (int i = 0; i < 16; ++i) voxa_tilt_push(&s, x.data());
    for (float p : s.peaks) EXPECT_LT(p, 3001.0f);
}

TEST(FluxStage, SilenceGivesZeroAndScalingChangesNothing) {
    flux_stage a, b;
    voxa_flux_init(&a);
    voxa_flux_init(&b);
    const std::vector<float> zeros(1024, 0.0f);
    for (int i = 0; i < 32; ++i) voxa_flux_push(&a, zeros.data());
    EXPECT_EQ(voxa_flux_feature(&a), 0.0f);

    // a starts afresh so that nothing of the silence remains in it, while b has seen no input yet.
    // The forty pushes are more than the 32 fluxes compared below.
    voxa_flux_init(&a);
    auto x = white_noise(1024 * 40, 500.0f, 21);
    auto y = x;
    for (auto& v : y) v *= 8.0f;  // a power of two: every block's x / peak is identical
    for (int i = 0; i < 40; ++i) {
        voxa_flux_push(&a, x.data() + 1024 * i);
        voxa_flux_push(&b, y.data() + 1024 * i);
    }
    EXPECT_EQ(std::memcmp(a.fluxes, b.fluxes, sizeof a.fluxes), 0);
    // y is now 2.96 times x. This factor is no power of two and brings in rounding, so the fluxes
    // are compared within a tolerance and not bit for bit.
    for (auto& v : y) v *= 0.37f;
    flux_stage c;
    voxa_flux_init(&c);
    for (int i = 0; i < 40; ++i) voxa_flux_push(&c, y.data() + 1024 * i);
    for (int i = 0; i < 32; ++i) EXPECT_NEAR(c.fluxes[i], a.fluxes[i], 1e-5f * a.fluxes[i] + 1e-7f);
    EXPECT_NEAR(voxa_flux_feature(&c), voxa_flux_feature(&a), 1e-5f);
}

TEST(FluxStage, FirstBlockIsMeasuredAgainstSilence) {
    flux_stage s;
    voxa_flux_init(&s);
    const auto x = white_noise(1024, 1000.0f, 4);
    voxa_flux_push(&s, x.data());
    // E holds only this block; d covers bins 7..499: flux = share of energy in band * 1024.
    EXPECT_GT(s.fluxes[0], 900.0f);
    EXPECT_LT(s.fluxes[0], 1024.0f);
    EXPECT_EQ(s.flux_index, 1);
}

// ---- envelope stages ----------------------------------------------------

TEST(EnvelopeStages, DigitalSilenceGivesZeros) {
    energy_periodicity_stage e;
    energy_dip_stage d;
    variance_periodicity_stage v;
    voxa_energy_periodicity_init(&e);
    voxa_energy_dip_init(&d);
    voxa_variance_periodicity_init(&v);
    const std::vector<float> zeros(256, 0.0f);
    // 128 pushes give each ring position its own zero. A division by the zero mean would give NaN,
    // which equals nothing and would fail the checks below.
    for (int i = 0; i < 128; ++i) {
        voxa_energy_periodicity_push(&e, zeros.data());
        voxa_energy_dip_push(&d, zeros.data());
        voxa_variance_periodicity_push(&v, zeros.data());
    }
    EXPECT_EQ(voxa_energy_periodicity_feature(&e), 0.0f);
    EXPECT_EQ(voxa_energy_dip_feature(&d), 0.0f);
    EXPECT_EQ(voxa_variance_periodicity_feature(&v), 0.0f);
}

TEST(EnergyPeriodicity, StationaryEnergiesGiveZero) {
    energy_periodicity_stage e;
    voxa_energy_periodicity_init(&e);
    for (int i = 0; i < 128; ++i) {
        e.ring[i] = 250.0f;
        e.history[i] = 250.0f;
    }
    EXPECT_EQ(voxa_energy_periodicity_feature(&e), 0.0f);
}

TEST(EnergyPeriodicity, HistoryTakesTheOldestRingValues) {
    energy_periodicity_stage e;
    voxa_energy_periodicity_init(&e);
    for (int i = 0; i < 128; ++i) e.history[i] = 1000.0f + i;
    for (int i = 0; i < 128; ++i) e.ring[i] = static_cast<float>(i);
    e.index = 100;  // oldest value at position 100
    // Only the side effect is checked: the call shifts history by 32 places, so history[0] becomes
    // 1032, and appends ring positions 100 ... 127 and 0 ... 3. Asking for the feature therefore
    // changes the state, and a second call would shift again.
    voxa_energy_periodicity_feature(&e);
    for (int j = 0; j < 96; ++j) EXPECT_EQ(e.history[j], 1000.0f + j + 32);
    for (int j = 0; j < 32; ++j) EXPECT_EQ(e.history[96 + j], static_cast<float>((100 + j) % 128));
}

TEST(EnergyPeriodicity, PeriodicEnvelopeScoresHighAndStaysInRange) {
    energy_periodicity_stage e;
    voxa_energy_periodicity_init(&e);
    // A burst every 64 quarter-blocks (1.024 s) over 4 s.
    for (int i = 0; i < 128; ++i) e.history[i] = (i % 64) < 8 ? 5000.0f : 10.0f;
    // 128 is two periods of 64, so history and ring join without a break and hold four bursts
    // together.
    for (int i = 0; i < 128; ++i) e.ring[i] = (i % 64) < 8 ? 5000.0f : 10.0f;
    const float periodic = voxa_energy_periodicity_feature(&e);
    EXPECT_GT(periodic, 0.5f);
    EXPECT_LE(periodic, 1.0f + 1e-5f);
    std::mt19937 gen(8);
    std::uniform_real_distribution<float> dist(0.0f, 1e6f);
    for (int round = 0; round < 20; ++round) {
        for (auto& v : e.ring) v = dist(gen);
        const float f = voxa_energy_periodicity_feature(&e);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f + 1e-5f);
    }
}

struct DipCase {
    const char* name;
    std::vector<float> ring;
    float expect;
};

// Positions below split get first, the others second. A split of 64 with 100 and 1 gives a mean of
// 50.5 and a limit of about 12.6, so the step down after position 63 is the one dip.
std::vector<float> dip_ring(float first, float second, int split) {
    std::vector<float> r(128);
    for (int i = 0; i < 128; ++i) r[i] = i < split ? first : second;
    return r;
}

class EnergyDips : public ::testing::TestWithParam<DipCase> {};

TEST_P(EnergyDips, CountsDropsBelowAQuarterOfTheMean) {
    const auto& c = GetParam();
    for (int index : {0, 17, 64, 127}) {  // the ring index plays no part
        // No init call is made: ring and index are the only fields set, so if the feature comes to
        // read another field, this test has to set it too.
        energy_dip_stage d;
        std::copy(c.ring.begin(), c.ring.end(), d.ring);
        d.index = index;
        EXPECT_EQ(voxa_energy_dip_feature(&d), c.expect) << index;
    }
}

// The mean is 3.5 and its quarter 0.875, so each step from 7 to 0 counts: 64 of them, the last
// from position 126 to 127.
std::vector<float> alternating() {
    std::vector<float> r(128);
    for (int i = 0; i < 128; ++i) r[i] = i % 2 ? 0.0f : 7.0f;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, EnergyDips,
    ::testing::Values(DipCase{"HalfLoudHalfQuiet", dip_ring(100.0f, 1.0f, 64), 1.0f},
                      DipCase{"RiseIsNoDip", dip_ring(1.0f, 100.0f, 64), 0.0f},
                      // the drop would sit between positions 127 and 0: never examined
                      DipCase{"WrapIsNotExamined", dip_ring(1.0f, 100.0f, 1), 0.0f},
                      DipCase{"Alternating", alternating(), 64.0f},
                      DipCase{"Flat", std::vector<float>(128, 3.0f), 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VariancePeriodicity, ZeroMeanLeavesTheHistoriesAlone) {
    variance_periodicity_stage v;
    voxa_variance_periodicity_init(&v);
    for (int i = 0; i < 128; ++i) {
        v.previous[i] = 1.0f + i;
        v.before[i] = 2.0f + i;
    }
    EXPECT_EQ(voxa_variance_periodicity_feature(&v), 0.0f);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(v.previous[i], 1.0f + i);
        EXPECT_EQ(v.before[i], 2.0f + i);
    }
}

TEST(VariancePeriodicity, SmoothsOverThreeComputationsWithinRange) {
    variance_periodicity_stage v;
    voxa_variance_periodicity_init(&v);
    std::mt19937 gen(12);
    std::uniform_real_distribution<float> dist(0.0f, 1e5f);
    for (int round = 0; round < 10; ++round) {
        for (auto& x : v.ring) x = dist(gen);
        float raw_prev[128];
        // The copy must be taken before the call, which moves previous into before.
        std::copy(v.previous, v.previous + 128, raw_prev);
        const float f = voxa_variance_periodicity_feature(&v);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f + 1e-5f);
        for (int k = 0; k < 128; ++k) ASSERT_EQ(v.before[k], raw_prev[k]);
    }
    // A variance envelope repeating every 20 quarter-blocks (0.32 s).
    for (int i = 0; i < 128; ++i) v.ring[i] = (i % 20) < 5 ? 1e6f : 1e3f;
    // The feature draws on the current computation and the two before it, so it takes three calls
    // until nothing of the random rings is left in the result.
    for (int round = 0; round < 3; ++round) voxa_variance_periodicity_feature(&v);
    EXPECT_GT(voxa_variance_periodicity_feature(&v), 0.5f);
}

// ---- zero-crossing stages -----------------------------------------------

TEST(ZeroCrossings, CountsSignChangesAcrossQuarterBlocks) {
    zcr_skew_stage s;
    voxa_zcr_skew_init(&s);
    std::vector<float> q(256, 0.0f);
    // Positive to -1 at the start is one change, -1 to the zero at position 1 the second. Zero
    // counts as positive, so the 2 at position 3 adds none.
    q[0] = -1.0f;
    q[3] = 2.0f;
    voxa_zcr_skew_push(&s, q.data());
    EXPECT_EQ(s.counts[0], 2.0f);  // the initial state counts as positive
    std::fill(q.begin(), q.end(), 0.0f);
    // The change sits on the last sample, so the next quarter-block has to start from the negative
    // state carried over.
    q[255] = -3.0f;
    voxa_zcr_skew_push(&s, q.data());
    EXPECT_EQ(s.counts[1], 1.0f);
    std::fill(q.begin(), q.end(), -1.0f);  // starts negative after a negative end
    voxa_zcr_skew_push(&s, q.data());
    EXPECT_EQ(s.counts[2], 0.0f);
    // Starts at -1 after a negative end, so only the 255 changes inside the block count.
    for (int i = 0; i < 256; ++i) q[i] = i % 2 ? 1.0f : -1.0f;
    voxa_zcr_skew_push(&s, q.data());
    EXPECT_EQ(s.counts[3], 255.0f);
    EXPECT_EQ(s.index, 4);

    zcr_median_stage m;
    voxa_zcr_median_init(&m);
    voxa_zcr_median_push(&m, q.data());
    // The same block in a fresh stage has one change more, because the initial state is positive.
    // It ends on 1.0, hence sign_state 0.
    EXPECT_EQ(m.counts[0], 256.0f);
    EXPECT_EQ(m.sign_state, 0);
}

struct ZcrCase {
    const char* name;
    std::vector<float> counts;
    float median_ratio, skewness;
};

std::vector<float> counts_of(float value, float odd_one) {
    std::vector<float> c(128, value);
    c[37] = odd_one;
    return c;
}

std::vector<float> zero_one() {
    std::vector<float> c(128);
    for (int i = 0; i < 128; ++i) c[i] = static_cast<float>(i % 2);
    return c;
}

class ZcrFeatures : public ::testing::TestWithParam<ZcrCase> {};

TEST_P(ZcrFeatures, MedianRatioAndSkewness) {
    const auto& c = GetParam();
    zcr_median_stage m;
    zcr_skew_stage s;
    voxa_zcr_median_init(&m);
    voxa_zcr_skew_init(&s);
    std::copy(c.counts.begin(), c.counts.end(), m.counts);
    std::copy(c.counts.begin(), c.counts.end(), s.counts);
    // Median over mean: one 100 among 127 tens gives a mean of 1370 / 128 = 10.703125 and a median
    // of 10. For equal numbers of 0 and 1 the expected 1.0 needs the average of the two middle
    // values, 0.5, as the median.
    EXPECT_NEAR(voxa_zcr_median_feature(&m), c.median_ratio, 1e-5f);
    // A single value apart from 127 equal ones gives 126 / sqrt(127) = 11.1807 whatever its
    // distance; only the sign follows its side. Equal counts have no spread and must give 0 rather
    // than 0 / 0.
    EXPECT_NEAR(voxa_zcr_skew_feature(&s), c.skewness, 1e-4f);
    for (int i = 1; i < 128; ++i) ASSERT_GE(m.sorted[i - 1], m.sorted[i]);  // descending
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ZcrFeatures,
    ::testing::Values(ZcrCase{"Silence", std::vector<float>(128, 0.0f), 0.0f, 0.0f},
                      ZcrCase{"Equal", std::vector<float>(128, 12.0f), 1.0f, 0.0f},
                      ZcrCase{"OneOutlier", counts_of(10.0f, 100.0f), 10.0f / 10.703125f, 11.1807f},
                      ZcrCase{"NegativeSkew", counts_of(10.0f, 0.0f), 1.0f / (1270.0f / 1280.0f), -11.1807f},
                      ZcrCase{"AlternatingZeroOne", zero_one(), 1.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- classifier -------------------------------------------------------------

TEST(Classifier, AllZeroFeaturesScoreMinus087853) {
    const float zeros[7] = {0, 0, 0, 0, 0, 0, 0};
    EXPECT_NEAR(voxa_classifier_score(zeros), -0.87853f, 1e-5f);
    stump_classifier c;
    voxa_classifier_init(&c);
    EXPECT_EQ(voxa_classify(&c, zeros), 0);
}

TEST(Classifier, WeightsSumTo497314) {
    double total = 0.0;
    double by_feature[7] = {};
    for (const auto& row : voxa_stump_table) {
        total += row.weight;
        by_feature[row.feature] += row.weight;
    }
    EXPECT_NEAR(total, 4.97314, 1e-5);
    EXPECT_NEAR(by_feature[VOXA_F_LOG_FLUX], 1.974671, 1e-5);
    EXPECT_NEAR(by_feature[VOXA_F_ZCR_MEDIAN_RATIO], 0.73952, 1e-5);
    EXPECT_NEAR(by_feature[VOXA_F_VARIANCE_PERIODICITY], 0.701757, 1e-5);
    EXPECT_NEAR(by_feature[VOXA_F_ENERGY_DIP_COUNT], 0.185467, 1e-5);
    // The most speech-like vector reaches the full sum.
    const float speech[7] = {10.0f, 0.0f, 64.0f, 5.0f, 0.1f, 0.0f, 0.0f};
    // Here every stump adds its weight and with the next vector every one subtracts it, which
    // shows both ends of the score range.
    EXPECT_NEAR(voxa_classifier_score(speech), 4.97314f, 1e-5f);
    const float other[7] = {0.0f, -20.0f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f};
    EXPECT_NEAR(voxa_classifier_score(other), -4.97314f, 1e-5f);
}

TEST(Classifier, AFeatureAtItsThresholdVotesAbove) {
    float f[7] = {0, 0, 0, 0, 0, 0, 0};
    const float base = voxa_classifier_score(f);
    f[VOXA_F_ZCR_SKEWNESS] = 1.44407f;  // the only stump on this feature
    // A stump adds its weight on one side of the threshold and subtracts it on the other, so
    // crossing it moves the score by twice the weight, 1.531394.
    EXPECT_NEAR(voxa_classifier_score(f) - base, 2.0f * 0.765697f, 1e-5f);
    f[VOXA_F_ZCR_SKEWNESS] = std::nextafter(1.44407f, 0.0f);
    EXPECT_EQ(voxa_classifier_score(f), base);
    // Ordered comparisons with NaN are false, so this pins down how the threshold test is written:
    // turning a less-than test into greater-or-equal with swapped branches would flip the vote.
    f[VOXA_F_ZCR_SKEWNESS] = std::nanf("");  // NaN votes as above
    EXPECT_NEAR(voxa_classifier_score(f) - base, 2.0f * 0.765697f, 1e-5f);
}

struct RingCase {
    const char* name;
    bool speech_vector;   // the new score: the all-speech vector (4.97314) or all zeros (-0.87853)
    float older[3];       // the three older scores in the ring
    bool cancel;          // older[0] replaced by minus the new score: the sum is exactly 0
    int decision;
};

class ScoreRing : public ::testing::TestWithParam<RingCase> {};

TEST_P(ScoreRing, DecidesOnTheSumOfTheLastFourScores) {
    const auto& c = GetParam();
    const float all_speech[7] = {10.0f, 0.0f, 64.0f, 5.0f, 0.1f, 0.0f, 0.0f};
    const float zeros[7] = {0, 0, 0, 0, 0, 0, 0};
    const float* f = c.speech_vector ? all_speech : zeros;
    stump_classifier s;
    voxa_classifier_init(&s);
    // After init the next score goes to slot 0, so the three older ones fill slots 1 to 3, and
    // index stands at 1 afterwards.
    std::copy(c.older, c.older + 3, s.score_ring + 1);
    // Negates the library's own score, because the printed 0.87853 is rounded and would not cancel
    // it exactly. The expected decision shows that a sum of exactly 0 gives 1.
    if (c.cancel) s.score_ring[1] = -voxa_classifier_score(f);
    EXPECT_EQ(voxa_classify(&s, f), c.decision);
    EXPECT_EQ(s.index, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ScoreRing,
    ::testing::Values(RingCase{"OneStrongSpeechScore", true, {-1.0f, -1.0f, -1.0f}, false, 1},
                      RingCase{"SumExactlyZero", false, {0.0f, 0.0f, 0.0f}, true, 1},
                      RingCase{"JustBelowZero", false, {0.8785f, 0.0f, 0.0f}, false, 0},
                      RingCase{"OutweighedSpeech", true, {-2.0f, -2.0f, -2.0f}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Classifier, FirstDecisionsRestOnTheScoresSoFar) {
    stump_classifier s;
    voxa_classifier_init(&s);
    const float all_speech[7] = {10.0f, 0.0f, 64.0f, 5.0f, 0.1f, 0.0f, 0.0f};
    const float zeros[7] = {0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(voxa_classify(&s, all_speech), 1);
    // After a change to other content the decision holds while old scores remain.
    EXPECT_EQ(voxa_classify(&s, zeros), 1);
    EXPECT_EQ(voxa_classify(&s, zeros), 1);
    EXPECT_EQ(voxa_classify(&s, zeros), 1);  // 4.97 - 3 x 0.88
    // The fifth score overwrites slot 0, which leaves four times -0.87853, a sum of about -3.51.
    EXPECT_EQ(voxa_classify(&s, zeros), 0);  // the speech score has left the ring
}

} // namespace
