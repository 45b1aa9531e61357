// Dialogue-gated loudness against a scripted stand-in for the classifier
// library (exact arithmetic), and against the real libvoxa.
#include "loudness/audio_reader.h"
#include "loudness/dialog_gate.h"
#include "loudness/k_weighting.h"

#include "scripted_voxa.h"

#include "testlib/testlib.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace mql {
namespace {

namespace sv = test::scripted_voxa;
using test::reference_gated_lufs;
// Passed as the last argument, it sends the classification to the scripted functions, so the tests
// that use it don't need libvoxa.so.
const VoxaLib* const FAKE = &sv::LIB;

class DialogGateFake : public test::ScriptedVoxaTest {};

// The samples come in by value and are moved on, so a caller passing a named vector keeps its own
// copy for working out the expected level later.
PreloadedChannel ch(const std::string& role, std::vector<float> s, int rate = 48000) { return {role, std::move(s), rate}; }

TEST_F(DialogGateFake, StereoPairUsesOneInstanceOnTheMean) {
    // A block is 19200 samples, 0.4 s at 48 kHz, so this length gives exactly ten blocks with no
    // remainder.
    const std::size_t n = 10 * 19200;
    auto l = test::sine(n, 300.0, 0.2), r = test::sine(n, 300.0, 0.4);
    const auto g = measure_dialog_gated_lufs({}, std::nullopt, std::vector{ch("L", l), ch("R", r)}, FAKE);
    EXPECT_EQ(instances(), 1);
    {
        std::lock_guard<std::mutex> lock(sv::lock);
        // Both sines have the same frequency, so the peaks of the mean add directly: (0.2 + 0.4) /
        // 2 = 0.3. The lock is held only while the shared record is read.
        EXPECT_NEAR(sv::frame_peaks[first_id_][0], 0.3f, 1e-3); // (L + R) / 2
    }
    EXPECT_EQ(g.info, "VOXA on L, R | 10/10 blocks speech (100%)");
    // Only the speech decision uses the mean. The level sums the power of L and R as separate
    // channels of weight 1, as the reference does here.
    EXPECT_NEAR(g.lufs, reference_gated_lufs({{1.0, l}, {1.0, r}}, std::vector<bool>(10, true)), 1e-9);
}

TEST_F(DialogGateFake, FivePointOneSplitFiles) {
    // Six full blocks and 5000 samples over: the partial seventh is classified and measured too,
    // hence 7/7 below.
    const std::size_t n = 6 * 19200 + 5000;
    const auto l = test::sine(n, 200.0, 0.3), r = test::sine(n, 250.0, 0.3), c = test::sine(n, 400.0, 0.5);
    // Rs runs 100 samples longer than the other channels, so the measurement has to cope with
    // unequal lengths. The extra samples still fall within the seventh block.
    const auto ls = test::noise(n, 0.2, 3), rs = test::noise(n + 100, 0.1, 4);
    // Only the LFE level varies between calls. Everything else is identical, so any difference
    // between two results would come from the LFE.
    auto make = [&](float lfe_amp) {
        return std::vector{ch("C", c), ch("L", l), ch("LFE", test::sine(n, 50.0, lfe_amp)), ch("Ls", ls), ch("R", r),
                           ch("Rs", rs)};
    };
    const auto g = measure_dialog_gated_lufs({}, std::nullopt, make(0.9f), FAKE);
    // With a centre present, C, L and R get an instance each instead of L and R sharing one. The
    // surrounds are not classified, but they do count in the level with weight 1.41.
    EXPECT_EQ(instances(), 3);
    EXPECT_EQ(g.info, "VOXA on C, L, R | 7/7 blocks speech (100%)");
    const double want = reference_gated_lufs({{1.0, c}, {1.0, l}, {1.41, ls}, {1.0, r}, {1.41, rs}}, std::vector<bool>(7, true));
    EXPECT_NEAR(g.lufs, want, 1e-9);
    // The LFE counts nowhere.
    EXPECT_NEAR(measure_dialog_gated_lufs({}, std::nullopt, make(0.0f), FAKE).lufs, want, 1e-12);
}

TEST_F(DialogGateFake, OutcomesWithoutMeasurement) {
    const auto s = test::sine(48000, 300.0, 0.3);
    EXPECT_EQ(measure_dialog_gated_lufs({}, std::nullopt, std::vector{ch("Ls", s), ch("Rs", s), ch("LFE", s)}, FAKE).info,
              "No dialogue channels identified");
    EXPECT_EQ(measure_dialog_gated_lufs({}, std::nullopt, std::vector{ch("L", s, 44100)}, FAKE).info,
              "Sample rate 44100 Hz not supported (need 48 kHz)");
    EXPECT_EQ(measure_dialog_gated_lufs({}, std::nullopt, std::vector<PreloadedChannel>{}, FAKE).info,
              "No audio channels found");
    // An amplitude of 0.01 stays below what the scripted classifier takes for speech, so
    // classification runs but leaves no block to measure.
    EXPECT_EQ(measure_dialog_gated_lufs({}, std::nullopt, std::vector{ch("C", test::sine(48000, 300.0, 0.01))}, FAKE).info,
              "No speech detected in audio");
    // Forces a speech decision on all-zero samples. Without it the call would end at the missing
    // speech and never reach the silent level.
    sv::always_speech = true;
    const auto silent = measure_dialog_gated_lufs({}, std::nullopt, std::vector{ch("C", std::vector<float>(48000))}, FAKE);
    EXPECT_EQ(silent.info, "Silent speech frames");
    EXPECT_TRUE(std::isnan(silent.lufs));
    EXPECT_EQ(instances(), 2); // only the last two calls got as far as classifying
}

TEST_F(DialogGateFake, ShortLastBlockAndLateDecisions) {
    // 19201 samples: two blocks, the second the weighted square of one
    // K-weighted sample. The classifier answers -1 for six frames: the
    // flush still gives one flag per frame.
    sv::delay = 6;
    sv::always_speech = true;
    const auto s = test::noise(19201, 0.5, 11);
    // Role X is classified although it is not a known front channel, while Ls is only weighed.
    // Both carry the same samples, which gives the common factor 1.41 + 1 = 2.41 used below.
    const auto g = measure_dialog_gated_lufs({}, std::nullopt, std::vector{ch("Ls", s), ch("X", s)}, FAKE);
    EXPECT_EQ(g.info, "VOXA on X | 2/2 blocks speech (100%)");
    // The weighting runs over the whole signal, not block by block, so the last sample still
    // carries the filter's response to the 19200 before it.
    const auto kw = _k_weight(std::vector<double>(s.begin(), s.end()));
    double p0 = 0.0;
    for (std::size_t i = 0; i < 19200; ++i) p0 += kw[i] * kw[i];
    p0 = 2.41 * p0 / 19200.0;
    // The second block holds one sample, so its mean square is divided by 1, not by 19200.
    const double p1 = 2.41 * kw[19200] * kw[19200];
    // Blocks count equally whatever their length: the plain mean of p0 and p1 gives the one-sample
    // block as much weight as the full one.
    EXPECT_NEAR(g.lufs, -0.691 + 10.0 * std::log10((p0 + p1) / 2.0), 1e-9);
}

TEST_F(DialogGateFake, SpeechShareRoundsHalfToEven) {
    auto frames_with_speech = [](int speech, int total) {
        std::vector<float> s;
        for (int f = 0; f < total; ++f) {
            // Each pass adds exactly one block, loud enough for speech in the first ones and too
            // quiet in the rest, so the arguments set the share directly.
            const auto part = test::sine(19200, 300.0, f < speech ? 0.5 : 0.01);
            s.insert(s.end(), part.begin(), part.end());
        }
        return s;
    };
    // 1/8 is 12.5 %, an exact tie that goes to the even 12; rounding half up would give 13.
    EXPECT_EQ(measure_dialog_gated_lufs({}, std::nullopt, std::vector{ch("L", frames_with_speech(1, 8))}, FAKE).info,
              "VOXA on L | 1/8 blocks speech (12%)");
    // 20/30 is 66.67 %, no tie, and must round up to 67. Truncation would pass the case above but
    // fail here.
    EXPECT_EQ(measure_dialog_gated_lufs({}, std::nullopt, std::vector{ch("L", frames_with_speech(20, 30))}, FAKE).info,
              "VOXA on L | 20/30 blocks speech (67%)");
}

TEST_F(DialogGateFake, FromFiles) {
    test::TempDir dir;
    const std::size_t n = 3 * 19200;
    std::vector<std::vector<float>> eight;
    for (int c = 0; c < 8; ++c) eight.push_back(test::sine(n, 200.0 + 50 * c, 0.3));
    test::write_wav(dir.path("print.wav"), test::interleave(eight), 8, 48000, SF_FORMAT_FLOAT);
    EXPECT_EQ(measure_dialog_gated_lufs({dir.path("print.wav")}, std::nullopt, std::nullopt, FAKE).info,
              "Unknown channel layout \u2014 specify interleave order");
    // The names appear in the interleave order of the given layout, and the other five channels
    // are left out of the classification.
    EXPECT_EQ(measure_dialog_gated_lufs({dir.path("print.wav")}, std::string("7.1_smpte"), std::nullopt, FAKE).info,
              "VOXA on L, R, C | 3/3 blocks speech (100%)");
    // A mono file without a role counts as L.
    test::write_wav(dir.path("dialog.wav"), eight[0], 1, 48000, SF_FORMAT_FLOAT);
    const auto mono = measure_dialog_gated_lufs({dir.path("dialog.wav")}, std::nullopt, std::nullopt, FAKE);
    EXPECT_EQ(mono.info, "VOXA on L | 3/3 blocks speech (100%)");
    EXPECT_NEAR(mono.lufs, reference_gated_lufs({{1.0, eight[0]}}, std::vector<bool>(3, true)), 1e-9);
    // Per-channel files: first channel each, role from the name.
    test::write_wav(dir.path("m.L.wav"), eight[0], 1, 48000, SF_FORMAT_FLOAT);
    test::write_wav(dir.path("m.R.wav"), eight[1], 1, 48000, SF_FORMAT_FLOAT);
    const auto pair = measure_dialog_gated_lufs({dir.path("m.L.wav"), dir.path("m.R.wav")}, std::nullopt, std::nullopt, FAKE);
    EXPECT_NEAR(pair.lufs, reference_gated_lufs({{1.0, eight[0]}, {1.0, eight[1]}}, std::vector<bool>(3, true)), 1e-9);
    // An unreadable file is reported by an exception, unlike the outcomes that come back as text
    // in info.
    EXPECT_THROW(measure_dialog_gated_lufs({dir.path("none.wav")}, std::nullopt, std::nullopt, FAKE), AudioReadError);
}

TEST_F(DialogGateFake, InitFailure) {
    sv::init_fails = true;
    try {
        measure_dialog_gated_lufs({}, std::nullopt, std::vector{ch("L", test::sine(48000, 300.0, 0.3))}, FAKE);
        // FAIL() returns from the test, so a call that does not throw cannot pass unnoticed.
        FAIL() << "no failure";
    } catch (const VoxaError& e) {
        EXPECT_STREQ(e.what(), "voxa_init failed");
    }
}

TEST(KWeighting, StreamingFilterEqualsFrequencyDomain) {
    std::vector<std::vector<double>> inputs;
    const auto n = test::noise(6000, 0.8, 5);
    inputs.emplace_back(n.begin(), n.end());
    std::vector<double> impulse(3000, 0.0);
    impulse[0] = 1.0;
    inputs.push_back(impulse);
    const auto s = test::sine(2001, 997.0, 0.5);
    inputs.emplace_back(s.begin(), s.end());
    inputs.push_back({0.25});
    for (const auto& x : inputs) {
        const auto freq = _k_weight(x);
        KWeightFilter f;
        double worst = 0.0, scale = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // The filter keeps state between calls, so each sample must go through f exactly once
            // and in order.
            worst = std::max(worst, std::fabs(f(x[i]) - freq[i]));
            scale = std::max(scale, std::fabs(freq[i]));
        }
        // The bound is relative to the largest output, so the same limit suits loud noise and a
        // single sample.
        EXPECT_LE(worst, 1e-12 * scale) << "length " << x.size();
    }
    EXPECT_TRUE(_k_weight({}).empty());
}

