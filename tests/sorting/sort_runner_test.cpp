// The sort's Pro Tools sequence and its scan without any widget, against the
// stand-in: the command order around a move, a failed step that moves nothing,
// the reopen after a failed transfer, and the outcomes as values.
#include "sorting/sort_runner.h"

#include "testlib/sort_stand_in.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

#include <filesystem>

using namespace mql;
namespace fs = std::filesystem;

namespace {

using test::wait_until;

// Two clips on one track; the runner and a record of the outcomes it reported.
struct RunnerSession : test::SortStandIn {
    // Null until start() has succeeded, so a test must call start() before it uses the runner.
    std::unique_ptr<SortRunner> runner;
    // Both vectors are filled by the signal handlers set up in start(), so their sizes also tell
    // how often the runner reported. An empty vector means that no outcome has been delivered yet.
    std::vector<ScanOutcome> scans;
    std::vector<TransferOutcome> transfers;
    // Full paths of the two files on disk. They go into the plan, and their existence afterwards
    // tells whether a move took place.
    std::string a;
    std::string b;

    // The track refers to its files by what add_file() returned, while the plan and the existence
    // checks need the full paths below the session root. Both are built here from the same
    // relative names.
    RunnerSession()
    {
        const std::string fa = s.add_file("Audio Files/Dx_01.wav");
        const std::string fb = s.add_file("Audio Files/Dx_02.wav");
        s.add_track({"DX", "Mono", true, {{"Dx_01", 0, 4800, {fa}}, {"Dx_02", 9600, 14400, {fb}}}});
        a = (s.root() / "Audio Files/Dx_01.wav").string();
        b = (s.root() / "Audio Files/Dx_02.wav").string();
    }
    bool start(sim::SimOptions options = {})
    {
        if (!SortStandIn::start(std::move(options))) return false;
        runner = std::make_unique<SortRunner>(sort_host("runner"));
        QObject::connect(runner.get(), &SortRunner::scan_finished, [this](const ScanOutcome& o) { scans.push_back(o); });
        QObject::connect(runner.get(), &SortRunner::transfer_finished,
                         [this](const TransferOutcome& o) { transfers.push_back(o); });
        // The tests compare the whole command list for equality. Whatever was sent while starting
        // up must not be part of it.
        s.server().clear_commands();
        return true;
    }
    // One folder, "DX", that takes both files. A finished transfer therefore puts the first at
    // DX/Dx_01.wav below the destination root, which is the path the sequence test looks for.
    TransferRequest request(bool copy) const
    {
        TransferRequest r;
        r.plan = SortPlan{{"DX", {a, b}}};
        r.dest_root = dest.root();
        r.copy = copy;
        return r;
    }
};

using Commands = std::vector<std::string>;

// The user stops waiting for Pro Tools before or while the session is saved:
// nothing moves, the session is not closed, and the box says it was the user's
// stop, not an error of Pro Tools.
TEST(SortRunner, StoppingTheWaitMovesNothingAndSaysSo)
{
    struct Case {
        const char* name;
        bool stop_at_once;  // else: stopped while Pro Tools hangs on the save
    };
    for (const Case c : {Case{"stopped before the first step", true}, Case{"stopped during the save", false}}) {
        SCOPED_TRACE(c.name);
        RunnerSession rs;
        sim::SimOptions options;
        // Only the second case needs the hang. In the first, the token is already stopped when the
        // sequence receives it.
        if (!c.stop_at_once) options.hang_on["CId_SaveSession"] = 1;
        ASSERT_TRUE(rs.start(options));
        // This test needs its own wait function, so it builds a second host and a local runner.
        // rs.runner stays idle, and its recorded outcomes say nothing about this transfer.
        SortHost host = rs.sort_host("runner");
        const bool at_once = c.stop_at_once;
        // Stands in for the waiting box. It runs the sequence on the calling thread and returns
        // when the sequence does. The stop during the save must come from another thread, since
        // this one is blocked inside the sequence by then.
        host.wait = [at_once](const QString&, const std::function<void(StopToken)>& sequence) {
            StopSource source;
            if (at_once) source.request_stop();
            std::thread stopper;
            if (!at_once) stopper = std::thread([&source] {
                // The delay gives the sequence time to reach the hanging save, so that the stop
                // arrives during the wait and not before it.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                source.request_stop();
            });
            sequence(source.get_token());
            // The thread uses `source` by reference, so it must end before `source` goes out of
            // scope. Destroying a std::thread that is still joinable would also terminate the
            // program.
            if (stopper.joinable()) stopper.join();
        };
        SortRunner runner(std::move(host));
        const std::optional<UserMessage> box = runner.start_transfer(rs.request(false));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->kind, UserMessage::Kind::Warning);
        EXPECT_EQ(box->title, "Move Stopped");
        EXPECT_TRUE(box->text.contains("No file was moved")) << box->text.toStdString();
        // The box has to speak of a stopped move; the raw status word must not show up in its
        // text.
        EXPECT_FALSE(box->text.contains("CANCELLED")) << box->text.toStdString();
        EXPECT_FALSE(runner.transferring());
        EXPECT_TRUE(fs::exists(rs.a));
        const Commands sent = rs.commands();
        // Only the close is ruled out, not a full list compared, so the same check serves both
        // cases whether or not the save was sent.
        EXPECT_EQ(std::find(sent.begin(), sent.end(), "CId_CloseSession"), sent.end());
    }
}

