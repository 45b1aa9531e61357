// The marquell-loudness program on files made here.
#include "testlib/testlib.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace mql {
namespace {

using json = nlohmann::ordered_json;

int cli(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr) {
    return test::run_program(MQL_LOUDNESS_CLI, args, out, err);
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // A 1 kHz tone at about -21 LUFS, and the same as two per-channel files.
        tone_ = dir_.path("Tone.wav");
        test::write_wav(tone_, test::sine(48000 * 2, 1000.0, 0.125), 1);
        test::write_wav(dir_.path("Pair.L.wav"), test::sine(48000, 1000.0, 0.125), 1);
        test::write_wav(dir_.path("Pair.R.wav"), test::sine(48000, 1000.0, 0.125), 1);
    }
    test::TempDir dir_;
    std::string tone_;
};

TEST_F(Cli, JsonHasEveryFieldAndTheChosenVerdicts) {
    std::string out, err;
    ASSERT_EQ(cli({"--standard", "ebu,Cinema Trailer", "-j", "2", tone_,
                   dir_.path("Pair.R.wav") + "," + dir_.path("Pair.L.wav")},
                  &out, &err),
              0)
        << err;
    const json j = json::parse(out);
    ASSERT_EQ(j.size(), 2u);
    const std::vector<std::string> keys = {"name", "track", "file", "duration", "sample_rate", "channels",
                                           "bit_depth", "lufs", "lra", "true_peak", "leqm", "peak_time",
                                           "wf_max", "wf_min", "start_tc", "st_data", "clip_count", "ch_peaks_db",
                                           "ch_labels", "dialnorm", "fps", "dialog_lufs", "dialog_info", "verdicts"};
    for (const auto& clip : j)
        for (const auto& k : keys) EXPECT_TRUE(clip.contains(k)) << k;
    EXPECT_EQ(j[0]["name"], "Tone");
    EXPECT_EQ(j[1]["name"], "Pair");
    EXPECT_EQ(j[1]["file"], "Pair.L.wav (+1 ch files)");
    EXPECT_EQ(j[1]["ch_labels"], json({"L", "R"}));
    EXPECT_NEAR(j[0]["lufs"].get<double>(), -21.1, 0.2);
    EXPECT_TRUE(j[0]["leqm"].is_number());      // Cinema Trailer asks for Leq(m)
    EXPECT_TRUE(j[0]["dialog_lufs"].is_null()); // no dialogue-gated standard chosen
    EXPECT_EQ(j[0]["verdicts"], json({{"EBU R128", "fail"}, {"Cinema Trailer", "pass"}}));
    EXPECT_NE(err.find("Measured 2 of 2 clips"), std::string::npos) << err;
}

TEST_F(Cli, SpeechGetsADialogueGatedLoudness) {
    const std::string speech = dir_.path("Dialog.wav");
    if (!test::make_speech_wav(speech, "Good evening. Here is the news. The committee met today and agreed on "
                                       "a new plan for the harbour, which opens next spring."))
        GTEST_SKIP() << "espeak-ng is not available";
    std::string out, err;
    ASSERT_EQ(cli({"-q", speech}, &out, &err), 0) << err;
    EXPECT_TRUE(err.empty()) << err;
    const json j = json::parse(out);
    EXPECT_TRUE(j[0]["dialog_lufs"].is_number()) << j[0]["dialog_info"];
    EXPECT_EQ(j[0]["verdicts"].size(), 7u);
}

TEST_F(Cli, ExitStatuses) {
    std::string out, err;
    EXPECT_EQ(cli({tone_, dir_.path("missing.wav")}, &out, &err), 1);
    EXPECT_NE(err.find("missing.wav"), std::string::npos);
    EXPECT_EQ(json::parse(out)[1]["error"], "Audio file not found on disk: missing.wav");

    EXPECT_EQ(cli({"--check", "-s", "EBU", "-q", tone_}, &out, &err), 3);
    EXPECT_NE(err.find("fails EBU R128"), std::string::npos) << err;
    EXPECT_EQ(cli({"--check", "-s", "YT", "-q", tone_}, &out, &err), 0) << err;
    EXPECT_EQ(cli({"-s", "EBU", "-q", tone_}, &out, &err), 0); // a failed standard alone is no error

    EXPECT_EQ(cli({"--help"}, &out, &err), 0);
    EXPECT_NE(out.find("Usage: marquell-loudness"), std::string::npos);
}

TEST_F(Cli, BadUsage) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--frobnicate", "x.wav"}, "unknown option '--frobnicate'"},
        {{}, "no clips given"},
        {{"-j", "9", "x.wav"}, "--workers"},
        {{"-j"}, "needs a value"},
        {{"-s", "Netflux", "x.wav"}, "unknown standard 'Netflux'"},
        {{"--format", "xml", "x.wav"}, "unknown format"},
        {{"--check=yes", "x.wav"}, "takes no value"}};
    for (const auto& [args, message] : cases) {
        std::string out, err;
        EXPECT_EQ(cli(args, &out, &err), 2) << message;
        EXPECT_NE(err.find(message), std::string::npos) << err;
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(Cli, CsvToAFile) {
    const std::string csv = dir_.path("out/report.csv");
    std::string out, err;
    ASSERT_EQ(cli({"-f", "csv", "-o", csv, "-s", "EBU", "-s", "YT", "-q", tone_, dir_.path("nope.wav")}, &out, &err), 1);
    EXPECT_TRUE(out.empty());
    std::ifstream in(csv);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("name,track,file,duration,", 0), 0u);
    EXPECT_NE(lines[0].find(",error,EBU,YT"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(",fail,pass"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("Audio file not found on disk: nope.wav"), std::string::npos) << lines[2];
}

} // namespace
} // namespace mql
