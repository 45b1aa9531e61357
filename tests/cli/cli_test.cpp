// The marquell-loudness program on files made here.
#include "testlib/host.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QFile>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>


extern char** environ;

namespace mql {
namespace {

using json = nlohmann::ordered_json;

int cli(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr) {
    return test::run_program(MQL_LOUDNESS_CLI, args, out, err);
}


// The tool running on its own (see test::RunningProgram).
class RunningCli : public test::RunningProgram {
public:
    RunningCli(const std::vector<std::string>& args, const std::string& err_path)
        : RunningProgram(MQL_LOUDNESS_CLI, args, err_path) {}
};

template <typename Pred>
bool wait_until(Pred done, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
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

// Names beyond ASCII come through whole, in the arguments and the output. On
// Windows the C runtime hands main() the arguments in the system's code page,
// and libsndfile's narrow open reads a path in it: such a file was "not found".
TEST_F(Cli, NamesBeyondAsciiComeThroughWhole) {
    const std::string take = dir_.root() + "/Sc\u00e8ne_\u00dc_\u266a.wav";
    test::write_wav(take, test::sine(48000 * 2, 1000.0, 0.125), 1);
    std::string out, err;
    EXPECT_EQ(cli({"-q", take, dir_.root() + "/Fehlt_\u00e4.wav"}, &out, &err), 1) << err;
    const json j = json::parse(out);
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["name"], "Sc\u00e8ne_\u00dc_\u266a");
    EXPECT_TRUE(j[0]["lufs"].is_number()) << j[0].dump();
    EXPECT_EQ(j[1]["error"], "Audio file not found on disk: Fehlt_\u00e4.wav");
    EXPECT_NE(err.find("Fehlt_\u00e4.wav"), std::string::npos) << err;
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

// A stop signal during the run cancels it: the passes stop at their next
// block and the tool exits with 130 without results.
TEST_F(Cli, StopSignalDuringTheRunCancelsIt) {
    const std::string longer = dir_.path("Long.wav");
    test::write_wav(longer, test::sine(48000 * 60, 1000.0, 0.125), 1, 48000, SF_FORMAT_PCM_16);
    std::vector<std::string> args = {"-j", "2"};
    for (int i = 0; i < 100; ++i) args.push_back(longer);  // minutes of work
    if (!test::stop_signals_supported()) GTEST_SKIP() << "the platform has no stop signals";
    for (bool interrupt : {true, false}) {
        SCOPED_TRACE(interrupt ? "SIGINT" : "SIGTERM");
        const std::string err_path = dir_.path("err.txt");
        RunningCli cli(args, err_path);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        test::send_stop_signal(cli.pid(), interrupt);
        std::string out;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(cli.finish(&out, std::chrono::seconds(20)), 130);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
        EXPECT_TRUE(out.empty()) << out;
        EXPECT_NE(test::read_file(err_path).find("marquell-loudness: interrupted"), std::string::npos);
    }
}

// Once the run is over, a stop signal no longer throws its results away. The
// tool is caught writing them: its output fills a pipe nobody reads yet, which
// it only writes to after the last clip was measured.
TEST_F(Cli, StopSignalAfterTheRunKeepsTheResults) {
    if (!test::stop_signals_supported()) GTEST_SKIP() << "the platform has no stop signals";
    const std::string err_path = dir_.path("err.txt");
    RunningCli cli({"-q", "-s", "EBU", tone_, dir_.path("Pair.L.wav") + "," + dir_.path("Pair.R.wav")}, err_path);
    ASSERT_TRUE(wait_until([&] { return cli.stdout_pending() > 0; }, std::chrono::seconds(60)));
    test::send_stop_signal(cli.pid(), true);
    std::string out;
    EXPECT_EQ(cli.finish(&out), 0) << test::read_file(err_path);
    EXPECT_EQ(test::read_file(err_path), "");
    const json j = json::parse(out);
    ASSERT_EQ(j.size(), 2u);
    for (const auto& clip : j) EXPECT_FALSE(clip.contains("error")) << clip["error"];
}

// A stop signal while the PDF report is being made stops it: no new file and
// no temporary one is left, an earlier report of that name stays as it was,
// and the tool exits with 130. The results file, written just before the
// report, says when the report has begun; many clips make the report long.
TEST_F(Cli, StopSignalDuringThePdfStopsIt) {
    if (!test::stop_signals_supported()) GTEST_SKIP() << "the platform has no stop signals";
    std::vector<std::string> args = {"-q", "-j", "8", "-s", "EBU", "-o", dir_.path("results.json"),
                                     "--pdf", dir_.path("report.pdf")};
    for (int i = 0; i < 24; ++i) args.push_back(tone_);
    test::write_file(dir_.path("report.pdf"), "earlier report");
    const std::string err_path = dir_.path("err.txt");
    RunningCli cli(args, err_path);
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(dir_.path("results.json")); },
                           std::chrono::seconds(240)))
        << test::read_file(err_path);
    test::send_stop_signal(cli.pid(), false);
    std::string out;
    EXPECT_EQ(cli.finish(&out, std::chrono::seconds(30)), 130) << test::read_file(err_path);
    EXPECT_NE(test::read_file(err_path).find("marquell-loudness: interrupted"), std::string::npos);
    EXPECT_EQ(test::read_file(dir_.path("report.pdf")), "earlier report");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir_.root_path()))
        if (e.path().filename().string().find("report.pdf") != std::string::npos) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"report.pdf"});
}

} // namespace
} // namespace mql