// Runs each row in a fresh session and checks four things against it: the box or outcome, the
// exact commands, the files on disk and whether the session is open at the end.
TEST(SortRunner, MoveSequenceCopyAndFailures)
{
    // In each row exactly one of `message` and `result` is set. `message` means that
    // start_transfer() itself returns the box and no outcome follows; `result` means that it
    // returns nothing and the outcome comes later by signal.
    struct Case {
        const char* name;
        bool copy;
        const char* fail;       // command made to fail, or null
        bool block_dest;        // a file where the folder should be: every file fails
        Commands commands;      // sent to Pro Tools, in order
        const char* message;    // the box returned before anything moved, or null
        const char* result;     // the title of the closing box, or null (nothing started)
        // Not the same as success: a completed copy has a result but leaves the files where they
        // were.
        bool moved;             // the files left their place
        // The last two members have defaults, so rows without a warning can leave them out.
        const char* warn = nullptr;  // command answered with a warning only, or null
        const char* says = nullptr;  // what the failure text says of it
    };
    // The order matters: the session is saved before it is closed, and opened again last. Rows
    // that stop early list only a leading part of this sequence.
    const Commands full{"CId_GetSessionPath", "CId_SaveSession", "CId_CloseSession", "CId_OpenSession"};
    const std::vector<Case> cases{
        {"move", false, nullptr, false, full, nullptr, "Move Complete", true},
        {"copy sends nothing", true, nullptr, false, {}, nullptr, "Copy Complete", false},
        {"path fails", false, "CId_GetSessionPath", false, {"CId_GetSessionPath"}, "Could not get session path:\n",
         nullptr, false},
        {"save fails", false, "CId_SaveSession", false, {"CId_GetSessionPath", "CId_SaveSession"},
         "Failed to save session:\n", nullptr, false},
        {"close fails: nothing moves", false, "CId_CloseSession", false,
         {"CId_GetSessionPath", "CId_SaveSession", "CId_CloseSession"}, "Failed to close session:\n", nullptr, false},
        {"failed transfer still reopens", false, nullptr, true, full, nullptr, "Completed with Issues", false},
        // Pro Tools accepts a step but does not carry it out: the same as a failure,
        // and the box names the step that did not happen.
        {"path not given", false, nullptr, false, {"CId_GetSessionPath"}, "Could not get session path:\n", nullptr,
         false, "CId_GetSessionPath", "Pro Tools did not give the session path"},
        {"save not carried out: the session is never closed unsaved", false, nullptr, false,
         {"CId_GetSessionPath", "CId_SaveSession"}, "Failed to save session:\n", nullptr, false, "CId_SaveSession",
         "Pro Tools did not save the session"},
        {"close not carried out: nothing moves", false, nullptr, false,
         {"CId_GetSessionPath", "CId_SaveSession", "CId_CloseSession"}, "Failed to close session:\n", nullptr, false,
         "CId_CloseSession", "Pro Tools did not close the session"},
        {"reopen not carried out", false, nullptr, false, full, nullptr, "Move Complete", true, "CId_OpenSession",
         "Pro Tools did not reopen the session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerSession rs;
        sim::SimOptions options;
        // A failure and a warning carry the same text, so one check below can look for "Pro Tools
        // is busy" in both kinds of row.
        if (c.fail) options.fail[c.fail] = "Pro Tools is busy";
        if (c.warn) options.warn[c.warn] = "Pro Tools is busy";
        ASSERT_TRUE(rs.start(options));
        // A regular file takes the name that the folder needs, so the folder cannot be created and
        // neither file can be transferred.
        if (c.block_dest) test::write_file(rs.dest.root_path() / "DX", "x");

        // A failure before the files are touched comes back here directly. An empty return means
        // that the transfer is running and will report through transfer_finished.
        const std::optional<UserMessage> failure = rs.runner->start_transfer(rs.request(c.copy));
        if (c.message) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->kind, UserMessage::Kind::Critical);
            EXPECT_EQ(failure->title, "Error");
            // Only the beginning is fixed, because the reason follows after the line break.
            EXPECT_TRUE(failure->text.startsWith(c.message)) << failure->text.toStdString();
            EXPECT_TRUE(failure->text.contains("Pro Tools is busy"));
            if (c.says) {
                EXPECT_TRUE(failure->text.contains(c.says)) << failure->text.toStdString();
            }
            EXPECT_FALSE(rs.runner->transferring());
            // Gives an outcome that might be waiting in the event queue the chance to arrive.
            // Without this, the empty list below would prove little.
            QCoreApplication::processEvents();
            EXPECT_TRUE(rs.transfers.empty());
        } else {
            ASSERT_FALSE(failure);
            // Must stand before the wait, since the runner is idle again once the outcome has
            // arrived.
            EXPECT_TRUE(rs.runner->transferring());
            ASSERT_TRUE(wait_until([&] { return !rs.transfers.empty(); }));
            EXPECT_EQ(rs.transfers.size(), 1u);
            EXPECT_EQ(rs.transfers[0].result.title, c.result);
            // Among the rows that reach this branch, only "reopen not carried out" sets `says`.
            // The plain move, the copy and the blocked transfer must come back without a reopen
            // failure.
            EXPECT_EQ(rs.transfers[0].reopen_failure.has_value(), c.says != nullptr);
            if (c.says && rs.transfers[0].reopen_failure) {
                EXPECT_TRUE(rs.transfers[0].reopen_failure->text.contains(c.says));
            }
            EXPECT_FALSE(rs.runner->transferring());
        }
        EXPECT_EQ(rs.commands(), c.commands);
        EXPECT_EQ(fs::exists(rs.a), !c.moved);
        // Both a copy and a move put the file there. The copy row gives true although `moved` is
        // false; the blocked row gives false although it has a result.
        EXPECT_EQ(fs::exists(rs.dest.root_path() / "DX" / "Dx_01.wav"), c.result && !c.block_dest);
        // Three rows send the full sequence. The plain move and the blocked transfer must end with
        // an open session; the row whose reopen is only answered with a warning must end without
        // one.
        if (!c.copy && c.commands == full) {
            EXPECT_EQ(rs.s.server().session().has_value(), c.warn == nullptr);  // reopened
        }
        // Covers the steps before the transfer that were accepted but not carried out. The row for
        // the close belongs here too: the command was sent, yet the session is still open.
        if (c.warn && c.commands != full) {
            EXPECT_TRUE(rs.s.server().session().has_value());  // never closed
        }
    }
}

