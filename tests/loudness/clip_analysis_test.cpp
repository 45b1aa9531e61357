// One clip measured end to end in one pass.
#include "loudness/clip_analysis.h"
#include "loudness/leqm.h"
#include "loudness/sample_meters.h"
#include "loudness/voxa_binding.h"

#include "scripted_voxa.h"

#include "testlib/host.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cmath>
#include <limits>
#include <fstream>
#include <map>

namespace mql {
namespace {

// Synthesises WAV files in a temporary directory, runs them through _analyse, and compares the
// result with figures worked out from the same samples. The options choose the optional passes,
// while the context carries the session header, the classifier binding and the cancel flag. Tests
// that need dialogue results derive from the scripted fixture and hand its voxa() to the context,
// and the table of channel roles also reads back what each classifier instance heard. Failures
// reach the caller as exceptions, which a helper turns into text for comparison. One test drives
// the sample meter directly, without a file.
AnalysisOptions opts(bool voxa, bool leqm) {
    AnalysisOptions o;
    o.run_voxa = voxa;
    o.run_leqm = leqm;
    return o;
}

// The start timecode is the session start plus the clip position. At 24000/1001 fps and 48 kHz a
// frame lasts 2002 samples, so position 48048 is 24 frames in, and 00:59:59;23 plus 24 frames
// gives 01:00:00:23. The header's semicolon comes out as a colon.
TEST(Analyse, OneStereoFile) {
    test::TempDir dir;
    const std::string path = dir.path("Music.wav");
    // Unequal amplitudes make swapped or merged channels show in the peaks: 0.5 is about -6.02 dB
    // and 0.25 about -12.04 dB. The 96000 samples per channel give the 2.0 s duration.
    test::write_wav(path, test::interleave({test::sine(96000, 1000.0, 0.5), test::sine(96000, 500.0, 0.25)}), 2);
    AnalysisContext ctx;
    ctx.session_meta = SessionMeta{48000, 24000.0 / 1001.0, "00:59:59;23"};
    const LoudnessResult r = _analyse("Music", "Trk", {path}, 48048, opts(false, true), ctx);
    EXPECT_FALSE(r.is_error());
    EXPECT_EQ(r.name, "Music");
    EXPECT_EQ(r.track, "Trk");
    EXPECT_EQ(r.file, path);
    EXPECT_DOUBLE_EQ(r.duration, 2.0);
    EXPECT_EQ(r.sample_rate, 48000);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.bit_depth, 24);
    EXPECT_EQ(r.ch_labels, (std::vector<std::string>{"L", "R"}));
    ASSERT_EQ(r.ch_peaks_db.size(), 2u);
    EXPECT_NEAR(r.ch_peaks_db[0], 20.0 * std::log10(0.5), 0.01);
    EXPECT_NEAR(r.ch_peaks_db[1], 20.0 * std::log10(0.25), 0.01);
    EXPECT_EQ(r.clip_count, 0);
    EXPECT_TRUE(std::isfinite(r.lufs));
    EXPECT_TRUE(std::isfinite(r.true_peak));
    ASSERT_TRUE(r.dialnorm.has_value());
    // Dialnorm keeps the sign of the loudness and is rounded to a whole number; nearbyint sends an
    // exact half to the even neighbour in the default rounding mode.
    EXPECT_EQ(*r.dialnorm, static_cast<int>(std::nearbyint(r.lufs)));
    // Two seconds at one reading every 100 ms make 20 readings; the bound leaves room for one
    // fewer.
    EXPECT_GE(r.st_data.size(), 19u);
    EXPECT_TRUE(std::isfinite(r.leqm));
    EXPECT_EQ(r.start_tc, "01:00:00:23");
    EXPECT_DOUBLE_EQ(r.fps, 24000.0 / 1001.0);
    EXPECT_FALSE(r.bwf_time_ref.has_value());
    // With the dialogue pass switched off its loudness and speech share stay NaN and its message
    // stays empty, so "not run" can be told from a message such as "No speech detected in audio".
    EXPECT_TRUE(std::isnan(r.dialog_lufs));
    EXPECT_EQ(r.dialog_info, "");
    EXPECT_EQ(r.wf_max.size(), 2000u);
    EXPECT_TRUE(std::isnan(r.speech_pct));
    EXPECT_EQ(r.info, "");
}

class AnalyseWithScriptedVoxa : public test::ScriptedVoxaTest {};

// The paths are passed in the order R, L, C, LFE, Ls, Rs, while labels and peaks come back sorted
// by file name. Giving every file its own amplitude ties each peak to one file: C is written
// third, at 0.1 * 3 = 0.3, and must appear at index 0.
TEST_F(AnalyseWithScriptedVoxa, SixMonoFilesOfOneClip) {
    test::TempDir dir;
    std::vector<std::string> paths;
    const char* roles[] = {"R", "L", "C", "LFE", "Ls", "Rs"};
    for (int i = 0; i < 6; ++i) {
        paths.push_back(dir.path(std::string("Print.") + roles[i] + ".wav"));
        // One file alone carries a broadcast time reference, so the value expected below can have
        // come from nowhere but C.
        test::write_wav(paths.back(), test::sine(48000, 200.0 + 100 * i, 0.1 * (i + 1)), 1, 48000, SF_FORMAT_PCM_24,
                        i == 2 ? std::optional<std::uint64_t>(1234567) : std::nullopt);
    }
    AnalysisContext ctx; // no session header: 24 fps from 00:00:00:00 at the file's rate
    ctx.voxa = voxa();
    const LoudnessResult r = _analyse("Print", "", paths, 48000, opts(true, false), ctx);
    EXPECT_EQ(r.channels, 6);
    EXPECT_EQ(r.file, "Print.C.wav (+5 ch files)");
    EXPECT_EQ(r.ch_labels, (std::vector<std::string>{"C", "L", "LFE", "Ls", "R", "Rs"}));
    EXPECT_NEAR(r.ch_peaks_db[0], 20.0 * std::log10(0.3), 0.01); // C, first in sorted order
    EXPECT_EQ(r.bwf_time_ref, std::optional<std::uint64_t>(1234567));
    // The timecode follows the position argument and not the broadcast reference: 48000 samples at
    // 2000 per frame are 24 frames, exactly one second.
    EXPECT_EQ(r.start_tc, "00:00:01:00");
    EXPECT_DOUBLE_EQ(r.fps, 24.0);
    EXPECT_TRUE(std::isnan(r.leqm));
    // A block is 19200 samples (400 ms), so 48000 samples fill two and a half; the short last one
    // counts, giving 3. The surrounds and the LFE are not among the channels the gate listens to.
    EXPECT_EQ(r.dialog_info, "VOXA on C, L, R | 3/3 blocks speech (100%)");
    EXPECT_TRUE(std::isfinite(r.dialog_lufs));
    EXPECT_TRUE(std::isfinite(r.lufs));
}

// Whole-signal reference of what the analysis computes block by block.
TEST(Analyse, StreamingEqualsWholeSignalDefinitions) {
    test::TempDir dir;
    // Three different lengths separate the figures taken over whole files from those taken over
    // the mix, which ends with the shortest file at 140001 samples. That length is also no
    // multiple of 2000, so the envelope has a remainder to drop.
    const std::vector<std::size_t> lengths = {150000, 140001, 160000};
    std::vector<std::vector<float>> files;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        auto s = test::noise(lengths[i], 0.6, static_cast<std::uint32_t>(i + 20));
        files.push_back(s);
    }
    files[0][70000] = 1.0f;    // clipped
    files[1][3] = -1.0f;       // clipped
    files[2][100] = 0.99999f;  // not clipped
    files[2][155000] = -1.5f;  // clipped, beyond the mix
    // The mix is a mean, so a sample stands out in it when all three files are loud at the same
    // index. With 70 samples per envelope point, index 123456 falls in point 1763, which covers
    // 123410 to 123479.
    files[0][123456] = 0.999f; // a large mix sample
    files[1][123456] = 0.999f;
    files[2][123456] = 0.999f;
    for (std::size_t i = 0; i < files.size(); ++i) {
        paths.push_back(dir.path("Amb." + std::string(i == 0 ? "L" : i == 1 ? "R" : "C") + ".wav"));
        // Float samples keep the -1.5 as written; an integer format cannot hold a value beyond
        // full scale.
        test::write_wav(paths.back(), files[i], 1, 48000, SF_FORMAT_FLOAT);
    }
    AnalysisContext ctx;
    const LoudnessResult r = _analyse("Amb", "", paths, 0, opts(false, true), ctx);