TEST(KWeighting, SideBySideFiltersEqualOneAtATimeToTheBit) {
    // Two to four channels take the lanes; lengths cover a lane's worth and odd rests.
    for (std::size_t count = 1; count <= 4; ++count)
        for (std::size_t n : {0, 1, 7, 1000}) {
            // Three samples more than the two pieces read, so the pointers refer to real storage
            // even when n is 0. Different seeds per channel make swapped lanes show up.
            std::vector<std::vector<float>> x;
            for (std::size_t c = 0; c < count; ++c) x.push_back(test::noise(2 * n + 3, 0.3 + 0.1 * c, 11 + c));
            KWeightFilter lanes[4], single[4];
            // Channel 0 starts at 0.5 to prove that square_sums adds to the accumulator instead of
            // overwriting it; with n = 0 it must stay 0.5.
            double lane_acc[4] = {0.5, 0, 0, 0}, single_acc[4] = {0.5, 0, 0, 0};
            const float* ptrs[4];
            for (int piece = 0; piece < 2; ++piece) { // two pieces: the state carries over
                for (std::size_t c = 0; c < count; ++c) ptrs[c] = x[c].data() + piece * n;
                KWeightFilter::square_sums(lanes, ptrs, count, n, lane_acc);
                for (std::size_t c = 0; c < count; ++c)
                    for (std::size_t i = 0; i < n; ++i) {
                        const double y = single[c](x[c][piece * n + i]);
                        // Squares are added one by one in sample order. Floating-point sums depend
                        // on the order, and the comparison below allows no tolerance.
                        single_acc[c] += y * y;
                    }
            }
            for (std::size_t c = 0; c < count; ++c) {
                EXPECT_EQ(lane_acc[c], single_acc[c]) << count << " channels, " << n << " samples, channel " << c;
                // One more sample through each filter compares the state left behind, which equal
                // sums alone would not prove.
                EXPECT_EQ(lanes[c](0.125), single[c](0.125)) << count << " channels, " << n << " samples, channel " << c;
            }
        }
}