TEST(SortRunner, FailedTransferAndFailedReopenAreBothReported)
{
    RunnerSession rs;
    sim::SimOptions options;
    options.fail["CId_OpenSession"] = "Session file locked";
    ASSERT_TRUE(rs.start(options));
    test::write_file(rs.dest.root_path() / "DX", "x");
    // No box is returned although two things will go wrong: both happen after the session was
    // closed, so they are reported in the outcome.
    ASSERT_FALSE(rs.runner->start_transfer(rs.request(false)));
    ASSERT_TRUE(wait_until([&] { return !rs.transfers.empty(); }));
    const TransferOutcome& o = rs.transfers[0];
    ASSERT_TRUE(o.reopen_failure);
    EXPECT_EQ(o.reopen_failure->title, "Session Reopen Failed");
    EXPECT_TRUE(o.reopen_failure->text.contains("Session file locked"));
    // The path must close the message, written with the separators of the system, so that the user
    // can find the session by hand.
    EXPECT_TRUE(o.reopen_failure->text.endsWith("Open it manually in Pro Tools:\n" +
                                                QDir::toNativeSeparators(rs.runner->session_path())));
    EXPECT_EQ(o.done, 0);
    // One entry for each of the two files in the request, which agrees with "2 failed" in the log
    // line below.
    EXPECT_EQ(o.errors.size(), 2);
    EXPECT_TRUE(o.result.text.startsWith("Moved 0 file(s).\n\nFailed:\n")) << o.result.text.toStdString();
    // The two problems are logged separately and once each: the failed reopen as an error, the
    // failed files as a warning.
    EXPECT_EQ(rs.log.filter("error: Session reopen after file move failed: ").size(), 1);
    EXPECT_EQ(rs.log.filter("warning: File moved completed with issues: 0 moved, 0 skipped, 2 failed: ").size(), 1);
}