    // Sorted: C, L, R.
    const std::vector<std::vector<float>> sorted = {files[2], files[0], files[1]};
    const std::size_t mix_len = 140001;
    std::vector<float> mix(mix_len);
    for (std::size_t k = 0; k < mix_len; ++k) {
        // Sum in double, in the sorted order, and round to float once at the end: the envelope is
        // compared below for exact equality, so a different rounding here could fail the test.
        double s = 0.0;
        for (const auto& f : sorted) s += f[k];
        mix[k] = static_cast<float>(s / 3.0);
    }
    // The three are 1.0, -1.0 and -1.5. The last lies at index 155000, past the end of the mix, so
    // clips have to be counted on each file's own samples.
    EXPECT_EQ(r.clip_count, 3);
    // The peak time is the true peak's: the -1.5 of C, beyond the mix, within a sample.
    EXPECT_NEAR(r.peak_time, 155000.0 / 48000.0, 1.0 / 48000.0);
    // The interpolated peak may exceed the largest sample but not fall below it, hence a lower
    // bound of about 3.52 dB and not an equality.
    EXPECT_GE(r.true_peak, 20.0 * std::log10(1.5));
    EXPECT_DOUBLE_EQ(r.leqm, _measure_leqm(mix, 48000));
    // Integer division gives 140001 / 2000 = 70 samples per point; the 2000 points cover 140000
    // samples and the last one belongs to none.
    const std::size_t slice = mix_len / 2000;
    ASSERT_EQ(r.wf_max.size(), 2000u);
    for (std::size_t p = 0; p < 2000; ++p) {
        const auto first = mix.begin() + static_cast<std::ptrdiff_t>(p * slice);
        const auto [mn, mx] = std::minmax_element(first, first + static_cast<std::ptrdiff_t>(slice));
        ASSERT_EQ(r.wf_max[p], *mx) << p;
        ASSERT_EQ(r.wf_min[p], *mn) << p;
    }
    EXPECT_NEAR(r.ch_peaks_db[2], 0.0, 1e-9); // R file holds -1.0
    EXPECT_NEAR(r.ch_peaks_db[0], 20.0 * std::log10(1.5), 1e-6);
    // The duration is that of the longest file, about 3.33 s, although the mix stops after about
    // 2.92 s.
    EXPECT_EQ(r.duration, 160000.0 / 48000.0);
}