// ---- the real library

class LibPath {
public:
    // The override lasts as long as the object. The destructor also runs when FAIL() returns
    // early, so later tests do not inherit the path.
    explicit LibPath(const QString& p) { _set_libvoxa_path_for_testing(p); }
    ~LibPath() { _set_libvoxa_path_for_testing(QString()); }
};

TEST(VoxaLibrary, MissingOrBrokenLibrary) {
    test::TempDir dir;
    {
        const QString missing = QString::fromStdString(dir.path("nowhere/libvoxa.so"));
        LibPath p(missing);
        try {
            _get_lib();
            FAIL() << "loaded a missing library";
        } catch (const LibraryNotFoundError& e) {
            EXPECT_EQ(std::string(e.what()), libvoxa_file_name().toStdString() + " not found at " + missing.toStdString());
        }
    }
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the load is tried.
        std::ofstream(dir.path("libvoxa.so")) << "not a library";
        LibPath p(QString::fromStdString(dir.path("libvoxa.so")));
        try {
            _get_lib();
            FAIL() << "loaded a broken library";
        } catch (const LibraryNotFoundError&) {
            // The file exists, so the failure must not be reported as a missing one. Handlers are
            // tried in order, which is why this type is caught before VoxaError.
            FAIL() << "reported as missing";
        } catch (const VoxaError& e) {
            EXPECT_NE(std::string(e.what()).find("libvoxa.so"), std::string::npos) << e.what();
        }
    }
}

