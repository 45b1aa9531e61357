// True peak of generated signals whose exact true peak is known, measured end to
// end through the analysis (files written, decoded, oversampled). The allowed
// error is the broadcast conformance tolerance: +0.2 / -0.4 dB.
#include "loudness/clip_analysis.h"
#include "loudness/true_peak.h"

#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace mql {
namespace {

constexpr double PI = 3.14159265358979323846;

// db(0.5) is about -6.02. Zero would give minus infinity, so the silent case states NaN and does
// not call this.
double db(double linear) { return 20.0 * std::log10(linear); }

struct TpCase {
    const char* what;
    int rate;
    int channels;              // interleaved channels of the one file
    int subtype;               // libsndfile subtype
    // Must return frames * channels samples, because write_wav divides the size by the channel
    // count to get the frames to write. The stereo tone cases therefore interleave one tone with
    // itself.
    std::function<std::vector<float>(std::size_t frames, int rate)> signal; // interleaved
    double exact;              // dBTP; NaN: no peak at all
};

// Takes degrees and hands radians to sine(). The phase decides where the samples fall on the wave:
// at fs/4 and 45 degrees they sit at 45, 135, 225 and 315 degrees, so an amplitude of 0.5 gives
// samples of only 0.354, 3 dB below the true peak.
std::vector<float> tone(std::size_t n, int rate, double freq, double amplitude, double phase_deg) {
    return test::sine(n, freq, amplitude, rate, phase_deg * PI / 180.0);
}

// Channel `loud` carries `peak`, the others quieter tones of their own.
std::vector<float> surround_with_peak_in(std::size_t n, int rate, int loud, const std::vector<float>& peak) {
    std::vector<std::vector<float>> ch;
    // The other five channels peak at 0.2, about -14 dBTP. A measurement that missed a 0.7 peak
    // (-3.1 dBTP) in one channel would fall far outside the tolerance.
    for (int c = 0; c < 6; ++c) ch.push_back(c == loud ? peak : tone(n, rate, 997.0 + 211.0 * c, 0.2, 10.0 * c));
    return test::interleave(ch);
}

TEST(TruePeak, GeneratedSignalsWithinTheConformanceTolerance) {
    // About 1.4125. At fs/4 and 45 degrees the samples are 1.4125 * 0.7071 = 0.9988, so an integer
    // file can hold them although the wave between them reaches +3 dBTP.
    const double a3 = std::pow(10.0, 3.0 / 20.0); // +3 dBTP
    // At fs/4, 4x oversampling sees the wave every 22.5 degrees, so the worst miss is 11.25
    // degrees or 0.17 dB, inside the 0.4 dB allowed. With 2x the step is 45 degrees and the worst
    // miss is 22.5 degrees, or 0.69 dB.
    const std::vector<TpCase> cases = {
        // fs/4, fs/6 and fs/8 at -6 dBTP with the peaks between samples.
        {"fs/4, 0.5, 45 degrees", 48000, 1, SF_FORMAT_PCM_24, [](auto n, int r) { return tone(n, r, r / 4.0, 0.5, 45); }, db(0.5)},
        {"fs/4, 0.5, 0 degrees (peaks on samples)", 48000, 1, SF_FORMAT_PCM_24, [](auto n, int r) { return tone(n, r, r / 4.0, 0.5, 0); }, db(0.5)},
        {"fs/6, 0.5, 60 degrees", 48000, 2, SF_FORMAT_PCM_24,
         [](auto n, int r) { auto s = tone(n, r, r / 6.0, 0.5, 60); return test::interleave({s, s}); }, db(0.5)},
        {"fs/8, 0.5, 67.5 degrees", 48000, 2, SF_FORMAT_PCM_24,
         [](auto n, int r) { auto s = tone(n, r, r / 8.0, 0.5, 67.5); return test::interleave({s, s}); }, db(0.5)},
        {"fs/4 at +3 dBTP, samples below full scale", 48000, 2, SF_FORMAT_PCM_24,
         [a3](auto n, int r) { auto s = tone(n, r, r / 4.0, a3, 45); return test::interleave({s, s}); }, 3.0},
        {"full-scale sine on the samples", 48000, 1, SF_FORMAT_FLOAT, [](auto n, int r) { return tone(n, r, r / 4.0, 1.0, 90); }, 0.0},
        {"997 Hz at -1 dBFS", 48000, 1, SF_FORMAT_FLOAT,
         [](auto n, int r) { return tone(n, r, 997.0, std::pow(10.0, -1.0 / 20.0), 0); }, -1.0},
        {"silence", 48000, 2, SF_FORMAT_PCM_24, [](auto n, int) { return std::vector<float>(2 * n, 0.0f); }, std::nan("")},
        {"DC at half scale", 48000, 1, SF_FORMAT_PCM_24, [](auto n, int) { return std::vector<float>(n, 0.5f); }, db(0.5)},
        {"44.1 kHz, fs/4, 45 degrees", 44100, 1, SF_FORMAT_PCM_16, [](auto n, int r) { return tone(n, r, r / 4.0, 0.5, 45); }, db(0.5)},
        {"96 kHz, 20 kHz at 30 degrees", 96000, 1, SF_FORMAT_PCM_24, [](auto n, int r) { return tone(n, r, 20000.0, 0.5, 30); }, db(0.5)},
        // 88.2 and 96 kHz at fs/4 (a 24 kHz sine at 96 kHz): at 22.5 degrees
        // 2x oversampling read 0.69 dB low.
        {"96 kHz, fs/4, 0 degrees", 96000, 1, SF_FORMAT_PCM_24, [](auto n, int r) { return tone(n, r, r / 4.0, 0.5, 0); }, db(0.5)},
        {"96 kHz, fs/4, 22.5 degrees", 96000, 1, SF_FORMAT_PCM_24, [](auto n, int r) { return tone(n, r, r / 4.0, 0.5, 22.5); }, db(0.5)},
        {"96 kHz, fs/4, 45 degrees", 96000, 1, SF_FORMAT_PCM_24, [](auto n, int r) { return tone(n, r, r / 4.0, 0.5, 45); }, db(0.5)},
        {"88.2 kHz, fs/4, 22.5 degrees", 88200, 1, SF_FORMAT_PCM_24, [](auto n, int r) { return tone(n, r, r / 4.0, 0.5, 22.5); }, db(0.5)},
        {"88.2 kHz, fs/6, 10 degrees", 88200, 2, SF_FORMAT_PCM_24,
         [](auto n, int r) { auto s = tone(n, r, r / 6.0, 0.5, 10); return test::interleave({s, s}); }, db(0.5)},
        {"192 kHz, 1 kHz", 192000, 1, SF_FORMAT_PCM_24, [](auto n, int r) { return tone(n, r, 1000.0, 0.5, 0); }, db(0.5)},
        {"192 kHz, 20 kHz at 10 degrees", 192000, 1, SF_FORMAT_PCM_24, [](auto n, int r) { return tone(n, r, 20000.0, 0.5, 10); }, db(0.5)},
        {"5.1, peak in the fourth channel only", 48000, 6, SF_FORMAT_PCM_24,
         [](auto n, int r) { return surround_with_peak_in(n, r, 3, tone(n, r, r / 6.0, 0.7, 60)); }, db(0.7)},
    };
    test::TempDir dir;
    AnalysisOptions opts;
    opts.run_voxa = false;
    opts.run_leqm = false;
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.path("tp" + std::to_string(i++) + ".wav");
        const std::size_t frames = static_cast<std::size_t>(c.rate); // one second
        test::write_wav(path, c.signal(frames, c.rate), c.channels, c.rate, c.subtype);
        const LoudnessResult r = _analyse("tp", "", {path}, 0, opts, AnalysisContext{});
        ASSERT_FALSE(r.is_error()) << *r.error;
        // Silence has no level to report, so NaN is expected with a time of 0. The range checks
        // below would fail on it, since ordered comparisons with NaN are false.
        if (std::isnan(c.exact)) {
            EXPECT_TRUE(std::isnan(r.true_peak)) << r.true_peak;
            EXPECT_EQ(r.peak_time, 0.0);
            continue;
        }
        // For db(0.5) the two limits accept -6.42 to -5.82 dBTP.
        EXPECT_LE(r.true_peak, c.exact + 0.2);
        EXPECT_GE(r.true_peak, c.exact - 0.4);
        EXPECT_GE(r.peak_time, 0.0);
        EXPECT_LE(r.peak_time, r.duration);
    }
}