TEST(SampleMeters, EveryLengthAndPositionCounts) {
    // The meters take four samples at a time: a special value at any place of
    // a run of any length is seen (peak, clips at both full-scale codes, NaN
    // and infinity), and a NaN never becomes the peak.
    const float top = 32767.0f / 32768.0f, inf = std::numeric_limits<float>::infinity();
    // Lengths 1 to 13 cover runs shorter than one group of four, whole groups, and groups followed
    // by one, two or three left-over samples, with the special value in each position.
    for (std::size_t n = 1; n <= 13; ++n)
        for (std::size_t at = 0; at < n; ++at)
            for (float special : {0.9f, -0.95f, top, -1.0f, std::nanf(""), -inf}) {
                std::vector<float> x(n, 0.25f);
                // The neighbour gives a known runner-up of 0.5, wrapping to index 0 when the
                // special value is last. A run of one sample has no neighbour, and writing here
                // would only be overwritten by the next line.
                if (n > 1) x[(at + 1) % n] = -0.5f;
                x[at] = special;
                PeakMeter m(1);
                m.add_all(x.data(), n, 0, top);
                // A NaN drops out of the expected peak, leaving the runner-up 0.5, or 0 when it
                // was the sole sample. For -inf the magnitude is infinite and so is the level in
                // dB, which still compares equal.
                const float peak = std::isnan(special) ? (n > 1 ? 0.5f : 0.0f) : std::max(std::fabs(special), n > 1 ? 0.5f : 0.0f);
                const std::string where = std::to_string(n) + " samples, " + std::to_string(special) + " at " + std::to_string(at);
                // The floor of 1e-10 keeps the logarithm finite: a peak of 0 reads -200 dB.
                EXPECT_EQ(m.peaks_db()[0], 20.0 * std::log10(std::max<double>(peak, 1e-10))) << where;
                // Of the six values, top, -1.0 and -inf count as clips. A NaN fails both
                // comparisons and so is expected to add none; it is reported through not_finite
                // instead.
                EXPECT_EQ(m.clip_count(), special >= top || special <= -1.0f ? 1 : 0) << where;
                EXPECT_EQ(m.not_finite(0), !std::isfinite(special)) << where;
            }
}

