// Timecode, bext, bit depth, dialnorm and the channel roles of file names.
#include "loudness/audio_reader.h"
#include "loudness/channel_roles.h"
#include "loudness/loudness_result.h"
#include "loudness/timecode.h"
#include "timeline/channel_names.h"

#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <tuple>

namespace mql {
namespace {

// One conversion: a clip position in samples is turned into frames at the given rate and fps, then
// added to the start timecode. In the first row 48048 samples at 48000 last 1.001 s, which is 24
// frames at 24000/1001, so 00:59:59 frame 23 moves to 01:00:00 frame 23.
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
// A start that cannot be read as four fields counts as zero, so "garbage" and "01:02" both end at
// one second. The semicolon in the first row is accepted on input, while the result is written
// with colons.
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

// Shifts the value out lowest byte first, so the result does not depend on the byte order of the
// machine: 346 is 0x15A and becomes 5A 01 00 00.
std::string bytes_le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

// An absent reading must be nullopt and not 0, since 0 is a valid time reference. The value
// 0x123456789 needs more than 32 bits, so a reader that dropped the high word would return
// 0x23456789 and fail.
TEST(BextTimeReference, Readings) {
    test::TempDir dir;
    const auto tone = test::sine(4800, 440.0, 0.5);
    test::write_wav(dir.path("with.wav"), tone, 1, 48000, SF_FORMAT_PCM_24, 0x123456789ull);
    test::write_wav(dir.path("without.wav"), tone, 1);
    EXPECT_EQ(_read_bext_time_reference(dir.path("with.wav")), std::optional<std::uint64_t>(0x123456789ull));
    EXPECT_EQ(_read_bext_time_reference(dir.path("without.wav")), std::nullopt);
    EXPECT_EQ(_read_bext_time_reference(dir.path("missing.wav")), std::nullopt);

    // Hand-made files: an odd-sized chunk before a full bext, a short bext, RF64.
    auto write = [&](const std::string& name, const std::string& magic, const std::string& chunks) {
        // The stream is local to the lambda, so the file is flushed and closed before the caller
        // hands the returned path to the reader. The outer size counts the four bytes of "WAVE"
        // plus the chunks really written, even when a chunk inside claims more than it has.
        std::ofstream out(dir.path(name), std::ios::binary);
        out << magic << bytes_le32(static_cast<std::uint32_t>(4 + chunks.size())) << "WAVE" << chunks;
        return dir.path(name);
    };
    // 346 bytes are just enough for the time reference: its low word fills bytes 338 to 341 and
    // its high word 342 to 345. With a high word of 1 the expected value is 2^32 + 172800000.
    std::string bext(346, '\0');
    bext.replace(338, 4, bytes_le32(48000u * 3600u));
    bext.replace(342, 4, bytes_le32(1));
    // The chunk states a size of 3, but RIFF pads odd chunks to an even length. A reader that
    // skipped 3 bytes instead of 4 would land on the padding and miss the bext that follows.
    const std::string odd = "junk" + bytes_le32(3) + "abc" + std::string(1, '\0');
    EXPECT_EQ(_read_bext_time_reference(write("odd.wav", "RIFF", odd + "bext" + bytes_le32(346) + bext)),
              std::optional<std::uint64_t>((1ull << 32) + 48000ull * 3600ull));
    // Here size and content agree, but the last byte of the high word is gone, so no partial
    // number may be returned.
    EXPECT_EQ(_read_bext_time_reference(write("short.wav", "RIFF", "bext" + bytes_le32(345) + bext.substr(0, 345))),
              std::nullopt);
    EXPECT_EQ(_read_bext_time_reference(write("rf64.wav", "RF64", "bext" + bytes_le32(346) + bext)), std::nullopt);
    // The opposite case: the chunk promises 346 bytes and the file ends after 100 of them.
    EXPECT_EQ(_read_bext_time_reference(write("cut.wav", "RIFF", "bext" + bytes_le32(346) + bext.substr(0, 100))),
              std::nullopt);
}

// A trailing number is not enough to give a depth: "G721_32" and "GSM610" yield 0, while "DPCM_16"
// and "ALAC_20" yield their digits. The floating-point names and the empty string yield 0 too.
TEST(BitDepth, FromSubtypeName) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"PCM_S8", 8}, {"PCM_U8", 8}, {"PCM_16", 16}, {"PCM_24", 24}, {"PCM_32", 32}, {"FLOAT", 0},
        {"DOUBLE", 0}, {"ALAC_20", 20}, {"DPCM_16", 16}, {"GSM610", 0}, {"G721_32", 0}, {"", 0}};
    for (const auto& [name, bits] : cases) EXPECT_EQ(bit_depth_from_subtype(name), bits) << name;
}