// A peak in one file of a per-channel set counts, wherever its file sorts, and
// its position is where that file peaks.
TEST(TruePeak, PerChannelSetAndPeakPosition) {
    test::TempDir dir;
    const std::size_t n = 48000;
    auto burst = tone(n, 48000, 12000.0, 0.05, 45);
    // Same frequency and phase as the quiet tone it replaces: 0.25 cycles per sample is 12 kHz at
    // 48 kHz. The samples reach only 0.6 * 0.7071 = 0.424, so a reading taken from samples alone
    // would be 3 dB low and fail.
    for (std::size_t k = 30000; k < 30400; ++k) burst[k] = static_cast<float>(0.6 * std::sin(2 * PI * 0.25 * static_cast<double>(k) + PI / 4));
    test::write_wav(dir.path("Fx.L.wav"), tone(n, 48000, 440.0, 0.3, 0), 1);
    test::write_wav(dir.path("Fx.R.wav"), burst, 1);
    AnalysisOptions opts;
    opts.run_voxa = false;
    // R is passed ahead of L, and L's peak of 0.3 is above the quiet part of R. Level and time
    // both have to come from the burst, which spans 0.625 s to 0.633 s.
    const LoudnessResult r = _analyse("Fx", "", {dir.path("Fx.R.wav"), dir.path("Fx.L.wav")}, 0, opts, AnalysisContext{});
    ASSERT_FALSE(r.is_error());
    EXPECT_NEAR(r.true_peak, db(0.6), 0.2);
    EXPECT_GE(r.peak_time, 30000.0 / 48000.0);
    EXPECT_LE(r.peak_time, 30400.0 / 48000.0);
}

