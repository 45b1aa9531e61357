// The command vocabulary against the stand-in: each command goes out under its
// name with its body, a warning-only answer is told apart, and the session
// commands of a move refuse one as a failure of its own kind.
#include "ptsl/pt_commands.h"

#include "testlib/stand_in_session.h"

#include <gtest/gtest.h>

#include <functional>

namespace mql {
namespace {

// Hides the base class's start() with one that also adds a clip named Dx_01 and a connected
// client. client stays null until start() has returned true, so a test asserts on the result
// before it dereferences client.
struct Session : test::StandInSession {
    std::shared_ptr<PTSLClient> client;
    bool start(sim::SimOptions options = {})
    {
        add_track({"DX", "Mono", true, {{"Dx_01", 0, 4800, {add_file("Audio Files/Dx_01.wav")}}}});
        if (!StandInSession::start(std::move(options))) return false;
        client = std::make_shared<PTSLClient>(address());
        client->connect();
        // Empties the command log after connect(), so that the log a test reads starts with its
        // own first command.
        server().clear_commands();
        return true;
    }
};

TEST(PtCommands, EachCommandGoesOutUnderItsNameWithItsBody)
{
    Session s;
    ASSERT_TRUE(s.start()) << s.error();
    EXPECT_EQ(pt::session_name(*s.client), "E2E");
    EXPECT_TRUE(pt::rename_clip(*s.client, "Dx_01", "Dx_02").empty());
    const auto commands = s.server().commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].command, "CId_GetSessionName");
    EXPECT_EQ(commands[1].command, "CId_RenameTargetClip");
    // Both sides are parsed, so spacing does not count, but rename_file must be there although the
    // caller passes just the two names.
    EXPECT_EQ(ojson::parse(commands[1].body),
              ojson::parse(R"({"clip_name": "Dx_01", "new_name": "Dx_02", "rename_file": true})"));
}

TEST(PtCommands, AWarningOnlyAnswerIsARefusedRenameAndAFailedSessionStep)
{
    struct Case {
        const char* command;
        std::function<void(PTSLClient&)> call;
        const char* text;
    };
    const std::vector<Case> cases{
        {"CId_GetSessionPath", [](PTSLClient& c) { (void)pt::session_path(c); }, "give the session path"},
        {"CId_SaveSession", [](PTSLClient& c) { pt::save_session(c); }, "save the session"},
        {"CId_CloseSession", [](PTSLClient& c) { pt::close_session(c); }, "close the session"},
        {"CId_OpenSession", [](PTSLClient& c) { pt::open_session(c, "/x/s.ptx"); }, "reopen the session"},
    };
    for (const Case& c : cases) {
        // The options are handed over at start, so each case needs a session of its own.
        Session s;
        sim::SimOptions options;
        options.warn[c.command] = "busy";
        ASSERT_TRUE(s.start(options)) << s.error();
        try {
            c.call(*s.client);
            ADD_FAILURE() << c.command << ": a warning-only answer must fail";
        } catch (const PtslError& e) {
            EXPECT_EQ(e.kind(), PtslErrorKind::WarningOnly) << c.command;
            // The text is the middle of a sentence, as in "Pro Tools did not save the session (it
            // answered with a warning only): busy".
            EXPECT_EQ(std::string(e.what()),
                      std::string("Pro Tools did not ") + c.text + " (it answered with a warning only): busy");
        }
    }
    Session s;
    sim::SimOptions options;
    options.warn["CId_RenameTargetClip"] = "next to a fade";
    ASSERT_TRUE(s.start(options)) << s.error();
    // A rename does not throw on a warning: it returns the warning texts, and an empty list means
    // that there were none.
    EXPECT_EQ(pt::rename_clip(*s.client, "Dx_01", "Dx_02"), std::vector<std::string>{"next to a fade"});
}

} // namespace
} // namespace mql
