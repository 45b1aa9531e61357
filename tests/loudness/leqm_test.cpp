#include "loudness/leqm.h"

#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mql {
namespace {

struct GainCase {
    double freq;
    double db;
};
class MWeighting : public ::testing::TestWithParam<GainCase> {};

TEST_P(MWeighting, CurveIsNotReReferenced) {
    const double g = _m_weighting_gain({GetParam().freq})[0];
    EXPECT_NEAR(20.0 * std::log10(g), GetParam().db, 0.015); // the figures are given to 0.01 dB or 0.1 dB
}
INSTANTIATE_TEST_SUITE_P(Gains, MWeighting,
                         ::testing::Values(GainCase{1000.0, -0.04}, GainCase{2000.0, 5.59}, GainCase{6300.0, 12.18},
                                           GainCase{100.0, -19.9}));

TEST(MWeighting, DcIsRemoved) { EXPECT_LT(_m_weighting_gain({0.0})[0], 1e-9); }

TEST(Leqm, SineAtRmsTenthReads8496) {
    const auto s = test::sine(48000, 1000.0, 0.1 * std::sqrt(2.0));
    EXPECT_NEAR(_measure_leqm(s, 48000), 84.96, 0.005);
}

// A steady sine whose RMS is 0.1 of full scale reads 85 dB SPL plus the
// weighting at its frequency, whatever the sample rate: at these rates a block
// is exactly 0.85 s, so every tone below fits it in whole periods.
struct ToneCase {
    int rate;
    double freq;
    double leqm;
    double tolerance; // the weighting figures are known to 0.01 dB or 0.1 dB
};
class LeqmOfTones : public ::testing::TestWithParam<ToneCase> {};

TEST_P(LeqmOfTones, ReadsTheWeightedLevel) {
    const ToneCase& c = GetParam();
    const auto s = test::sine(2 * leqm_block_length(c.rate), c.freq, 0.1 * std::sqrt(2.0), c.rate);
    EXPECT_NEAR(_measure_leqm(s, c.rate), c.leqm, c.tolerance);
}

std::vector<ToneCase> tone_cases() {
    std::vector<ToneCase> cases;
    for (int rate : {32000, 44100, 48000, 96000})
        for (const ToneCase& t : {ToneCase{0, 100.0, 65.1, 0.05}, ToneCase{0, 1000.0, 84.96, 0.01},
                                  ToneCase{0, 2000.0, 90.59, 0.01}, ToneCase{0, 6300.0, 97.18, 0.01},
                                  ToneCase{0, 10000.0, 93.1, 0.05}})
            cases.push_back({rate, t.freq, t.leqm, t.tolerance});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(RatesAndFrequencies, LeqmOfTones, ::testing::ValuesIn(tone_cases()),
                         [](const ::testing::TestParamInfo<ToneCase>& info) {
                             return std::to_string(info.param.rate) + "Hz_" +
                                    std::to_string(static_cast<int>(info.param.freq)) + "Hz";
                         });

TEST(Leqm, BlockLengthIsTruncated) {
    EXPECT_EQ(leqm_block_length(48000), 40800u);
    EXPECT_EQ(leqm_block_length(44100), 37485u);
    EXPECT_EQ(leqm_block_length(22050), 18742u); // 18742.5
    EXPECT_EQ(leqm_block_length(11025), 9371u);  // 9371.25
}

TEST(Leqm, ShortOrSilentGivesNaN) {
    EXPECT_TRUE(std::isnan(_measure_leqm(test::sine(40799, 1000.0, 0.5), 48000)));
    EXPECT_TRUE(std::isnan(_measure_leqm(std::vector<float>(200000, 0.0f), 48000)));
    EXPECT_TRUE(std::isnan(_measure_leqm(std::vector<float>(), 48000)));
}

TEST(Leqm, SilentBlocksDropOutAndTailIsIgnored) {
    // One loud block, one silent block, then less than a block of something else.
    auto s = test::sine(40800, 1000.0, 0.1 * std::sqrt(2.0));
    s.resize(2 * 40800, 0.0f);
    const auto tail = test::sine(30000, 500.0, 0.9);
    s.insert(s.end(), tail.begin(), tail.end());
    EXPECT_NEAR(_measure_leqm(s, 48000), _measure_leqm(test::sine(40800, 1000.0, 0.1 * std::sqrt(2.0)), 48000), 1e-9);
}

TEST(Leqm, PiecewiseFeedingEqualsWholeSignal) {
    const auto s = test::noise(5 * 40800 + 123, 0.3, 7);
    LeqmMeter m(48000);
    std::size_t pos = 0, step = 1;
    while (pos < s.size()) {
        const std::size_t n = std::min(step, s.size() - pos);
        m.push(s.data() + pos, n);
        pos += n;
        step = step * 3 + 1;
    }
    EXPECT_DOUBLE_EQ(m.result(), _measure_leqm(s, 48000));
}

} // namespace
} // namespace mql