// Up to 2000 samples the envelope has one point per sample, so minimum and maximum coincide. With
// 4001 samples each point takes 4001 / 2000 = 2, point 1999 covers samples 3998 and 3999, and
// sample 4000 is left over. The peak time must still find that sample, since the meters do not
// share the envelope's cut.
TEST(Analyse, EnvelopeSizes) {
    test::TempDir dir;
    AnalysisContext ctx;
    auto s = test::noise(1500, 0.5, 2);
    test::write_wav(dir.path("a.wav"), s, 1, 48000, SF_FORMAT_FLOAT);
    auto r = _analyse("a", "", {dir.path("a.wav")}, 0, opts(false, false), ctx);
    EXPECT_EQ(r.wf_max.size(), 1500u);
    EXPECT_EQ(r.wf_max, r.wf_min);
    s = test::noise(4001, 0.5, 3);
    s[4000] = 0.9f; // left out of the envelope
    test::write_wav(dir.path("b.wav"), s, 1, 48000, SF_FORMAT_FLOAT);
    r = _analyse("b", "", {dir.path("b.wav")}, 0, opts(false, false), ctx);
    ASSERT_EQ(r.wf_max.size(), 2000u);
    EXPECT_EQ(r.wf_max[1999], std::max(s[3998], s[3999]));
    EXPECT_LT(*std::max_element(r.wf_max.begin(), r.wf_max.end()), 0.9f);
    EXPECT_DOUBLE_EQ(r.peak_time, 4000.0 / 48000.0); // the last sample: no interpolation beyond it
}

// Silence is a successful measurement with nothing to report: the sample peak sits at the -200 dB
// floor, while the true peak, Leq(m) and dialogue loudness are NaN. The bit depth of a float file
// is given as 0.
TEST_F(AnalyseWithScriptedVoxa, SilentFloatFile) {
    test::TempDir dir;
    test::write_wav(dir.path("silence.wav"), std::vector<float>(48000, 0.0f), 1, 48000, SF_FORMAT_FLOAT);
    AnalysisContext ctx;
    ctx.voxa = voxa();
    const auto r = _analyse("silence", "", {dir.path("silence.wav")}, 0, opts(true, true), ctx);
    EXPECT_EQ(r.bit_depth, 0);
    EXPECT_EQ(r.ch_peaks_db, std::vector<double>{-200.0});
    EXPECT_TRUE(std::isnan(r.true_peak)); // no peak at all
    EXPECT_EQ(r.peak_time, 0.0);
    EXPECT_TRUE(std::isnan(r.leqm));
    EXPECT_TRUE(std::isnan(r.dialog_lufs));
    EXPECT_EQ(r.dialog_info, "No speech detected in audio");
}

