// The ptsl-sim and ptsl-sim-demo programs as separate processes.
#include "session_model.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <csignal>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace mql::sim;
using namespace mql::sim::test;

TEST(SimProgram, ExitAfterQuitsAbruptlyAfterAnswering) {
    TempDir dir;
    const fs::path session = make_fixture_session(dir.path());
    const fs::path log = dir.path() / "commands.log";
    // Registration and the session name query use up the limit of 2. Port 0 lets the system
    // choose, and SimProcess reads the choice from the LISTENING line.
    SimProcess sim({"--session", session.string(), "--listen", "127.0.0.1:0", "--exit-after", "2", "--log",
                    log.string()});
    ASSERT_GT(sim.port(), 0) << sim.output();
    RawClient client(sim.port());
    EXPECT_TRUE(client.send(ptsl::CId_RegisterConnection, ojson{{"company_name", "Brackwater"}}).completed());
    const Reply second = client.send(ptsl::CId_GetSessionName);
    EXPECT_TRUE(second.completed());  // the second answer still arrives
    EXPECT_EQ(second.body.value("session_name", ""), "Smoke Test");
    // The program ends by itself, without a signal. Waiting here also makes sure that the port is
    // closed before the third call.
    EXPECT_EQ(sim.wait(10), 0);
    const Reply third = client.send(ptsl::CId_GetSessionName, std::string(), 3);
    EXPECT_EQ(third.status.error_code(), grpc::StatusCode::UNAVAILABLE);
    // An exact match: nothing but the LISTENING line may appear on standard output.
    EXPECT_EQ(sim.output(), "LISTENING " + std::to_string(sim.port()) + "\n");
    const std::string logged = read_file(log);
    // One line for each of the two commands, written out in spite of the abrupt end.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2);
}

TEST(SimProgram, StopsCleanlyOnSignalsAndRefusesBadStarts) {
    TempDir dir;
    const fs::path session = make_fixture_session(dir.path());
    for (int sig : {SIGTERM, SIGINT}) {
        SimProcess sim({"--session", session.string(), "--listen", "127.0.0.1:0", "--delay", "GetClipList=60000"});
        ASSERT_GT(sim.port(), 0);
        RawClient client(sim.port());
        EXPECT_TRUE(client.send(ptsl::CId_GetPTSLVersion).completed());
        sim.signal(sig);
        // A process killed by the signal would give 128 plus its number, 143 for SIGTERM, so 0
        // shows that the signal was handled.
        EXPECT_EQ(sim.wait(10), 0) << sig;
    }
    // A busy port, a missing session file and a bad switch end the program with an error.
    SimProcess first({"--session", session.string(), "--listen", "127.0.0.1:0"});
    // first stays alive to the end of the test, which keeps its port taken for busy.
    ASSERT_GT(first.port(), 0);
    SimProcess busy({"--session", session.string(), "--listen", "127.0.0.1:" + std::to_string(first.port())});
    EXPECT_EQ(busy.port(), 0);
    // Status 1 stands for a start that failed, status 2 for a switch that could not be parsed.
    EXPECT_EQ(busy.wait(10), 1);
    SimProcess missing({"--session", (dir.path() / "none.json").string(), "--listen", "127.0.0.1:0"});
    EXPECT_EQ(missing.wait(10), 1);
    SimProcess bad({"--session", session.string(), "--exit-after", "soon"});
    EXPECT_EQ(bad.wait(10), 2);
}
