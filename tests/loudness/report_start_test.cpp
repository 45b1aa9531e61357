// The start of a loudness report without any widget, against the stand-in: the
// order of the commands, the session's name asked for only when there is
// something to measure, a lost connection and a stop as failures of their kind.
#include "loudness/report_start.h"

#include "testlib/stand_in_session.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <thread>

using namespace mql;

namespace {

// Keeps the order of the server's log, so comparing the whole vector checks the sequence as well
// as the set of commands, and back() is the latest one.
std::vector<std::string> commands(test::StandInSession& s)
{
    std::vector<std::string> out;
    for (const auto& c : s.server().commands()) out.push_back(c.command);
    return out;
}

// Both passes use the same clip and differ in the track's selected flag alone, so the missing
// fourth command can be put down to the empty clip list.
TEST(ReportStart, ResolvesTheClipsThenAsksForTheSessionName)
{
    for (const bool selected : {true, false}) {
        test::StandInSession s("Reel 1");
        s.add_track({"DX", "Mono", selected, {{"Dx_01", 0, 4800, {s.add_file("Audio Files/Dx_01.wav")}}}});
        ASSERT_TRUE(s.start()) << s.error();
        auto client = std::make_shared<PTSLClient>(s.address());
        client->connect();
        // Drops whatever connecting has logged, so that the lists below hold just the commands of
        // the report's start.
        s.server().clear_commands();
        test::TempDir tmp;
        const ReportStart start = start_loudness_report(client, tmp.path("session_info_mql.txt"));
        EXPECT_FALSE(start.error) << start.error->message;
        if (selected) {
            ASSERT_EQ(start.clips.size(), 1u);
            EXPECT_EQ(start.session_name, QStringLiteral("Reel 1"));
            EXPECT_EQ(commands(s), (std::vector<std::string>{"CId_ExportSessionInfoAsText", "CId_GetFileLocation",
                                                             "CId_GetClipList", "CId_GetSessionName"}));
        } else {  // nothing to measure: the name is not asked for
            EXPECT_TRUE(start.clips.empty());
            EXPECT_TRUE(start.session_name.isEmpty());
            EXPECT_EQ(commands(s), (std::vector<std::string>{"CId_ExportSessionInfoAsText", "CId_GetFileLocation",
                                                             "CId_GetClipList"}));
        }
    }
}

TEST(ReportStart, ALostConnectionAndAStopFailWithTheirKind)
{
    test::TempDir tmp;
    {
        // Nothing listens on this port and connect() is not called first, so the failure has to
        // surface inside start_loudness_report and come back in the result's error field.
        auto client = std::make_shared<PTSLClient>("127.0.0.1:" + std::to_string(test::closed_port()));
        const ReportStart start = start_loudness_report(client, tmp.path("session_info_mql.txt"));
        ASSERT_TRUE(start.error);
        EXPECT_TRUE(start.error->connection_lost()) << start.error->message;
        EXPECT_TRUE(start.clips.empty());
    }
    {
        test::StandInSession s;
        s.add_track({"DX", "Mono", true, {{"Dx_01", 0, 4800, {s.add_file("Audio Files/Dx_01.wav")}}}});
        sim::SimOptions options;
        options.hang_on["CId_GetClipList"] = 1;
        ASSERT_TRUE(s.start(options)) << s.error();
        auto client = std::make_shared<PTSLClient>(s.address());
        client->connect();
        StopSource stop;
        ReportStart start;
        // The scope is opened on the thread that makes the call and outlives it. The main thread
        // reads `start` only after join(), so the result needs no lock.
        std::thread run([&] {
            PtslStopScope scope(stop.get_token());
            start = start_loudness_report(client, tmp.path("session_info_mql.txt"));
        });
        // Waits until the clip list request has reached the server. A stop sent sooner could end
        // the run at an earlier command, and the check on the last command would fail.
        ASSERT_TRUE(test::wait_until([&] {
            const auto c = commands(s);
            return !c.empty() && c.back() == "CId_GetClipList";
        }));
        stop.request_stop();
        run.join();
        ASSERT_TRUE(start.error);
        // The kind tells a stop apart from a lost connection, which the block above reports
        // through connection_lost().
        EXPECT_EQ(start.error->kind, PtslErrorKind::Cancelled) << start.error->message;
        EXPECT_TRUE(start.clips.empty());
        EXPECT_EQ(commands(s).back(), "CId_GetClipList");  // the name was not asked for
    }
}

} // namespace
