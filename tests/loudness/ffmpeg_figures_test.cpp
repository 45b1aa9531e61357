// FFmpeg measures without its true-peak meter: the figures that stay FFmpeg's
// (integrated loudness, loudness range, short-term series) are exactly those it
// gives with the meter on, for every kind of clip the analysis hands it.
#include "loudness/child_process.h"
#include "loudness/ebur128_output.h"
#include "loudness/ffmpeg_command.h"

#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace mql {
namespace {

// Runs FFmpeg on a set of generated clips twice, once with the command the analysis builds and
// once with the true-peak meter switched on in a copy of it. Output is fed to the parser as it
// arrives, and finish() must come before the summary is checked and the readings are taken. The
// two sets of readings are then compared for exact equality.
Ebur128Readings run_ffmpeg(const std::vector<std::string>& args) {
    Ebur128OutputParser parser;
    run_child(args, nullptr, [&](const char* d, std::size_t n) { parser.feed(d, n); });
    parser.finish();
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(parser.has_summary());
    return parser.readings();
}

void expect_same_figures(const Ebur128Readings& a, const Ebur128Readings& b) {
    // NaN is unequal to itself, so two missing figures need their own test. Otherwise the
    // comparison is exact, with no tolerance.
    const auto same = [](double x, double y) { return (std::isnan(x) && std::isnan(y)) || x == y; };
    EXPECT_TRUE(same(a.lufs, b.lufs)) << a.lufs << " " << b.lufs;
    EXPECT_TRUE(same(a.lra, b.lra)) << a.lra << " " << b.lra;
    EXPECT_EQ(a.st_data, b.st_data);
}

TEST(FfmpegWithoutPeak, LoudnessFiguresUnchanged) {
    test::TempDir dir;
    // A little over three seconds, so the three-second short-term window can fill once.
    const std::size_t n = 3 * 48000 + 123;
    const auto tone = [&](double f, double a) { return test::sine(n, f, a); };
    auto speechy = test::noise(n, 0.5, 9);
    // Every third stretch of 0.2 s is lowered by about 26 dB, samples 19200 to 28799 first, so the
    // level varies as it would between phrases.
    for (std::size_t k = 0; k < n; ++k)
        if ((k / 9600) % 3 == 2) speechy[k] *= 0.05f;
    test::write_wav(dir.path("mono.wav"), speechy, 1);
    test::write_wav(dir.path("stereo.wav"), test::interleave({speechy, tone(997.0, 0.3)}), 2);
    test::write_wav(dir.path("surround.wav"),
                    test::interleave({speechy, tone(440.0, 0.2), tone(1000.0, 0.25), tone(60.0, 0.5), test::noise(n, 0.1, 3),
                                      test::noise(n, 0.1, 4)}),
                    6);
    test::write_wav(dir.path("silent.wav"), std::vector<float>(n, 0.0f), 1);
    test::write_wav(dir.path("cut.wav"), speechy, 1);
    // The header was written for the full length, so the data now ends before the header says it
    // does.
    std::filesystem::resize_file(dir.path("cut.wav"), std::filesystem::file_size(dir.path("cut.wav")) - 100001);
    for (const char* role : {"L", "R", "C", "LFE", "Ls", "Rs"})
        test::write_wav(dir.path(std::string("Print.") + role + ".wav"), std::string(role) == "C" ? speechy : tone(300.0, 0.2), 1);
    test::write_wav(dir.path("Amb.L.wav"), speechy, 1);
    test::write_wav(dir.path("Amb.Lts.wav"), tone(500.0, 0.4), 1); // no layout: merged

    const std::vector<std::vector<std::string>> clips = {
        {dir.path("mono.wav")},
        {dir.path("stereo.wav")},
        {dir.path("surround.wav")},
        {dir.path("silent.wav")},
        {dir.path("cut.wav")},
        {dir.path("Print.C.wav"), dir.path("Print.L.wav"), dir.path("Print.LFE.wav"), dir.path("Print.Ls.wav"),
         dir.path("Print.R.wav"), dir.path("Print.Rs.wav")},
        {dir.path("Amb.L.wav"), dir.path("Amb.Lts.wav")},
    };
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip.front());
        const auto args = ffmpeg_arguments(default_ffmpeg_executable(), clip);
        // A copy, so the two commands differ in the meter option and nothing else.
        auto with_peak = args;
        int replaced = 0;
        for (auto& a : with_peak) {
            EXPECT_EQ(a.find("peak=true"), std::string::npos) << a;
            const auto at = a.find("ebur128=peak=none");
            if (at == std::string::npos) continue;
            // 17 is the length of "ebur128=peak=none"; the rest of the filter text stays as it
            // was.
            a.replace(at, 17, "ebur128=peak=true");
            ++replaced;
        }
        // With no replacement the same command would run twice and the comparison would prove
        // nothing.
        ASSERT_EQ(replaced, 1);
        const Ebur128Readings now = run_ffmpeg(args);
        EXPECT_TRUE(std::isnan(now.true_peak)); // no peak meter asked for
        expect_same_figures(now, run_ffmpeg(with_peak));
        // Guards against a match between two empty series.
        EXPECT_FALSE(now.st_data.empty());
    }
}

} // namespace
} // namespace mql
