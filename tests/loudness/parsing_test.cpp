// FFmpeg output parsing, argument lists and filter graphs, timecode, bext,
// bit depth and dialnorm.
#include "loudness/audio_reader.h"
#include "loudness/channel_roles.h"
#include "loudness/ebur128_output.h"
#include "loudness/ffmpeg_command.h"
#include "loudness/loudness_result.h"
#include "loudness/timecode.h"
#include "timeline/channel_names.h"

#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <sstream>

namespace mql {
namespace {

// Reads in binary mode so that line endings reach the parser exactly as captured. A file that
// cannot be opened gives an empty string instead of an error, so a wrong fixture path shows up as
// failed readings in the calling test.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(MQL_LOUDNESS_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Ebur128Output, CapturedMonoTone) {
    const auto r = _parse_ebur128_output(fixture("ebur128_mono_tone.txt"));
    EXPECT_DOUBLE_EQ(r.lufs, -21.1);
    EXPECT_DOUBLE_EQ(r.lra, 0.0);
    EXPECT_DOUBLE_EQ(r.true_peak, -18.1);
    // An assertion that stops the test, because the lines below index elements 0 and 9 and would
    // read past the end of a shorter list.
    ASSERT_EQ(r.st_data.size(), 10u);
    EXPECT_DOUBLE_EQ(r.st_data[0].first, 0.0999792);
    EXPECT_DOUBLE_EQ(r.st_data[0].second, -120.7);
    EXPECT_DOUBLE_EQ(r.st_data[9].first, 0.999979);
}

TEST(Ebur128Output, SilenceGivesNaNPeakFromMinusInf) {
    const auto r = _parse_ebur128_output(fixture("ebur128_silence.txt"));
    EXPECT_DOUBLE_EQ(r.lufs, -70.0);
    // NaN compares unequal to everything, itself included, so the peak has to be checked with
    // isnan and not with an equality.
    EXPECT_TRUE(std::isnan(r.true_peak));
    EXPECT_EQ(r.st_data.size(), 10u);
}

TEST(Ebur128Output, TheLastSummaryCounts) {
    // With -filter_complex FFmpeg prints a placeholder summary first.
    const std::string text = fixture("ebur128_join_two_summaries.txt");
    // The two searches differ only when the marker occurs at least twice. If the fixture were
    // empty, both would return npos, and the test would stop here instead of passing judgement on
    // one summary.
    ASSERT_NE(text.find("Summary:"), text.rfind("Summary:"));
    const auto r = _parse_ebur128_output(text);
    EXPECT_DOUBLE_EQ(r.lufs, -18.1);
    EXPECT_DOUBLE_EQ(r.true_peak, -18.1);
    EXPECT_EQ(r.st_data.size(), 10u);
}

// The parser keeps its state between calls, so where the text is cut must not matter: a line, a
// number or the word Summary may be split between two pieces.
TEST(Ebur128Output, PiecewiseFeedingEqualsWholeText) {
    const std::string text = fixture("ebur128_join_two_summaries.txt");
    const auto whole = _parse_ebur128_output(text);
    Ebur128OutputParser p;
    // Piece sizes run 1, 6, 11 and so on up to 101, then 9, 14, so the cuts fall at shifting
    // places in the lines. The position must advance by the old step before the step changes, or
    // text would be skipped or fed twice; the min keeps the last piece inside the text.
    for (std::size_t pos = 0, step = 1; pos < text.size(); pos += step, step = step % 97 + 5)
        p.feed(text.data() + pos, std::min(step, text.size() - pos));
    p.finish();
    const auto r = p.readings();
    EXPECT_DOUBLE_EQ(r.lufs, whole.lufs);
    EXPECT_DOUBLE_EQ(r.lra, whole.lra);
    EXPECT_EQ(r.st_data, whole.st_data);
}

TEST(Ebur128Output, RulesOnNumbersAndWords) {
    // Three of the five time lines survive: 1.5 with -21.5, 2.0 with -31.25 and 5 with -7, the
    // last showing that the blank after a colon is optional. A line with an unreadable time or
    // loudness is dropped whole and does not leave a NaN in the list. In the summary each figure
    // stands alone: the bad integrated loudness does not spoil the range or the peak.
    const std::string text =
        "x t: 1.5 M: -20 S: -21.5 foo_S: -99\n"      // S: inside a word is not taken
        "t: 2.0 S: -30 then S: -31.25\n"              // the last S: of the line
        "t: 3.0.1 S: -20\n"                           // invalid time: skipped
        "t: 4.0 S: -\n"                               // invalid loudness: skipped
        "t:5 S:-7\n"
        "Summary:\n  I:   -1-2 LUFS\n  LRA:  3.5 LU\n  Peak: -0.5 dBFS\n";
    const auto r = _parse_ebur128_output(text);
    EXPECT_TRUE(std::isnan(r.lufs)); // "-1-2" is not a number
    EXPECT_DOUBLE_EQ(r.lra, 3.5);
    EXPECT_DOUBLE_EQ(r.true_peak, -0.5);
    const std::vector<std::pair<double, double>> want = {{1.5, -21.5}, {2.0, -31.25}, {5.0, -7.0}};
    EXPECT_EQ(r.st_data, want);
    EXPECT_TRUE(std::isnan(_parse_ebur128_output("no summary here\n").lufs));
}

TEST(Ebur128Output, NumberRunsReadTheSameUnderAnyLocale) {
    // A locale whose decimal separator is a comma must not change a figure.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // Without this stop the test would go on under the old locale, where a decimal point is read
    // correctly anyway, and would prove nothing.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "./run generates this locale";
    // The comparison is exact, so the figures must be correctly rounded. 9007199254740993 is 2^53
    // + 1, which a double cannot hold; it lies halfway between two neighbours and goes to the even
    // one, 9007199254740992. A 1 followed by 400 decimal nines is nearer to 2.0 than to any other
    // double.
    const std::vector<std::pair<std::string, double>> valid = {
        {"-21.5", -21.5}, {"0.1", 0.1}, {"1.", 1.0}, {".5", 0.5}, {"-.5", -0.5}, {"00012.5000", 12.5},
        {"0.999979", 0.999979}, {"9007199254740993", 9007199254740992.0}, {"1." + std::string(400, '9'), 2.0}};
    for (const auto& [run, want] : valid) EXPECT_EQ(parse_number_run(run), want) << run;
    // Zero and minus zero compare equal, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(parse_number_run("-0")));
    // The whole run must be a plain decimal number: no plus sign, blanks, exponent or comma. The
    // two long entries are well formed but out of range, about 1e400 and 1e-401, and must give
    // NaN, not infinity or zero.
    const std::vector<std::string> invalid = {"",    "-",   ".",   "-.",  "1-2", "1.2.3", "--1", "+1",
                                              " 1",  "1 ",  "1e5", "inf", "1,5", "1" + std::string(400, '0'),
                                              "0." + std::string(400, '0') + "1"};
    for (const std::string& run : invalid) EXPECT_TRUE(std::isnan(parse_number_run(run))) << run;
    // The locale belongs to the whole process, so later tests would inherit it. The old name was
    // copied into a string because a further setlocale call may overwrite the buffer that the
    // first one returned.
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(Ebur128Output, Snippet) {
    Ebur128OutputParser empty;
    empty.finish();
    EXPECT_EQ(empty.snippet().toStdString(), "(no output)");
    Ebur128OutputParser p;
    // The limit of 300 characters is counted after the leading white space is removed. If the
    // newline and the three blanks counted too, only 296 letters would come back.
    const std::string text = "\n   " + std::string(400, 'a') + "\n";
    p.feed(text.data(), text.size());
    EXPECT_EQ(p.snippet().toStdString(), std::string(300, 'a'));
}

// The files stand in input order, and the graph is compared character for character.
struct GraphCase {
    std::vector<std::string> files;
    std::string graph;
};
class FilterGraph : public ::testing::TestWithParam<GraphCase> {};
TEST_P(FilterGraph, JoinOrAmerge) { EXPECT_EQ(ffmpeg_filter_graph(GetParam().files), GetParam().graph); }
// In a join map, "0.0-FC" sends channel 0 of input 0 to front centre. Inputs keep the order of the
// file list, so it is the map, not the order, that puts each file in its place. Files whose
// suffixes do not add up to a layout, such as L with C, or that have none, such as A and B, fall
// back to amerge, which names no positions.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FilterGraph,
    ::testing::Values(
        GraphCase{{"/a/X.L.wav", "/a/X.R.wav"},
                  "[0:a][1:a]join=inputs=2:channel_layout=stereo:map=0.0-FL|1.0-FR[merged];[merged]ebur128=peak=none[out]"},
        GraphCase{{"/a/X.C.wav", "/a/X.L.wav", "/a/X.LFE.wav", "/a/X.Ls.wav", "/a/X.R.wav", "/a/X.Rs.wav"},
                  "[0:a][1:a][2:a][3:a][4:a][5:a]join=inputs=6:channel_layout=5.1(side):map=0.0-FC|1.0-FL|2.0-LFE|"
                  "3.0-SL|4.0-FR|5.0-SR[merged];[merged]ebur128=peak=none[out]"},
        GraphCase{{"/a/X.L.wav", "/a/X.Lfe.wav", "/a/X.R.wav"},
                  "[0:a][1:a][2:a]amerge=inputs=3[merged];[merged]ebur128=peak=none[out]"},
        GraphCase{{"/a/X.L.wav", "/a/X.Lts.wav"}, "[0:a][1:a]amerge=inputs=2[merged];[merged]ebur128=peak=none[out]"},
        GraphCase{{"/a/X.C.wav", "/a/X.L.wav"}, "[0:a][1:a]amerge=inputs=2[merged];[merged]ebur128=peak=none[out]"},
        GraphCase{{"/a/A.wav", "/a/B.wav"}, "[0:a][1:a]amerge=inputs=2[merged];[merged]ebur128=peak=none[out]"},
        // .Ls and .Lss both map to SL: the distinct set is still a layout.
        GraphCase{{"/a/X.C.wav", "/a/X.L.wav", "/a/X.LFE.wav", "/a/X.Ls.wav", "/a/X.Lss.wav", "/a/X.R.wav",
                   "/a/X.Rs.wav"},
                  "[0:a][1:a][2:a][3:a][4:a][5:a][6:a]join=inputs=7:channel_layout=5.1(side):map=0.0-FC|1.0-FL|"
                  "2.0-LFE|3.0-SL|4.0-SL|5.0-FR|6.0-SR[merged];[merged]ebur128=peak=none[out]"}));

TEST(FfmpegArguments, OneFileAndSeveral) {
    // A single file needs no merging, so it takes the simple -filter:a form without labels or
    // -map. The null output throws the audio away, since only the log text is wanted.
    EXPECT_EQ(ffmpeg_arguments("/x/ffmpeg", {"/a/b.wav"}),
              (std::vector<std::string>{"/x/ffmpeg", "-hide_banner", "-nostats", "-i", "/a/b.wav", "-filter:a",
                                        "ebur128=peak=none", "-f", "null", "-"}));
    const auto a = ffmpeg_arguments("ffmpeg", {"/a/X.L.wav", "/a/X.R.wav"});
    // With -filter_complex the result carries the label [out], and -map must name the same label
    // that the graph ends with.
    EXPECT_EQ(a, (std::vector<std::string>{"ffmpeg", "-hide_banner", "-nostats", "-i", "/a/X.L.wav", "-i",
                                           "/a/X.R.wav", "-filter_complex", ffmpeg_filter_graph({"/a/X.L.wav", "/a/X.R.wav"}),
                                           "-map", "[out]", "-f", "null", "-"}));
    // A relative name with a colon can never be taken for an FFmpeg protocol.
    EXPECT_EQ(ffmpeg_arguments("ffmpeg", {"http:x.wav"})[4], "file:http:x.wav");
}

struct TcCase {
    std::int64_t samples;
    int rate;
    double fps;
    std::string start;
    std::string expected;
};
class Timecode : public ::testing::TestWithParam<TcCase> {};
TEST_P(Timecode, FromSamples) {
    const auto& c = GetParam();
    EXPECT_EQ(_samples_to_tc(c.samples, c.rate, c.fps, c.start), c.expected);
}
// The first case traced: 48048 samples last 1.001 s, which is 24 frames at 24000/1001. The start
// is 3599 s * 24 + 23 = 86399 frames, the sum 86423, or 01:00:00:23. The semicolon is accepted on
// input but a colon is written. The half-frame cases are 0.5, which goes to 0, and 1.5, which goes
// to 2. A start that cannot be read in full counts as zero.
INSTANTIATE_TEST_SUITE_P(
    Conversions, Timecode,
    ::testing::Values(TcCase{48048, 48000, 24000.0 / 1001.0, "00:59:59;23", "01:00:00:23"},
                      TcCase{960, 48000, 25.0, "00:00:00:00", "00:00:00:00"}, // half a frame to the even count
                      TcCase{2880, 48000, 25.0, "00:00:00:00", "00:00:00:02"},
                      TcCase{48000, 48000, 25.0, "garbage", "00:00:01:00"},
                      TcCase{48000, 48000, 25.0, "01:02", "00:00:01:00"},
                      TcCase{0, 48000, 30000.0 / 1001.0, "10:00:00:29", "10:00:00:29"}, // 29.97 counts 30
                      TcCase{48000 * 3600, 48000, 24.0, "23:30:00:00", "24:30:00:00"},    // not wrapped
                      TcCase{100, 48000, 0.2, "00:00:01:00", "00:00:01:00"}));             // nominal below 1: 24

// Shifts put the low byte first whatever the byte order of the machine: 346, or 0x15A, becomes 5A
// 01 00 00.
std::string bytes_le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

TEST(BextTimeReference, Readings) {
    test::TempDir dir;
    const auto tone = test::sine(4800, 440.0, 0.5);
    // The value needs more than 32 bits, so a reader that took only the low half would return
    // 0x23456789 and fail.
    test::write_wav(dir.path("with.wav"), tone, 1, 48000, SF_FORMAT_PCM_24, 0x123456789ull);
    test::write_wav(dir.path("without.wav"), tone, 1);
    EXPECT_EQ(_read_bext_time_reference(dir.path("with.wav")), std::optional<std::uint64_t>(0x123456789ull));
    EXPECT_EQ(_read_bext_time_reference(dir.path("without.wav")), std::nullopt);
    EXPECT_EQ(_read_bext_time_reference(dir.path("missing.wav")), std::nullopt);

    // Hand-made files: an odd-sized chunk before a full bext, a short bext, RF64.
    auto write = [&](const std::string& name, const std::string& magic, const std::string& chunks) {
        // The size field counts the four bytes of "WAVE" and the chunks, but not the eight bytes
        // before them. The stream is closed when the lambda returns, so the file is complete
        // before the caller reads it.
        std::ofstream out(dir.path(name), std::ios::binary);
        out << magic << bytes_le32(static_cast<std::uint32_t>(4 + chunks.size())) << "WAVE" << chunks;
        return dir.path(name);
    };
    // The time reference is two little-endian words, the low one at offset 338 and the high one at
    // 342. It ends at byte 346, which makes this the shortest body that holds it all.
    std::string bext(346, '\0');
    bext.replace(338, 4, bytes_le32(48000u * 3600u));
    bext.replace(342, 4, bytes_le32(1));
    // The size says 3, but a pad byte follows to keep chunks on even offsets. A reader that
    // forgets it would look for the next chunk one byte early and miss bext.
    const std::string odd = "junk" + bytes_le32(3) + "abc" + std::string(1, '\0');
    EXPECT_EQ(_read_bext_time_reference(write("odd.wav", "RIFF", odd + "bext" + bytes_le32(346) + bext)),
              std::optional<std::uint64_t>((1ull << 32) + 48000ull * 3600ull));
    // One byte short, so the high word is incomplete; the reader must give nothing instead of a
    // value built from part of it.
    EXPECT_EQ(_read_bext_time_reference(write("short.wav", "RIFF", "bext" + bytes_le32(345) + bext.substr(0, 345))),
              std::nullopt);
    EXPECT_EQ(_read_bext_time_reference(write("rf64.wav", "RF64", "bext" + bytes_le32(346) + bext)), std::nullopt);
    // Here the chunk header promises 346 bytes but the file ends after 100 of them.
    EXPECT_EQ(_read_bext_time_reference(write("cut.wav", "RIFF", "bext" + bytes_le32(346) + bext.substr(0, 100))),
              std::nullopt);
}

TEST(BitDepth, FromSubtypeName) {
    // A trailing number counts as a depth only for the PCM, DPCM and ALAC names. The digits in
    // GSM610 and G721_32 are not sample widths, and 0 stands for a subtype without a bit depth.
    const std::vector<std::pair<std::string, int>> cases = {
        {"PCM_S8", 8}, {"PCM_U8", 8}, {"PCM_16", 16}, {"PCM_24", 24}, {"PCM_32", 32}, {"FLOAT", 0},
        {"DOUBLE", 0}, {"ALAC_20", 20}, {"DPCM_16", 16}, {"GSM610", 0}, {"G721_32", 0}, {"", 0}};
    for (const auto& [name, bits] : cases) EXPECT_EQ(bit_depth_from_subtype(name), bits) << name;
}

// The first three figures tell the rounding rules apart: rounding halves away from zero would give
// -25, -24 and -23 instead of -24, -24 and -22. An unmeasured loudness gives no value at all.
TEST(Dialnorm, RoundsHalfToEven) {
    EXPECT_EQ(dialnorm_from_lufs(-24.5), -24);
    EXPECT_EQ(dialnorm_from_lufs(-23.5), -24);
    EXPECT_EQ(dialnorm_from_lufs(-22.5), -22);
    EXPECT_EQ(dialnorm_from_lufs(-23.4), -23);
    EXPECT_EQ(dialnorm_from_lufs(NaN), std::nullopt);
}

TEST(ChannelNames, LabelsAndRoles) {
    // The label is upper-cased and may follow a dot or an underscore; a stem with an unknown
    // ending comes back whole.
    EXPECT_EQ(channel_label_for_stem("Mix.L"), "L");
    EXPECT_EQ(channel_label_for_stem("Mix.Ls"), "LS");
    EXPECT_EQ(channel_label_for_stem("Mix.Lfe"), "LFE");
    EXPECT_EQ(channel_label_for_stem("Mix_Rs"), "RS");
    EXPECT_EQ(channel_label_for_stem("Mix.Lss"), "Mix.Lss");
    // This lookup takes a path with its extension, returns the suffix as written and is strict
    // about case: "Ls" is accepted, "Lfe" is not.
    EXPECT_EQ(_parse_channel_suffix("/x/Audio 3_01.C.wav"), std::optional<std::string>("C"));
    EXPECT_EQ(_parse_channel_suffix("Mix_print.Ls.wav"), std::optional<std::string>("Ls"));
    EXPECT_EQ(_parse_channel_suffix("Mix.wav"), std::nullopt);
    EXPECT_EQ(_parse_channel_suffix("Mix.Lfe.wav"), std::nullopt);
}

TEST(ChannelNames, ClipChannelLabelsAreTheFilesOwnSuffixes) {
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        int channels;  // of the first file
        std::vector<std::string> labels;
    };
    // Several files give one label per file, and a file without a known suffix is called Ch plus
    // its place counted from 1. A single file gives one label per channel: Mono for one, L and R
    // for two, the 5.1 names for six and numbered names for four. A suffix on a two-channel file
    // replaces only the first label.
    const std::vector<Case> cases = {
        {"5.1 set of mono files, as written", {"/m/Mx.L.wav", "/m/Mx.R.wav", "/m/Mx.C.wav", "/m/Mx.LFE.wav",
                                                 "/m/Mx.Ls.wav", "/m/Mx.Rs.wav"}, 1,
         {"L", "R", "C", "LFE", "Ls", "Rs"}},
        {"underscores and any case", {"/m/Dx_Ls.wav", "/m/Dx_Rs.wav", "/m/Dx.Lfe.wav"}, 1, {"Ls", "Rs", "Lfe"}},
        {"a file without a suffix by its place", {"/m/Amb.L.wav", "/m/Amb_extra.wav"}, 1, {"L", "Ch2"}},
        {"mono file", {"/m/Dx_04.wav"}, 1, {"Mono"}},
        {"mono file with a suffix", {"/m/Dx_04.C.wav"}, 1, {"C"}},
        {"stereo file", {"/m/Boom.wav"}, 2, {"L", "R"}},
        {"six-channel file", {"/m/Print.wav"}, 6, {"L", "R", "C", "LFE", "Ls", "Rs"}},
        {"four-channel file", {"/m/Quad.wav"}, 4, {"Ch1", "Ch2", "Ch3", "Ch4"}},
        {"a suffix names the first channel only", {"/m/Mix.C.wav"}, 2, {"C", "Ch2"}},
        {"no role after the last dot", {"/m/Take.Alt.wav"}, 1, {"Mono"}},
    };
    for (const Case& c : cases) EXPECT_EQ(clip_channel_labels(c.paths, c.channels), c.labels) << c.what;
    // Roles are found without regard to case: an "Lfe" file is left out of
    // the dialogue, like "LFE".
    EXPECT_EQ(channel_role("Lfe").weight, 0.0);
    EXPECT_FALSE(channel_role("ls").classified);
    EXPECT_TRUE(channel_role("Mono").classified);
}

} // namespace
} // namespace mql