// Block boundaries and the way samples arrive make no difference.
TEST(TruePeak, BlockSizesAndStridesAgree) {
    const std::size_t n = 10007;
    auto a = test::noise(n, 0.7, 5);
    a[5003] = 0.95f;
    a[5004] = -0.95f; // a large overshoot around these two
    TruePeakMeter whole(1, 48000);
    whole.push(0, a.data(), n);
    whole.finish();
    // Only channel 1 gets samples. The channel left without any must not change the peak or its
    // position.
    TruePeakMeter pieces(2, 48000);
    const auto both = test::interleave({std::vector<float>(n, 0.0f), a});
    for (std::size_t at = 0; at < n;) {
        // The lengths run 1, 2, 4 and so on up to 512, then drop to 47 at position 1023, so the
        // boundaries fall at many offsets. The +1 keeps a piece from being empty, which would
        // stall the loop.
        const std::size_t len = std::min<std::size_t>(n - at, 1 + at % 977);
        // Frame `at` of channel 1 lies at index 2 * at + 1, and stride 2 steps over channel 0.
        pieces.push(1, both.data() + 2 * at + 1, len, 2);
        at += len;
    }
    pieces.finish();
    // Exact equality, not a tolerance: splitting the input must not alter the arithmetic.
    EXPECT_EQ(whole.peak(), pieces.peak());
    EXPECT_EQ(whole.peak_position(), pieces.peak_position());
    // The meter gives linear amplitude and a position in samples, whereas the analysis results
    // above are in dB and seconds.
    EXPECT_GT(whole.peak(), 0.95);
    EXPECT_GT(whole.peak_position(), 5003.0); // the overshoot around the two
    EXPECT_LT(whole.peak_position(), 5005.0);
}

TEST(TruePeak, OversamplingFactors) {
    // The factor falls as the rate rises, and 1 means the samples are taken as they are. The 96
    // and 88.2 kHz cases at fs/4 depend on 4x still applying there.
    const std::vector<std::pair<int, int>> rates = {{8000, 8},  {32000, 6},  {44100, 4},  {48000, 4},  {88200, 4},
                                                    {96000, 4}, {176400, 2}, {192000, 2}, {384000, 1}, {768000, 1}};
    for (const auto& [rate, factor] : rates) EXPECT_EQ(true_peak_factor(rate), factor) << rate;
}

} // namespace
} // namespace mql