// Which decoded channels the dialogue gate hears, in which roles, for each kind
// of clip. Every channel is a 300 Hz sine of its own amplitude, so the peak of
// the first frame an instance hears tells which tone it was fed.
struct GateFile {
    std::string name;
    std::vector<std::string> channels; // keys into the tones below, in channel order
};
// An empty heard list means that no classifier instance is expected to hear anything, and an empty
// loudness list that the dialogue loudness must be NaN. The order of heard matters, as it is
// compared instance by instance.
struct GateCase {
    const char* what;
    std::vector<GateFile> files;
    std::string info;
    std::vector<float> heard;                             // first-frame peak per instance
    std::vector<std::pair<double, std::string>> loudness; // (weight, tone) summed for the loudness
};

// What the gate hears and what the loudness sums are separate: for stereo, one instance hears the
// mean of both channels, peak (0.11 + 0.22) / 2 = 0.165, while the loudness adds the two channels
// at weight 1.0 each. Surrounds enter the loudness at 1.41 without being heard by the gate.
TEST_F(AnalyseWithScriptedVoxa, ChannelRolesOfFilesAndSets) {
    const std::size_t n = 3 * 19200 + 1000; // four blocks, the last one short
    // The amplitudes lie 0.11 apart, far more than the 1e-3 allowed below, so a peak identifies
    // its tone. The LFE tone is the loudest of all, which makes it show at once if it reaches the
    // gate.
    std::map<std::string, std::vector<float>> tones = {
        {"a", test::sine(n, 300.0, 0.11)}, {"b", test::sine(n, 300.0, 0.22)}, {"c", test::sine(n, 300.0, 0.33)},
        {"d", test::sine(n, 300.0, 0.44)}, {"e", test::sine(n, 300.0, 0.55)}, {"lfe", test::sine(n, 50.0, 0.9)}};
    // This lookup creates the empty entry. The reference stays valid while the loop looks up the
    // other tones, because std::map does not move its elements.
    auto& ab = tones["ab"]; // the mean of a and b
    for (std::size_t k = 0; k < n; ++k) ab.push_back(static_cast<float>((double{tones["a"][k]} + tones["b"][k]) / 2.0));
    const std::string all = " | 4/4 blocks speech (100%)";
    const std::vector<GateCase> cases = {
        {"mono file", {{"Dialog.wav", {"a"}}}, "VOXA on Mono" + all, {0.11f}, {{1.0, "a"}}},
        {"interleaved stereo: one instance on (L + R) / 2",
         {{"Mix.wav", {"a", "b"}}}, "VOXA on L, R" + all, {0.165f}, {{1.0, "a"}, {1.0, "b"}}},
        {"interleaved 5.1 (L R C LFE Ls Rs): three instances, surrounds 1.41, LFE nowhere",
         {{"Print.wav", {"a", "b", "c", "lfe", "d", "e"}}}, "VOXA on L, R, C" + all, {0.11f, 0.22f, 0.33f},
         {{1.0, "a"}, {1.0, "b"}, {1.0, "c"}, {1.41, "d"}, {1.41, "e"}}},
        {"interleaved 8 channels: no layout", {{"Wide.wav", {"a", "b", "c", "d", "e", "a", "b", "c"}}},
         "Unknown channel layout \u2014 specify interleave order", {}, {}},
        {"role in the file name: its first channel only",
         {{"Mix.C.wav", {"b", "d"}}}, "VOXA on C" + all, {0.22f}, {{1.0, "b"}}},
        {"per-channel pair: one instance on (L + R) / 2",
         {{"Dia.R.wav", {"b"}}, {"Dia.L.wav", {"a"}}}, "VOXA on L, R" + all, {0.165f}, {{1.0, "a"}, {1.0, "b"}}},
        {"per-channel 5.1 set in sorted order C L LFE Ls R Rs",
         {{"Stem.L.wav", {"a"}}, {"Stem.R.wav", {"b"}}, {"Stem.C.wav", {"c"}}, {"Stem.LFE.wav", {"lfe"}},
          {"Stem.Ls.wav", {"d"}}, {"Stem.Rs.wav", {"e"}}},
         "VOXA on C, L, R" + all, {0.33f, 0.11f, 0.22f},
         {{1.0, "c"}, {1.0, "a"}, {1.41, "d"}, {1.0, "b"}, {1.41, "e"}}},
        {"files without roles count as dialogue by their place, each its own mono signal",
         {{"A.wav", {"a", "b"}}, {"B.wav", {"c"}}}, "VOXA on Ch1, Ch2" + all, {0.165f, 0.33f},
         {{1.0, "ab"}, {1.0, "c"}}},
        {"suffixes after an underscore and in any case: surrounds weighted, Lfe left out",
         {{"Stem_L.wav", {"a"}}, {"Stem_R.wav", {"b"}}, {"Stem.Lfe.wav", {"lfe"}}, {"Stem_Ls.wav", {"d"}}},
         "VOXA on L, R" + all, {0.165f}, {{1.0, "a"}, {1.0, "b"}, {1.41, "d"}}},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The number of instances is compared for each row, so those recorded by the previous row
        // must be gone before this one is analysed.
        reset();
        test::TempDir dir;
        std::vector<std::string> paths;
        for (const GateFile& f : c.files) {
            std::vector<std::vector<float>> chans;
            for (const auto& key : f.channels) chans.push_back(tones.at(key));
            paths.push_back(dir.path(f.name));
            test::write_wav(paths.back(), test::interleave(chans), static_cast<int>(chans.size()), 48000,
                            SF_FORMAT_FLOAT);
        }
        AnalysisContext ctx;
        ctx.voxa = voxa();
        const LoudnessResult r = _analyse("clip", "", paths, 0, opts(true, false), ctx);
        // The message is evaluated only when the assertion fails, so the empty error of a good
        // result is not dereferenced.
        ASSERT_FALSE(r.is_error()) << *r.error;
        EXPECT_EQ(r.dialog_info, c.info);
        const std::vector<float> heard = first_frame_peaks();
        ASSERT_EQ(heard.size(), c.heard.size());
        for (std::size_t i = 0; i < heard.size(); ++i) EXPECT_NEAR(heard[i], c.heard[i], 1e-3) << "instance " << i;
        // An unknown layout is no error: the clip is measured and the reason stands in
        // dialog_info, but there is no loudness to hold against the reference.
        if (c.loudness.empty()) {
            EXPECT_TRUE(std::isnan(r.dialog_lufs));
            continue;
        }
        std::vector<std::pair<double, std::vector<float>>> loud;
        for (const auto& [w, key] : c.loudness) loud.emplace_back(w, tones.at(key));
        // All four blocks are marked as speech, matching the "4/4 blocks" of the expected text, so
        // the reference gates over the same blocks as the analysis.
        EXPECT_NEAR(r.dialog_lufs, test::reference_gated_lufs(loud, std::vector<bool>(4, true)), 1e-6);
    }
}

