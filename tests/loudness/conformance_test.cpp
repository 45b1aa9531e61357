// The analysis's programme loudness against two independent meters on the
// same files: libebur128 driven directly with its own channel map, and
// FFmpeg's ebur128 filter (Debian's program, used by the tests only). The EBU
// Tech 3341 and 3342 cases, stereo, 5.1 interleaved and 5.1 as per-channel
// sets under every suffix family, and the cases that were measured wrong.
#include "loudness/clip_analysis.h"
#include "loudness/standards.h"

#include "scripted_voxa.h"

#include "testlib/host.h"
#include "testlib/testlib.h"

#include <ebur128.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mql {
namespace {

constexpr int RATE = 48000;

// A 1 kHz sine at `dbfs` (peak level) for `seconds`.
std::vector<float> tone(double dbfs, double seconds, double freq = 1000.0) {
    return test::sine(static_cast<std::size_t>(seconds * RATE), freq, std::pow(10.0, dbfs / 20.0));
}

// Segments one after the other.
std::vector<float> joined(const std::vector<std::vector<float>>& parts) {
    std::vector<float> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct File {
    std::string name;
    std::vector<std::vector<float>> channels;
};

struct Case {
    const char* what;
    std::vector<File> files;
    std::optional<double> exact_lufs = std::nullopt; // the case's defined value, where it has one
    std::optional<double> exact_lra = std::nullopt;
    bool ffmpeg_joins = true;            // FFmpeg's figures are comparable (layout it knows, long enough)
};

// libebur128's channel for a role, by its own position names: the side
// surrounds at +-90 degrees, the surrounds and rear surrounds at +-110, the
// top channels in the upper layer, the LFE unused.
int reference_channel(const std::string& role) {
    static const std::map<std::string, int> positions = {
        {"L", EBUR128_LEFT},          {"R", EBUR128_RIGHT},          {"C", EBUR128_CENTER},
        {"LFE", EBUR128_UNUSED},      {"Lfe", EBUR128_UNUSED},       {"Ls", EBUR128_LEFT_SURROUND},
        {"Rs", EBUR128_RIGHT_SURROUND}, {"Lss", EBUR128_Mp090},      {"Rss", EBUR128_Mm090},
        {"Lrs", EBUR128_Mp110},       {"Rrs", EBUR128_Mm110},        {"Ltm", EBUR128_Up090},
        {"Rtm", EBUR128_Um090}};
    const auto it = positions.find(role);
    return it == positions.end() ? EBUR128_LEFT : it->second;  // unknown: a full-weight front channel
}

// The role a test file's name gives it: the part after the last "." or "_"
// of its stem.
std::string role_of(const std::string& name) {
    const std::string stem = name.substr(0, name.rfind('.'));
    const auto cut = stem.find_last_of("._");
    return cut == std::string::npos ? std::string() : stem.substr(cut + 1);
}

struct Figures {
    double lufs = NAN, lra = NAN;
};

// libebur128 over the samples as the files hold them (read back, so the
// quantisation is the same), files in sorted order as the analysis sorts.
Figures reference(const std::vector<std::string>& sorted_paths, const std::vector<std::string>& roles) {
    std::vector<std::vector<float>> data;
    std::vector<int> map;
    std::size_t frames = SIZE_MAX;
    for (std::size_t i = 0; i < sorted_paths.size(); ++i) {
        SF_INFO info{};
        SNDFILE* f = sf_open(sorted_paths[i].c_str(), SFM_READ, &info);
        EXPECT_NE(f, nullptr);
        std::vector<float> x(static_cast<std::size_t>(info.frames * info.channels));
        sf_readf_float(f, x.data(), info.frames);
        sf_close(f);
        if (sorted_paths.size() == 1) {
            // One interleaved file: its channels in the default order.
            static const std::vector<int> order6 = {EBUR128_LEFT, EBUR128_RIGHT, EBUR128_CENTER, EBUR128_UNUSED,
                                                    EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND};
            for (int c = 0; c < info.channels; ++c)
                map.push_back(info.channels == 6 ? order6[static_cast<std::size_t>(c)]
                              : info.channels == 1 ? EBUR128_CENTER
                                                   : (c == 0 ? EBUR128_LEFT : EBUR128_RIGHT));
            data.push_back(std::move(x));
            frames = static_cast<std::size_t>(info.frames);
        } else {
            map.push_back(reference_channel(roles[i]));
            frames = std::min(frames, static_cast<std::size_t>(info.frames));
            data.push_back(std::move(x));
        }
    }
    const std::size_t ch = map.size();
    std::vector<float> interleaved;
    if (sorted_paths.size() == 1) {
        interleaved = data[0];
    } else {
        interleaved.resize(frames * ch);
        for (std::size_t k = 0; k < frames; ++k)
            for (std::size_t c = 0; c < ch; ++c) interleaved[k * ch + c] = data[c][k];
    }
    ebur128_state* st = ebur128_init(static_cast<unsigned>(ch), RATE, EBUR128_MODE_I | EBUR128_MODE_LRA);
    for (std::size_t c = 0; c < ch; ++c) ebur128_set_channel(st, static_cast<unsigned>(c), map[c]);
    ebur128_add_frames_float(st, interleaved.data(), frames);
    Figures f;
    ebur128_loudness_global(st, &f.lufs);
    ebur128_loudness_range(st, &f.lra);
    ebur128_destroy(&st);
    if (!std::isfinite(f.lufs)) f.lufs = NAN;
    return f;
}

// FFmpeg's summary for the sorted paths: one file as it is, a set joined by
// its roles into 5.1(side) (L FL, R FR, C FC, LFE FL, Ls SL, Rs SR). FFmpeg
// is a tool of the machine (a Windows build reaches it through the host runner).
std::optional<Figures> ffmpeg(const std::vector<std::string>& sorted_paths, const std::vector<std::string>& roles) {
    std::vector<std::string> args = {"-hide_banner", "-nostats"};
    for (const auto& p : sorted_paths) {
        args.push_back("-i");
        args.push_back(test::host_path(p));
    }
    if (sorted_paths.size() == 1) {
        args.insert(args.end(), {"-filter:a", "ebur128", "-f", "null", "-"});
    } else {
        static const std::map<std::string, std::string> channel = {
            {"L", "FL"}, {"R", "FR"}, {"C", "FC"}, {"LFE", "LFE"}, {"Lfe", "LFE"}, {"Ls", "SL"}, {"Rs", "SR"}};
        std::string graph, map;
        for (std::size_t i = 0; i < sorted_paths.size(); ++i) {
            graph += "[" + std::to_string(i) + ":a]";
            map += (i ? "|" : "") + std::to_string(i) + ".0-" + channel.at(roles[i]);
        }
        const std::string layout = sorted_paths.size() == 2 ? "stereo" : "5.1(side)";
        graph += "join=inputs=" + std::to_string(sorted_paths.size()) + ":channel_layout=" + layout + ":map=" + map +
                 "[m];[m]ebur128[out]";
        args.insert(args.end(), {"-filter_complex", graph, "-map", "[out]", "-f", "null", "-"});
    }
    std::string err;
    if (test::run_host_tool("ffmpeg", args, nullptr, &err) != 0) return std::nullopt;
    const auto at = err.rfind("Summary:");
    if (at == std::string::npos) return std::nullopt;
    const std::string summary = err.substr(at);
    const auto value = [&](const std::string& key) {
        const auto k = summary.find(key);
        return k == std::string::npos ? NAN : std::strtod(summary.c_str() + k + key.size(), nullptr);
    };
    return Figures{value("I:"), value("LRA:")};
}

// A 5.1 programme whose channels sit at different levels: L and R at -28, C at
// -24, the LFE at -20 and the surrounds at -30 dBFS read -23.02 LUFS when
// every channel has its role (the LFE left out, the surrounds at 1.41).
std::vector<File> surround_set(const std::vector<std::string>& names) {
    const std::vector<double> levels = {-28, -28, -24, -20, -30, -30};  // L R C LFE Ls Rs
    std::vector<File> files;
    for (std::size_t i = 0; i < names.size(); ++i)
        files.push_back({names[i], {tone(levels[i], 10.0, i == 3 ? 60.0 : 1000.0)}});
    return files;
}

TEST(Conformance, ProgrammeLoudnessAgainstLibebur128AndFfmpeg) {
    const double s = 1.0;
    const std::vector<Case> cases = {
        // EBU Tech 3341, minimum requirements (stereo 1 kHz).
        {"3341 case 1: -23 dBFS", {{"c1.wav", {tone(-23, 20 * s), tone(-23, 20 * s)}}}, -23.0, std::nullopt},
        {"3341 case 2: -33 dBFS", {{"c2.wav", {tone(-33, 20 * s), tone(-33, 20 * s)}}}, -33.0, std::nullopt},
        {"3341 case 3: -36, -23, -36", {{"c3.wav", {joined({tone(-36, 10), tone(-23, 60), tone(-36, 10)}),
                                                     joined({tone(-36, 10), tone(-23, 60), tone(-36, 10)})}}},
         -23.0, std::nullopt},
        {"3341 case 5: -26, -20, -26", {{"c5.wav", {joined({tone(-26, 20), tone(-20, 20.1), tone(-26, 20)}),
                                                     joined({tone(-26, 20), tone(-20, 20.1), tone(-26, 20)})}}},
         -23.0, std::nullopt},
        // EBU Tech 3342, loudness range.
        {"3342 case 1: -20, -30", {{"r1.wav", {joined({tone(-20, 20), tone(-30, 20)}), joined({tone(-20, 20), tone(-30, 20)})}}},
         std::nullopt, 10.0},
        {"3342 case 3: -40, -20", {{"r3.wav", {joined({tone(-40, 20), tone(-20, 20)}), joined({tone(-40, 20), tone(-20, 20)})}}},
         std::nullopt, 20.0},
        {"3342 case 4: -50, -35, -20, -35, -50",
         {{"r4.wav", {joined({tone(-50, 20), tone(-35, 20), tone(-20, 20), tone(-35, 20), tone(-50, 20)}),
                      joined({tone(-50, 20), tone(-35, 20), tone(-20, 20), tone(-35, 20), tone(-50, 20)})}}},
         std::nullopt, 15.0},
        {"stereo noise", {{"noise.wav", {test::noise(10 * RATE, 0.3, 7), test::noise(10 * RATE, 0.1, 8)}}}},
        {"5.1 interleaved (L R C LFE Ls Rs)",
         {{"print.wav", [] {
               std::vector<std::vector<float>> ch;
               for (const File& f : surround_set({"L", "R", "C", "LFE", "Ls", "Rs"})) ch.push_back(f.channels[0]);
               return ch;
           }()}},
         -23.02, std::nullopt},
        // 5.1 as per-channel sets: every suffix family reads the same.
        {"5.1 set .L .R .C .LFE .Ls .Rs", surround_set({"X.L.wav", "X.R.wav", "X.C.wav", "X.LFE.wav", "X.Ls.wav", "X.Rs.wav"}),
         -23.02, std::nullopt},
        {"5.1 set with .Lfe", surround_set({"X.L.wav", "X.R.wav", "X.C.wav", "X.Lfe.wav", "X.Ls.wav", "X.Rs.wav"}),
         -23.02, std::nullopt},
        {"5.1 set _L _R _C _LFE _Ls _Rs", surround_set({"X_L.wav", "X_R.wav", "X_C.wav", "X_LFE.wav", "X_Ls.wav", "X_Rs.wav"}),
         -23.02, std::nullopt},
        {"5.1 set with _Lfe", surround_set({"X_L.wav", "X_R.wav", "X_C.wav", "X_Lfe.wav", "X_Ls.wav", "X_Rs.wav"}),
         -23.02, std::nullopt},
        {"5.1 set, families mixed", surround_set({"X.L.wav", "X.R.wav", "X_C.wav", "X_Lfe.wav", "X.Ls.wav", "X_Rs.wav"}),
         -23.02, std::nullopt},
        {"stereo set", {{"Y.L.wav", {tone(-23, 10)}}, {"Y.R.wav", {tone(-23, 10)}}}, -23.0, std::nullopt},
        // Roles FFmpeg's join above does not take: libebur128 only.
        {"7.1 set with side and rear surrounds",
         {{"Z.L.wav", {tone(-28, 10)}}, {"Z.R.wav", {tone(-28, 10)}}, {"Z.C.wav", {tone(-24, 10)}},
          {"Z.LFE.wav", {tone(-20, 10, 60.0)}}, {"Z.Lss.wav", {tone(-33, 10)}}, {"Z.Rss.wav", {tone(-33, 10)}},
          {"Z.Lrs.wav", {tone(-33, 10)}}, {"Z.Rrs.wav", {tone(-33, 10)}}},
         std::nullopt, std::nullopt, false},
        {"top channels at full weight",
         {{"T.L.wav", {tone(-26, 10)}}, {"T.R.wav", {tone(-26, 10)}}, {"T.Ltm.wav", {tone(-30, 10)}},
          {"T.Rtm.wav", {tone(-30, 10)}}},
         std::nullopt, std::nullopt, false},
        {"files without roles: full-weight front channels",
         {{"A.wav", {tone(-26, 10)}}, {"B.wav", {tone(-26, 10)}}}, -26.0, std::nullopt, false},
    };
    AnalysisOptions opts;
    opts.run_voxa = false;
    opts.run_leqm = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        std::vector<std::string> paths;
        for (const File& f : c.files) {
            paths.push_back(dir.path(f.name));
            test::write_wav(paths.back(), test::interleave(f.channels), static_cast<int>(f.channels.size()));
        }
        std::vector<std::string> sorted = paths;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::string> roles;
        for (const auto& p : sorted) roles.push_back(role_of(p.substr(p.rfind('/') + 1)));

        const LoudnessResult r = _analyse("clip", "", paths, 0, opts, AnalysisContext{});
        ASSERT_FALSE(r.is_error()) << *r.error;
        const Figures ref = reference(sorted, roles);
        // The same samples through the same meter: the analysis keeps every
        // digit (verdicts are decided on these, not on a printed decimal).
        EXPECT_NEAR(r.lufs, ref.lufs, 1e-6);
        EXPECT_NEAR(r.lra, ref.lra, 0.1);
        if (c.exact_lufs) {
            EXPECT_NEAR(r.lufs, *c.exact_lufs, *c.exact_lufs == -23.02 ? 0.01 : 0.1);
        }
        if (c.exact_lra) {
            EXPECT_NEAR(r.lra, *c.exact_lra, 1.0);
        }
        const bool unknown_roles = std::string(c.what).find("without roles") != std::string::npos;
        EXPECT_EQ(r.info.empty(), !unknown_roles) << r.info;
        if (c.ffmpeg_joins) {
            const auto ff = ffmpeg(sorted, roles);
            ASSERT_TRUE(ff);
            EXPECT_NEAR(r.lufs, ff->lufs, 0.06);
            EXPECT_NEAR(r.lra, ff->lra, 0.2);  // FFmpeg prints one decimal
        }
    }
}

// The short-term series, a reading every 100 ms, is libebur128's short-term
// loudness at each reading (summed here from 100 ms blocks): a level that
// changes, and silence, which reads as the graphs' floor.
TEST(Conformance, ShortTermSeriesIsLibebur128s) {
    std::vector<float> left = joined({test::noise(4 * RATE, 0.3, 3), std::vector<float>(2 * RATE, 0.0f),
                                      tone(-30, 5.55)});
    std::vector<float> right = joined({test::noise(4 * RATE, 0.05, 4), std::vector<float>(2 * RATE, 0.0f),
                                       tone(-20, 5.55)});
    test::TempDir dir;
    test::write_wav(dir.path("st.wav"), test::interleave({left, right}), 2, RATE, SF_FORMAT_FLOAT);
    AnalysisOptions opts;
    opts.run_voxa = false;
    opts.run_leqm = false;
    const LoudnessResult r = _analyse("st", "", {dir.path("st.wav")}, 0, opts, AnalysisContext{});
    ASSERT_FALSE(r.is_error()) << *r.error;

    ebur128_state* st = ebur128_init(2, RATE, EBUR128_MODE_S);
    const std::vector<float> x = test::interleave({left, right});
    std::vector<std::pair<double, double>> want;
    for (std::size_t pos = 0; pos + 4800 <= left.size(); pos += 4800) {
        ebur128_add_frames_float(st, x.data() + 2 * pos, 4800);
        double v = 0;
        ebur128_loudness_shortterm(st, &v);
        want.emplace_back(static_cast<double>(pos + 4800) / RATE, std::isfinite(v) ? std::max(v, -120.691) : -120.691);
    }
    ebur128_destroy(&st);
    ASSERT_EQ(r.st_data.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_DOUBLE_EQ(r.st_data[k].first, want[k].first) << k;
        EXPECT_NEAR(r.st_data[k].second, want[k].second, 1e-6) << "reading " << k;
    }
}

// Not measured is NaN: too short for a gating block, digital silence.
// Every verdict of such a clip is undetermined and it has no dialnorm.
TEST(Conformance, NothingMeasuredIsNaNAndEveryVerdictUndetermined) {
    struct Row {
        const char* what;
        std::vector<float> samples;
    };
    const std::vector<Row> rows = {
        {"0.2 s sine at -23 dBFS", tone(-23, 0.2)},
        {"digital silence", std::vector<float>(5 * RATE, 0.0f)},
    };
    AnalysisOptions opts;
    opts.run_voxa = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempDir dir;
        test::write_wav(dir.path("x.wav"), row.samples, 1);
        const LoudnessResult r = _analyse("x", "", {dir.path("x.wav")}, 0, opts, AnalysisContext{});
        ASSERT_FALSE(r.is_error()) << *r.error;
        EXPECT_TRUE(std::isnan(r.lufs)) << r.lufs;
        EXPECT_TRUE(std::isnan(r.lra)) << r.lra;
        EXPECT_FALSE(r.dialnorm.has_value());
        // Every standard with a loudness limit (the trailer limit is Leq(m) alone).
        for (const auto& [name, spec] : DELIVERY_STANDARDS)
            if (spec.lufs) {
                EXPECT_EQ(_passes_standard(r, spec), std::nullopt) << name;
            }
    }
}

