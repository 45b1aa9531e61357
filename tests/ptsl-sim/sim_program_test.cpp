// The ptsl-sim and ptsl-sim-demo programs as separate processes.
#include "session_model.h"
#include "sim_server.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sndfile.h>

#include "testlib/host.h"

#include <chrono>
#include <regex>
#include <thread>

using namespace mql::sim;
using namespace mql::sim::test;

// The count covers all commands: registration is the first, the session name the second, and both
// get their answers before the program ends with status 0.
TEST(SimProgram, ExitAfterQuitsAbruptlyAfterAnswering) {
    TempDir dir;
    const fs::path session = make_fixture_session(dir.root_path());
    const fs::path log = dir.root_path() / "commands.log";
    // Port 0 lets the system pick a free port, so tests can run side by side. port() reports the
    // one chosen.
    SimProcess sim({"--session", session.string(), "--listen", "127.0.0.1:0", "--exit-after", "2", "--log",
                    log.string()});
    ASSERT_GT(sim.port(), 0) << sim.output();
    RawClient client(sim.port());
    EXPECT_TRUE(client.send(ptsl::CId_RegisterConnection, ojson{{"company_name", "Brackwater"}}).completed());
    const Reply second = client.send(ptsl::CId_GetSessionName);
    EXPECT_TRUE(second.completed());  // the second answer still arrives
    EXPECT_EQ(second.body.value("session_name", ""), "Smoke Test");
    EXPECT_EQ(sim.wait(10), 0);
    // Sent after wait() has seen the process end, so nothing listens on the port any more: the
    // call fails as UNAVAILABLE instead of running into its 3 second deadline.
    const Reply third = client.send(ptsl::CId_GetSessionName, std::string(), 3);
    EXPECT_EQ(third.status.error_code(), grpc::StatusCode::UNAVAILABLE);
    std::string out = sim.output();
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end()); // a Windows console's line ends
    // The whole output is compared, so one more line printed at start or on the way out would fail
    // the test.
    EXPECT_EQ(out, "LISTENING " + std::to_string(sim.port()) + "\n");
    const std::string logged = read_file(log);
    // One line for each of the two answered commands. Both must have reached the disk although the
    // program quits abruptly.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2);
}

// The count after the equals sign belongs to the named command: the first rename is answered, the
// second is carried out on disk and then the program quits without a reply.
TEST(SimProgram, DiesAfterActingWithoutAnswering) {
    TempDir dir;
    const fs::path session = make_fixture_session(dir.root_path());
    SimProcess sim({"--session", session.string(), "--listen", "127.0.0.1:0", "--die-after", "RenameTargetClip=2",
                    "--save-on-exit"});
    ASSERT_GT(sim.port(), 0) << sim.output();
    RawClient client(sim.port());
    auto rename = [&client](const char* from, const char* to) {
        return client.send(ptsl::CId_RenameTargetClip, ojson{{"clip_name", from}, {"new_name", to}, {"rename_file", true}}, 5);
    };
    EXPECT_TRUE(rename("Dx_05", "A1").completed());
    const Reply second = rename("Dx_01", "A2");
    EXPECT_FALSE(second.status.ok());
    EXPECT_EQ(sim.wait(10), 0);
    EXPECT_TRUE(fs::exists(dir.root_path() / "Audio Files" / "A2.wav"));  // carried out, never answered
    // Written back on the way out: a stand-in started again serves the renames.
    const Session saved = load_session(session);
    // The first clip of the first track was Dx_01, so its new name shows that the unanswered
    // rename reached the saved session too.
    EXPECT_EQ(saved.tracks[0].clips[0].name, "A2");
}