// The calibration: a full-scale 997 Hz sine in one channel that is all speech
// reads -3.01 LUFS, as FFmpeg's integrated loudness does.
TEST_F(AnalyseWithScriptedVoxa, FullScaleSineAt997HzReadsMinus3Lufs) {
    test::TempDir dir;
    test::write_wav(dir.path("tone.wav"), test::sine(5 * 48000, 997.0, 1.0), 1, 48000, SF_FORMAT_FLOAT);
    // Speech is forced for every block, so that the figure depends on the filter and the weighting
    // and not on what the script makes of a tone. Five seconds are 240000 / 19200 = 12.5 blocks,
    // reported as 13.
    test::scripted_voxa::always_speech = true;
    AnalysisContext ctx;
    ctx.voxa = voxa();
    const LoudnessResult r = _analyse("tone", "", {dir.path("tone.wav")}, 0, opts(true, false), ctx);
    EXPECT_EQ(r.dialog_info, "VOXA on Mono | 13/13 blocks speech (100%)");
    EXPECT_NEAR(r.dialog_lufs, -3.01, 0.01);
    EXPECT_NEAR(r.lufs, -3.0, 0.05);
}

// The context has no classifier binding here, so the analysis goes by the library path, which is
// pointed at a file that does not exist. The missing library is reported in dialog_info, and the
// programme loudness is still measured.
TEST(Analyse, ClassifierMissingLeavesAMeasurement) {
    test::TempDir dir;
    test::write_wav(dir.path("d.wav"), test::sine(48000, 300.0, 0.3), 1);
    const QString missing = QString::fromStdString(dir.path("lib/libvoxa.so"));
    _set_libvoxa_path_for_testing(missing);
    AnalysisContext ctx;
    LoudnessResult r;
    // The path override outlasts this call, so it is cleared on both ways out; otherwise an
    // exception would leave later tests looking for the missing library.
    try {
        r = _analyse("d", "", {dir.path("d.wav")}, 0, opts(true, false), ctx);
    } catch (...) {
        _set_libvoxa_path_for_testing(QString());
        throw;
    }
    _set_libvoxa_path_for_testing(QString());
    EXPECT_FALSE(r.is_error());
    EXPECT_EQ(r.dialog_info, libvoxa_file_name().toStdString() + " not found at " + missing.toStdString());
    EXPECT_TRUE(std::isnan(r.dialog_lufs));
    EXPECT_TRUE(std::isfinite(r.lufs));
}