// A steady tone has no loudness range, however short, down to one
// short-term window; below that the range is not measured.
TEST(Conformance, ShortTonesHaveNoRange) {
    AnalysisOptions opts;
    opts.run_voxa = false;
    opts.run_leqm = false;
    for (const double seconds : {2.9, 3.0, 3.2, 3.4, 4.0}) {
        SCOPED_TRACE(seconds);
        test::TempDir dir;
        test::write_wav(dir.path("t.wav"), tone(-20, seconds), 1);
        const LoudnessResult r = _analyse("t", "", {dir.path("t.wav")}, 0, opts, AnalysisContext{});
        EXPECT_NEAR(r.lufs, -23.0, 0.1);
        if (seconds < 3.0) {
            EXPECT_TRUE(std::isnan(r.lra)) << r.lra;
        } else {
            EXPECT_NEAR(r.lra, 0.0, 0.1);
        }
        EXPECT_EQ(_passes_standard(r, DELIVERY_STANDARDS.at("EBU R128")), true);
    }
    // DC alone: only the filter's settling is heard, and it has no range either.
    test::TempDir dir;
    test::write_wav(dir.path("dc.wav"), std::vector<float>(5 * RATE, 0.25f), 1);
    const LoudnessResult dc = _analyse("dc", "", {dir.path("dc.wav")}, 0, opts, AnalysisContext{});
    EXPECT_NEAR(dc.lra, 0.0, 0.1);
}