// Each block has its own session, so outcomes, statuses and log lines of one scan cannot be
// counted in another.
TEST(SortRunner, ScanResultsAndFailuresComeBackByValue)
{
    {
        RunnerSession rs;
        ASSERT_TRUE(rs.start());
        rs.runner->start_scan();
        // Checked before the event loop runs again, while the result cannot have been delivered
        // yet.
        EXPECT_TRUE(rs.runner->scanning());
        ASSERT_TRUE(wait_until([&] { return !rs.scans.empty(); }));
        EXPECT_FALSE(rs.runner->scanning());
        EXPECT_TRUE(rs.scans[0].error.isEmpty());
        EXPECT_EQ(rs.scans[0].resolved.size(), 2u);
        EXPECT_EQ(rs.log.filter("info: Sort-to-folders scan: 2 timeline files, 2 clips, 2 matched in ").size(), 1);
        EXPECT_TRUE(rs.statuses.empty());
    }
    {
        RunnerSession rs;  // no connection: the result comes at once, nothing is sent
        rs.connected = false;
        ASSERT_TRUE(rs.start());
        rs.runner->start_scan();
        // There is no wait before this check: the outcome must already have been delivered when
        // start_scan() returns.
        ASSERT_EQ(rs.scans.size(), 1u);
        EXPECT_EQ(rs.scans[0].error, "Pro Tools is not connected.");
        // The failed scan also reports the lost connection, once. The successful scan above
        // reports no status.
        EXPECT_EQ(rs.statuses, (std::vector<bool>{false}));
        EXPECT_EQ(rs.log, QStringList{"error: Sort-to-folders session scan failed: Pro Tools is not connected."});
        EXPECT_TRUE(rs.commands().empty());
    }
    {
        RunnerSession rs;  // abandoned while running: its result is dropped, nothing logged
        sim::SimOptions options;
        // Slows the answer down so that the scan is still running when it is abandoned.
        options.delay_ms["CId_GetFileLocation"] = 300;
        ASSERT_TRUE(rs.start(options));
        QObject parking;
        rs.runner->start_scan();
        rs.runner->abandon_scan(&parking);
        EXPECT_FALSE(rs.runner->scanning());
        auto* parked = parking.findChild<QObject*>("_orphan_threads");
        ASSERT_TRUE(parked);
        // The runner goes away while its work may still be waiting for the delayed answer. What
        // was left running has been handed to `parking`, which outlives this line.
        rs.runner.reset();
        // Twice the 300 ms delay, followed by a pass through the event queue, so a late result
        // would have had time to show up in the lists below.
        QThread::msleep(600);
        QCoreApplication::processEvents();
        EXPECT_TRUE(rs.scans.empty());
        EXPECT_TRUE(rs.log.isEmpty());
    }
}