// Returns the message of the exception that _analyse throws, or "(measured)" when it returns
// normally. None of the expected messages has that text, so a file that is wrongly accepted fails
// the comparison.
std::string failure(const std::vector<std::string>& paths, const std::atomic<bool>* cancelled = nullptr) {
    AnalysisContext ctx;
    ctx.cancelled = cancelled;
    try {
        _analyse("x", "", paths, 0, opts(true, true), ctx);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(measured)";
}

// A WAV header declaring `rate` over a few samples of silence.
void write_wav_declaring_rate(const std::string& path, std::uint32_t rate) {
    // The header is built byte by byte so that any rate can be declared, however absurd.
    // Multi-byte fields go lowest byte first, as RIFF requires.
    std::string h = "RIFF";
    const auto le32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) h += char((v >> (8 * i)) & 0xff); };
    const auto le16 = [&](std::uint16_t v) { h += char(v & 0xff); h += char(v >> 8); };
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
    // data chunk's header, and 32 of samples.
    le32(36 + 32);
    h += "WAVEfmt ";
    le32(16);
    le16(1);
    le16(1);
    le32(rate);
    // Bytes per second for one 16-bit channel. The largest rate used, 2147483647, doubles to
    // 4294967294, which still fits in 32 bits.
    le32(rate * 2u);
    le16(2);
    le16(16);
    h += "data";
    le32(32);
    h += std::string(32, '\0');
    test::write_file(path, h);
}

// Names beyond ASCII (paths are UTF-8 throughout): measured, and named whole in
// a message. On Windows a narrow path is read in the system's code page, so an
// accented name was "not found on disk".
TEST(Analyse, FilesNamedBeyondAsciiAreMeasuredAndNamed) {
    test::TempDir dir;
    const std::string folder = dir.root() + "/R\u00e9el 2";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string take = folder + "/Sc\u00e8ne_\u00dc_\u0416_\u266a.wav";
    test::write_wav(take, test::sine(48000, 1000.0, 0.25), 1, 48000, SF_FORMAT_PCM_24, 1234567);
    const LoudnessResult r = _analyse("Sc\u00e8ne", "", {take}, 0, opts(false, false), AnalysisContext{});
    EXPECT_FALSE(r.is_error()) << r.error.value_or("");
    EXPECT_TRUE(std::isfinite(r.lufs));
    EXPECT_EQ(r.bwf_time_ref, std::optional<std::uint64_t>(1234567)); // the broadcast chunk read too
    // The message names the file without its folder, and its accented letter must come through
    // unchanged.
    EXPECT_EQ(failure({folder + "/Fehlt_\u00e4.wav"}), "Audio file not found on disk: Fehlt_\u00e4.wav");
}