// Digital clips at the format's full-scale codes: an integer file reaches
// +full scale one code below 1.0, which a rule of |x| >= 1 never counted.
TEST(Conformance, ClipsCountedAtTheFormatsFullScaleCodes) {
    // Codes as 32-bit left-justified integers: libsndfile keeps the top bits.
    const auto write = [](const std::string& path, int subtype, const std::vector<int>& codes) {
        SF_INFO info{};
        info.samplerate = RATE;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | subtype;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        sf_write_int(f, codes.data(), static_cast<sf_count_t>(codes.size()));
        sf_close(f);
    };
    struct Row {
        const char* what;
        int subtype;
        int high, low;            // codes for clipped peaks, as 32-bit integers
        std::int64_t expected;
    };
    const int one_below_16 = INT_MAX - (1 << 16), one_below_24 = INT_MAX - (1 << 8);
    const std::vector<Row> rows = {
        {"16-bit, positive side only", SF_FORMAT_PCM_16, INT_MAX, 0, 110000},
        {"24-bit, positive side only", SF_FORMAT_PCM_24, INT_MAX, 0, 110000},
        {"16-bit, both sides", SF_FORMAT_PCM_16, INT_MAX, INT_MIN, 110000},
        {"24-bit, both sides", SF_FORMAT_PCM_24, INT_MAX, INT_MIN, 110000},
        {"16-bit, one code below full scale", SF_FORMAT_PCM_16, one_below_16, INT_MIN + (1 << 16), 0},
        {"24-bit, one code below full scale", SF_FORMAT_PCM_24, one_below_24, INT_MIN + (1 << 8), 0},
    };
    AnalysisOptions opts;
    opts.run_voxa = false;
    opts.run_leqm = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempDir dir;
        // A loud sine squared off at the codes: 110,000 samples at the top
        // (or 55,000 at each end).
        std::vector<int> codes(5 * RATE, 0);
        std::int64_t placed = 0;
        for (std::size_t k = 0; k < codes.size() && placed < 110000; k += 2) {
            const bool top = row.low == 0 || (placed % 2 == 0);
            codes[k] = top ? row.high : row.low;
            ++placed;
        }
        write(dir.path("c.wav"), row.subtype, codes);
        const LoudnessResult r = _analyse("c", "", {dir.path("c.wav")}, 0, opts, AnalysisContext{});
        ASSERT_FALSE(r.is_error()) << *r.error;
        EXPECT_EQ(r.clip_count, row.expected);
    }
}