bool real_library_present() { return QFileInfo::exists(_find_libvoxa()); }

TEST(VoxaLibrary, LoadedOnceAcrossThreads) {
    if (!real_library_present()) GTEST_SKIP() << "libvoxa.so is not built";
    std::vector<const VoxaLib*> seen(4, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of a vector sized beforehand, so no lock is needed.
    // The index is captured by value because the loop goes on changing it.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { seen[static_cast<std::size_t>(i)] = &_get_lib(); });
    for (auto& t : threads) t.join();
    for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(VoxaLibrary, PieceSizesDoNotChangeDecisions) {
    if (!real_library_present()) GTEST_SKIP() << "libvoxa.so is not built";
    // 777 samples beyond twenty frames make a partial 21st, which must get a decision as well.
    const auto s = test::noise(20 * 19200 + 777, 0.3, 9);
    VoxaClassifier whole;
    const auto a = whole.classify(s);
    VoxaClassifier pieces;
    // 7001 does not divide 19200, so pieces straddle the frame edges. The last one is shorter:
    // 384777 - 54 * 7001 = 6723 samples.
    for (std::size_t pos = 0; pos < s.size(); pos += 7001) pieces.push(s.data() + pos, std::min<std::size_t>(7001, s.size() - pos));
    EXPECT_EQ(pieces.finish(21), a);
    EXPECT_EQ(a.size(), 21u);
}

TEST(VoxaLibrary, RealSpeechIsMeasured) {
    if (!real_library_present()) GTEST_SKIP() << "libvoxa.so is not built";
    test::TempDir dir;
    const std::string speech = dir.path("speech.wav");
    if (!test::make_speech_wav(speech, "The quick brown fox jumps over the lazy dog. We measure dialogue loudness "
                                       "on the centre channel of this delivery, and it should be close to target."))
        GTEST_SKIP() << "espeak-ng is not available";
    // The remaining arguments keep their defaults, so this goes through the real library, and the
    // mono file is taken as L.
    const auto g = measure_dialog_gated_lufs({speech});
    EXPECT_TRUE(std::isfinite(g.lufs)) << g.info;
    // rfind with position 0 can only match at the start, which makes this a prefix test; the block
    // counts after it depend on the synthesised voice.
    EXPECT_EQ(g.info.rfind("VOXA on L | ", 0), 0u) << g.info;
    EXPECT_GT(g.lufs, -50.0);
    EXPECT_LT(g.lufs, 0.0);
}

} // namespace
} // namespace mql