// The three halves are exact in binary, so they are true ties. Rounding away from zero would turn
// -24.5 into -25 and -22.5 into -23; -23.5 gives -24 under either rule.
TEST(Dialnorm, RoundsHalfToEven) {
    EXPECT_EQ(dialnorm_from_lufs(-24.5), -24);
    EXPECT_EQ(dialnorm_from_lufs(-23.5), -24);
    EXPECT_EQ(dialnorm_from_lufs(-22.5), -22);
    EXPECT_EQ(dialnorm_from_lufs(-23.4), -23);
    EXPECT_EQ(dialnorm_from_lufs(NaN), std::nullopt);
}

TEST(ChannelNames, EverySuffixOfTheTableNamesItsRole) {
    // Each of the twenty suffixes, the role it names and the label as written.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {".L", "L", "L"},       {".R", "R", "R"},       {".C", "C", "C"},       {".Ls", "Ls", "Ls"},
        {".Rs", "Rs", "Rs"},    {".LFE", "LFE", "LFE"}, {".Lfe", "LFE", "Lfe"}, {".Lss", "Lss", "Lss"},
        {".Rss", "Rss", "Rss"}, {".Lrs", "Lrs", "Lrs"}, {".Rrs", "Rrs", "Rrs"}, {".Ltm", "Ltm", "Ltm"},
        {".Rtm", "Rtm", "Rtm"}, {"_L", "L", "L"},       {"_R", "R", "R"},       {"_C", "C", "C"},
        {"_Ls", "Ls", "Ls"},    {"_Rs", "Rs", "Rs"},    {"_LFE", "LFE", "LFE"}, {"_Lfe", "LFE", "Lfe"}};
    // A suffix added to the table fails here until it gets a row of its own below.
    ASSERT_EQ(cases.size(), CHANNEL_SUFFIXES.size());
    for (const auto& [suffix, role, label] : cases) {
        // The stem already holds an underscore, so "_01" must not be mistaken for the start of the
        // suffix. Role and label differ just for the "Lfe" spellings, where the role is "LFE" and
        // the label keeps the file's case.
        const std::string path = "/x/Audio 3_01" + suffix + ".wav";
        EXPECT_EQ(_parse_channel_suffix(path), std::optional<std::string>(role)) << suffix;
        EXPECT_EQ(channel_suffix_of_file(path), std::optional<std::string>(label)) << suffix;
    }
    EXPECT_EQ(_parse_channel_suffix("Mix_print.Ls.wav"), std::optional<std::string>("Ls"));
    EXPECT_EQ(_parse_channel_suffix("Mix.wav"), std::nullopt);
    EXPECT_EQ(_parse_channel_suffix("Take.Alt.wav"), std::nullopt);
    EXPECT_EQ(_parse_channel_suffix("Mix.lfe.wav"), std::nullopt);  // the table's own cases only
    EXPECT_EQ(_parse_channel_suffix("/m/.L.wav"), std::nullopt);    // a suffix with no name before it
}

// Labels come from the suffixes first. Without one, a lone file is labelled by its channel count,
// and a file in a set by its position: "Amb_extra" stands second and becomes "Ch2".
TEST(ChannelNames, ClipChannelLabelsAreTheFilesOwnSuffixes) {
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        int channels;  // of the first file
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"5.1 set of mono files, as written", {"/m/Mx.L.wav", "/m/Mx.R.wav", "/m/Mx.C.wav", "/m/Mx.LFE.wav",
                                                 "/m/Mx.Ls.wav", "/m/Mx.Rs.wav"}, 1,
         {"L", "R", "C", "LFE", "Ls", "Rs"}},
        {"underscores and the table's mixed case", {"/m/Dx_Ls.wav", "/m/Dx_Rs.wav", "/m/Dx.Lfe.wav"}, 1,
         {"Ls", "Rs", "Lfe"}},
        {"5.1 set with underscores", {"/m/Mx_L.wav", "/m/Mx_R.wav", "/m/Mx_C.wav", "/m/Mx_Lfe.wav",
                                      "/m/Mx_Ls.wav", "/m/Mx_Rs.wav"}, 1, {"L", "R", "C", "Lfe", "Ls", "Rs"}},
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
    // A lower-case "ls" comes back unclassified, whereas "Mono", the label given to a
    // single-channel file without a suffix, is classified.
    EXPECT_FALSE(channel_role("ls").classified);
    EXPECT_TRUE(channel_role("Mono").classified);
}

} // namespace
} // namespace mql