// Speech share: a mix with one 400 ms block of speech in 30 s is judged for
// Netflix by its programme loudness; a dialogue clip keeps the dialogue gate.
class SpeechShare : public test::ScriptedVoxaTest {};

TEST_F(SpeechShare, LittleDialogueIsJudgedOnTheProgrammeForNetflix) {
    test::TempDir dir;
    // The scripted classifier hears speech where a frame's peak passes 0.05.
    std::vector<float> mix = tone(-30, 30.0, 400.0);  // peak 0.032: never speech
    for (std::size_t k = 19200 * 10; k < 19200 * 11; ++k) mix[k] *= 4.0f;  // one block at 0.13
    test::write_wav(dir.path("mix.wav"), mix, 1);
    test::write_wav(dir.path("dialogue.wav"), tone(-12, 30.0, 400.0), 1);
    AnalysisOptions opts;
    opts.run_leqm = false;
    AnalysisContext ctx;
    ctx.voxa = voxa();
    const StandardSpec& netflix = DELIVERY_STANDARDS.at("Netflix");

    const LoudnessResult m = _analyse("mix", "", {dir.path("mix.wav")}, 0, opts, ctx);
    ASSERT_FALSE(m.is_error()) << *m.error;
    EXPECT_NEAR(m.speech_pct, 100.0 / 75.0, 1e-9);
    EXPECT_EQ(verdict_basis(m, netflix), "programme, speech 1 %");
    EXPECT_TRUE(judged_on_programme(m, netflix));
    // Judged on its integrated loudness (about -33 LUFS: too quiet for
    // -24 +/- 2), although its one dialogue block sits at about -21 LUFS.
    EXPECT_LT(m.lufs, -26.0);
    EXPECT_EQ(_passes_standard(m, netflix), false);
    EXPECT_EQ(verdict_basis(m, DELIVERY_STANDARDS.at("Amazon")), "dialogue, speech 1 %");

    const LoudnessResult d = _analyse("dialogue", "", {dir.path("dialogue.wav")}, 0, opts, ctx);
    ASSERT_FALSE(d.is_error()) << *d.error;
    EXPECT_GT(d.speech_pct, 90.0);
    EXPECT_FALSE(judged_on_programme(d, netflix));
    EXPECT_EQ(verdict_basis(d, netflix).rfind("dialogue, speech ", 0), 0u);
    LoudnessResult louder = d;
    louder.lufs = -24.0;  // the programme figure does not matter here
    EXPECT_EQ(_passes_standard(louder, netflix), _passes_standard(d, netflix));
}

} // namespace
} // namespace mql