// Calls transfer_outcome() directly, without a session or a runner, since the texts depend only on
// its arguments.
TEST(SortRunner, ResultBoxesFollowTheCounts)
{
    // The count in the text is the total of 3 less the failed, skipped and refused files. With one
    // error and one skipped file it is 3 - 1 - 1 = 1. A renamed file was still transferred, so
    // that row keeps 3.
    struct Case {
        bool copy;
        QStringList errors, skipped, renamed, refused;
        const char* title;
        const char* text;
    };
    const std::vector<Case> cases{
        {true, {}, {}, {}, {}, "Copy Complete", "Copied 3 file(s) to:\n"},
        {false, {}, {}, {}, {}, "Move Complete", "Moved 3 file(s) successfully.\n\nPro Tools will show a missing media"},
        {true, {}, {"a.wav"}, {}, {}, "Completed with Issues",
         "Copied 2 file(s).\n\nSkipped 1 (already present):\na.wav"},
        {false, {"b.wav: Permission denied"}, {"a.wav"}, {}, {}, "Completed with Issues",
         "Moved 1 file(s).\n\nSkipped 1 (already present):\na.wav\n\nFailed:\nb.wav: Permission denied"},
        {true, {}, {}, {"c.wav → c (2).wav"}, {}, "Completed with Issues",
         "Copied 3 file(s).\n\nRenamed 1 (the name was taken by another file of this sort; nothing was "
         "overwritten):\nc.wav → c (2).wav"},
        {false, {}, {}, {}, {"l.wav: a link"}, "Completed with Issues",
         "Moved 2 file(s).\n\nLeft in place 1 (not safe to move):\nl.wav: a link"},
    };
    for (const Case& c : cases) {
        const TransferOutcome o = transfer_outcome(c.copy, 3, "/d", c.errors, c.skipped, c.renamed, c.refused);
        EXPECT_EQ(o.result.title, c.title);
        // Compares only the beginning, because some texts go on with the destination or with
        // advice about missing media.
        EXPECT_TRUE(o.result.text.startsWith(c.text)) << o.result.text.toStdString();
    }
    // The destination root as the system writes paths: backslashes on Windows, as given elsewhere.
    const QString root = QStringLiteral("Z:/work/sorted");
    const QString shown = QDir::separator() == u'\\' ? QStringLiteral("Z:\\work\\sorted") : root;
    // The one row that checks the complete text, so that nothing may follow the destination path.
    EXPECT_EQ(transfer_outcome(true, 2, root, {}, {}, {}, {}).result.text, "Copied 2 file(s) to:\n" + shown);
    EXPECT_TRUE(transfer_outcome(false, 2, root, {}, {}, {}, {}).result.text.contains("Point it to:\n" + shown + "\n\n"));
    // The index passed in counts from zero and the label from one: index 1 of 5 is shown as "2 of
    // 5".
    EXPECT_EQ(transfer_progress_label(false, 1, 5, "a.wav"), "Moving a.wav\n(2 of 5)");
}

} // namespace