// The state file is written by another process at its own pace, so the test polls it instead of
// reading it once after a command.
TEST(SimProgram, StateFileFollowsTheSession) {
    TempDir dir;
    const fs::path session = make_fixture_session(dir.root_path());
    const fs::path state = dir.root_path() / "state.json";
    SimProcess sim({"--session", session.string(), "--listen", "127.0.0.1:0", "--state", state.string()});
    ASSERT_GT(sim.port(), 0) << sim.output();
    const auto first_clip = [&]() -> std::string {
        try {
            // at() throws where [] would be undefined on an empty list, so a session without
            // tracks or clips also ends in the handler below and counts as not ready.
            return load_session(state).tracks.at(0).clips.at(0).name;
        } catch (const std::exception&) {
            return {};  // not written yet
        }
    };
    const auto wait_for = [&](const std::string& name) {
        // Polls for at most 200 x 25 ms, about 5 seconds. The name is read once more afterwards
        // and returned, so that a timeout shows the name last seen in the failure message.
        for (int i = 0; i < 200 && first_clip() != name; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return first_clip();
    };
    EXPECT_EQ(wait_for("Dx_01"), "Dx_01");  // the session as it was opened
    RawClient client(sim.port());
    EXPECT_TRUE(client.send(ptsl::CId_RenameTargetClip, ojson{{"clip_name", "Dx_01"}, {"new_name", "A1"}, {"rename_file", true}}, 5)
                    .completed());
    EXPECT_EQ(wait_for("A1"), "A1");
    // The session file itself is left as it was.
    EXPECT_EQ(load_session(session).tracks.at(0).clips.at(0).name, "Dx_01");
}

TEST(SimProgram, StopsCleanlyOnSignalsAndRefusesBadStarts) {
    TempDir dir;
    const fs::path session = make_fixture_session(dir.root_path());
    // (Windows has no stop signals to send: there the stand-in is ended like Pro Tools, by closing it.)
    for (const bool interrupt : {false, true}) {
        // Leaves the loop and not the test: the refused starts below are checked on systems
        // without stop signals too.
        if (!mql::test::stop_signals_supported()) break;
        SimProcess sim({"--session", session.string(), "--listen", "127.0.0.1:0", "--delay", "GetClipList=60000"});
        ASSERT_GT(sim.port(), 0);
        RawClient client(sim.port());
        EXPECT_TRUE(client.send(ptsl::CId_GetPTSLVersion).completed());
        ASSERT_TRUE(sim.request_stop(interrupt));
        EXPECT_EQ(sim.wait(10), 0) << (interrupt ? "SIGINT" : "SIGTERM");
    }
    // A busy port, a missing session file and a bad switch end the program with an error.
    SimProcess first({"--session", session.string(), "--listen", "127.0.0.1:0"});
    ASSERT_GT(first.port(), 0);
    // `first` stays alive to the end of the test, which keeps its port taken while `busy` tries to
    // listen on it.
    SimProcess busy({"--session", session.string(), "--listen", "127.0.0.1:" + std::to_string(first.port())});
    // port() is 0 for a program that never came to listen.
    EXPECT_EQ(busy.port(), 0);
    EXPECT_EQ(busy.wait(10), 1);
    SimProcess missing({"--session", (dir.root_path() / "none.json").string(), "--listen", "127.0.0.1:0"});
    EXPECT_EQ(missing.wait(10), 1);
    SimProcess bad({"--session", session.string(), "--exit-after", "soon"});
    // Status 2 marks a switch that cannot be parsed, as opposed to 1 for a start that failed with
    // well-formed switches.
    EXPECT_EQ(bad.wait(10), 2);
}

namespace {

// The first element is the program and the rest are its arguments. An empty list throws from at().
int run(const std::vector<std::string>& args) {
    return mql::test::run_program(args.at(0), std::vector<std::string>(args.begin() + 1, args.end()));
}

// Keeps empty cells, so the result always has one element more than there are separators: "a\t\tb"
// gives three cells and an empty string gives one. The count of cells per line below relies on
// this.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

} // namespace

// Runs the generator, checks its audio files and session one by one, then serves that session
// in-process and checks the exported text against the same counts.
TEST(SimDemo, WritesRealBroadcastWavesAndAPlausibleSession) {
    TempDir dir;
    ASSERT_EQ(run({PTSL_SIM_DEMO_BIN, "--out", dir.root_path().string()}), 0);
    const Session s = load_session(dir.root_path() / "session.json");
    EXPECT_EQ(s.start_timecode, "01:00:00:00");
    EXPECT_GE(s.tracks.size(), 6u);
    int off_timeline = 0, multichannel = 0, fades = 0, crossfades = 0, unselected = 0;
    for (const auto& f : s.files) {
        off_timeline += s.file_on_timeline(f) ? 0 : 1;
        SF_INFO info{};
        SNDFILE* snd = sf_open(f.abs_path.string().c_str(), SFM_READ, &info);
        ASSERT_NE(snd, nullptr) << f.abs_path;
        EXPECT_EQ(info.samplerate, 48000) << f.abs_path;
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24) << f.abs_path;
        EXPECT_EQ(info.channels, 1);
        EXPECT_GT(info.frames, 10000);
        SF_BROADCAST_INFO bext{};
        EXPECT_EQ(sf_command(snd, SFC_GET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE) << f.abs_path;
        // At or after 01:00:00:00 at 23.976 fps.
        const std::uint64_t ref = (static_cast<std::uint64_t>(bext.time_reference_high) << 32) | bext.time_reference_low;
        // One hour of timecode is 3600 x 24 = 86400 frames. At 24000/1001 frames a second they
        // last 3603.6 seconds, which at 48000 Hz is 172972800 samples.
        EXPECT_GE(ref, 172972800u) << f.abs_path;
        sf_close(snd);
    }
    for (const auto& t : s.tracks) {
        multichannel += t.layout != "Mono" ? 1 : 0;
        unselected += t.selected ? 0 : 1;
        for (std::size_t i = 0; i < t.clips.size(); ++i) {
            fades += (t.clips[i].fade_in || t.clips[i].fade_out) ? 1 : 0;
            // Two neighbours count as a crossfade when the earlier clip ends after the later one
            // starts. The test for i > 0 comes first because i - 1 would wrap around at zero.
            crossfades += (i > 0 && t.clips[i - 1].end > t.clips[i].start) ? 1 : 0;
        }
    }
    EXPECT_GE(off_timeline, 2);
    EXPECT_GE(multichannel, 2);
    EXPECT_GE(fades, 2);
    EXPECT_GE(crossfades, 1);
    EXPECT_GE(unselected, 1);

    SimServer server;
    ASSERT_TRUE(server.start((dir.root_path() / "session.json").string()));
    RawClient client(server.port());
    const Reply r = client.send(ptsl::CId_ExportSessionInfoAsText,
                                ojson{{"include_track_edls", true}, {"track_list_type", "SelectedTracksOnly"},
                                      {"text_as_file_format", "UTF8"}, {"output_type", "ESI_String"}});
    ASSERT_TRUE(r.completed());
    const std::string text = r.body["session_info"];
    const std::regex event(R"((\d+) {0,7}\t(\d+) {0,7}\t.{30,}\t {0,13}\d+\t {0,13}\d+\t {0,13}\d+\t(Muted|Unmuted))");
    int events = 0, tracks = 0;
    for (const auto& line : split(text, '\n')) {
        if (line.rfind("TRACK NAME:\t", 0) == 0) ++tracks;
        const auto cells = split(line, '\t');
        // Event rows have seven cells, and so does the column heading, which is told apart by its
        // first cell.
        if (cells.size() == 7 && cells[0] != "CHANNEL ") {
            EXPECT_TRUE(std::regex_match(line, event)) << line;
            // The last three numbers are start, end and length. stoll skips the spaces that pad
            // them on the left.
            EXPECT_EQ(std::stoll(cells[5]), std::stoll(cells[4]) - std::stoll(cells[3])) << line;
            ++events;
        }
    }
    // The export asked for selected tracks, so the headings must number all tracks less the
    // unselected ones counted above.
    EXPECT_EQ(tracks, static_cast<int>(s.tracks.size()) - unselected);
    EXPECT_GT(events, 20);
    EXPECT_NE(text.find("(cross fade)"), std::string::npos);
    EXPECT_NE(text.find("Score_2M1.LFE"), std::string::npos);
    EXPECT_NE(text.find("TIMECODE FORMAT:\t23.976 Frame\n"), std::string::npos);
}