// Writes one file for each way a source can be refused, then compares the messages. In the rows
// with two files a good one comes first, so a single bad channel file has to fail the whole clip.
TEST(Analyse, FailureMessages) {
    test::TempDir dir;
    test::write_wav(dir.path("ok.wav"), test::sine(4800, 300.0, 0.3), 1);
    std::ofstream(dir.path("notes.wav")) << "these are not audio samples";
    test::write_wav(dir.path("empty.wav"), {}, 1);
    ASSERT_EQ(test::run_host_tool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                             "sine=frequency=440:duration=1", "-c:a", "aac",
                                             test::host_path(dir.path("clip.m4a"))}),
              0);
    // Hostile sources: a pipe named .wav (never opened: reading it would wait
    // for ever), declared rates outside 8 kHz to 768 kHz (refused before a
    // block is allocated), float samples that are not numbers.
    const bool fifos = test::fifos_supported();  // not on Windows: its cases are left out there
    if (fifos) {
        ASSERT_TRUE(test::make_fifo(dir.path("pipe.wav")));
    }
    write_wav_declaring_rate(dir.path("huge_rate.wav"), 2147483647u);
    write_wav_declaring_rate(dir.path("100mhz.wav"), 100000000u);
    write_wav_declaring_rate(dir.path("slow.wav"), 4000u);
    std::vector<float> bad = test::sine(4800, 300.0, 0.3);
    bad[100] = std::numeric_limits<float>::quiet_NaN();
    test::write_wav(dir.path("nan.wav"), bad, 1, 48000, SF_FORMAT_FLOAT);
    // Overwrite the NaN before placing the infinity, so that the second file tests infinity by
    // itself.
    bad[100] = 0.1f;
    bad[2000] = std::numeric_limits<float>::infinity();
    test::write_wav(dir.path("inf.wav"), bad, 1, 48000, SF_FORMAT_FLOAT);

    struct Case {
        std::vector<std::string> files;
        std::string message; // the whole message, or its start when it ends in "…"
    };
    const std::vector<Case> cases = {
        {{"ok.wav", "gone.wav"}, "Audio file not found on disk: gone.wav"},
        {{"notes.wav"}, "Error opening 'notes.wav': …"},
        {{"empty.wav"}, "No audio samples in empty.wav"},
        {{"clip.m4a"}, "Error opening 'clip.m4a': …"},
        {{"pipe.wav"}, "'pipe.wav' is not a regular file"},
        {{"ok.wav", "pipe.wav"}, "'pipe.wav' is not a regular file"},
        {{"huge_rate.wav"}, "'huge_rate.wav' declares a sample rate of 2147483647 Hz (8 kHz to 768 kHz are measured)"},
        {{"100mhz.wav"}, "'100mhz.wav' declares a sample rate of 100000000 Hz (8 kHz to 768 kHz are measured)"},
        {{"slow.wav"}, "'slow.wav' declares a sample rate of 4000 Hz (8 kHz to 768 kHz are measured)"},
        {{"nan.wav"}, "'nan.wav' holds NaN or infinite samples"},
        {{"inf.wav"}, "'inf.wav' holds NaN or infinite samples"},
        {{"ok.wav", "inf.wav"}, "'inf.wav' holds NaN or infinite samples"},
    };
    for (const Case& c : cases) {
        // The pipe is the last file in both rows that use it, so looking at the last name is
        // enough to find them.
        if (!fifos && c.files.back() == "pipe.wav") continue;
        std::vector<std::string> paths;
        for (const auto& f : c.files) paths.push_back(dir.path(f));
        const std::string got = failure(paths);
        const std::string ellipsis = "…";
        // The ellipsis takes several bytes in UTF-8, so its size is used to cut it off. What is
        // left must be a prefix of the message, as the end comes from the audio library's own
        // wording.
        if (c.message.size() > ellipsis.size() && c.message.ends_with(ellipsis)) {
            const std::string head = c.message.substr(0, c.message.size() - ellipsis.size());
            EXPECT_EQ(got.rfind(head, 0), 0u) << got;
        } else {
            EXPECT_EQ(got, c.message) << c.files.back();
        }
    }
    // A cancel stops the pass at its next block.
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(failure({dir.path("ok.wav")}, &cancelled), "Analysis cancelled");
}

} // namespace
} // namespace mql
