// Renaming and undo through the widget-free runner against the Pro Tools
// stand-in when Pro Tools misbehaves: it quits before or after acting, hangs,
// answers with a warning only, or loses an answer during an undo. What must hold
// every time: the undo file records exactly what was done, and the message says it.
#include "naming/rename_runner.h"
#include "ptsl/ptsl_client.h"
#include "testlib/stand_in_session.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace mql;
using test::StandInSession;

namespace {

constexpr int CLIPS = 5;

std::string clip(int i) { return "Dx_0" + std::to_string(i); }
std::string renamed(int i) { return "Scene_0" + std::to_string(i); }

// One selected mono track "Dialog" with Dx_01 ... Dx_05, no fades; another track
// with a clip named "Spare".
struct Fixture {
    StandInSession s;
    QTemporaryDir dir;
    QStringList log;
    Fixture()
    {
        std::vector<test::StandInClip> clips;
        for (int i = 1; i <= CLIPS; ++i)
            clips.push_back({clip(i), i * 9600, i * 9600 + 4800, {s.add_file("Audio Files/" + clip(i) + ".wav")}});
        s.add_track({"Dialog", "Mono", true, clips});
        s.add_track({"Other", "Mono", false, {{"Spare", 0, 4800, {s.add_file("Audio Files/Spare.wav")}}}});
    }
    QString undo_path() const { return dir.filePath(QStringLiteral("undo_state.json")); }
    RenameRunner runner(std::function<bool()> stop = {})
    {
        return RenameRunner({undo_path(), [this](const QString& m, const QString&) { log << m; }, std::move(stop)});
    }
    std::shared_ptr<PTSLClient> client()
    {
        auto c = std::make_shared<PTSLClient>(s.address());
        c->connect();
        return c;
    }
    std::vector<RenameRow> rows() const
    {
        std::vector<RenameRow> out;
        for (int i = 1; i <= CLIPS; ++i) out.push_back({"Dialog", clip(i), renamed(i)});
        return out;
    }
    // The clip names of "Dialog" as the stand-in holds them.
    std::vector<std::string> dialog_clips()
    {
        std::vector<std::string> names;
        const std::optional<sim::Session> session = s.server().session();
        for (const auto& c : session->tracks[0].clips) names.push_back(c.name);
        return names;
    }
    int undo_entries() const
    {
        const std::optional<UndoState> state = read_undo_state(undo_path());
        if (!state) return -1;
        int n = 0;
        for (const auto& [track, entries] : *state) n += static_cast<int>(entries.size());
        return n;
    }
    int log_lines(const QString& start) const
    {
        int n = 0;
        for (const QString& l : log) n += l.startsWith(start) ? 1 : 0;
        return n;
    }
};

const std::string PREVIOUS_RECORD = R"({"Dialog": [{"raw_name": "Old", "new_name": "Dx_01"}]})";

} // namespace

TEST(RenameRunner, ApplyKeepsAnUndoRecordOfExactlyWhatWasDone)
{
    struct Case {
        const char* label;
        std::function<void(sim::SimOptions&)> fault;
        int confirmed;           // renames in the undo file
        int in_session;          // clips renamed in Pro Tools
        const char* title;
        std::vector<QString> says;
    };
    const QString undo_hint = QStringLiteral("\u21a9 Undo Last Rename");
    const Case cases[] = {
        {"Pro Tools gone after 3 renames", [](sim::SimOptions& o) { o.die_before["CId_RenameTargetClip"] = 4; }, 3, 3,
         "Pro Tools Not Connected", {QStringLiteral("after 3 clip(s) were renamed"), undo_hint}},
        {"killed during the third rename, after acting",
         [](sim::SimOptions& o) { o.die_after["CId_RenameTargetClip"] = 3; }, 2, 3, "Pro Tools Not Connected",
         {QStringLiteral("after 2 clip(s) were renamed"), undo_hint}},
        {"killed on the first rename", [](sim::SimOptions& o) { o.die_before["CId_RenameTargetClip"] = 1; }, -1, 0,
         "Pro Tools Not Connected", {QStringLiteral("Pro Tools is not connected.")}},
        {"every rename answered with a warning only", [](sim::SimOptions& o) { o.warn["CId_RenameTargetClip"] = ""; },
         -1, 0, "Done!", {QStringLiteral("Successfully renamed 0 clip(s)!"), QStringLiteral("refused to rename 5")}},
        {"no fault", [](sim::SimOptions&) {}, 5, 5, "Done!", {QStringLiteral("Successfully renamed 5 clip(s)!")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        // The record of an earlier Apply survives a run that renames nothing.
        ASSERT_TRUE(write_undo_state(f.undo_path(), *parse_undo_state(PREVIOUS_RECORD)) == std::nullopt);
        sim::SimOptions options;
        c.fault(options);
        ASSERT_TRUE(f.s.start(options)) << f.s.error();

        const RenameOutcome out = f.runner().apply(f.client(), f.rows());
        ASSERT_TRUE(out.message);
        EXPECT_EQ(out.message->title, QString::fromLatin1(c.title));
        for (const QString& part : c.says) EXPECT_TRUE(out.message->text.contains(part)) << out.message->text.toStdString();
        if (c.confirmed < 0) {
            EXPECT_EQ(f.undo_entries(), 1);  // untouched
            EXPECT_FALSE(out.undo_offered.has_value());
        } else {
            EXPECT_EQ(f.undo_entries(), c.confirmed);
            EXPECT_EQ(out.result.renamed, c.confirmed);
            EXPECT_EQ(out.undo_offered, std::optional<bool>(true));
        }
        EXPECT_EQ(f.log_lines(QStringLiteral("Renamed clip \"")), std::max(0, c.confirmed));
        int in_session = 0;
        for (const std::string& name : f.dialog_clips()) in_session += name.starts_with("Scene_") ? 1 : 0;
        EXPECT_EQ(in_session, c.in_session);
    }
}

// A Pro Tools that stops answering in the middle of an Apply: while the run waits
// (and a user might force-quit), the undo file already holds the renames made.
TEST(RenameRunner, HangingRenameFindsEveryEarlierRenameRecorded)
{
    Fixture f;
    sim::SimOptions options;
    options.hang_on["CId_RenameTargetClip"] = 3;
    ASSERT_TRUE(f.s.start(options)) << f.s.error();
    const std::shared_ptr<PTSLClient> client = f.client();
    std::atomic<bool> finished{false};
    RenameOutcome out;
    std::thread run([&] {
        out = RenameRunner({f.undo_path(), [](const QString&, const QString&) {}, {}}).apply(client, f.rows());
        finished = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto renames = [&f] {
        int n = 0;
        for (const auto& c : f.s.server().commands()) n += c.command == "CId_RenameTargetClip" ? 1 : 0;
        return n;
    };
    while (renames() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(renames(), 3);
    EXPECT_FALSE(finished.load());
    EXPECT_EQ(f.undo_entries(), 2);

    f.s.server().stop();  // Pro Tools is quit: the waiting call ends
    run.join();
    EXPECT_TRUE(out.connection_lost);
    EXPECT_EQ(f.undo_entries(), 2);
}

TEST(RenameRunner, StopRequestEndsTheRunBetweenRenames)
{
    Fixture f;
    ASSERT_TRUE(f.s.start()) << f.s.error();
    int asked = 0;
    const RenameOutcome out = f.runner([&asked] { return ++asked > 2; }).apply(f.client(), f.rows());
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.result.renamed, 2);
    EXPECT_EQ(f.undo_entries(), 2);
    ASSERT_TRUE(out.message);
    EXPECT_TRUE(out.message->text.contains(QStringLiteral("Stopped after renaming 2 of 5 clip(s).")));
}

// Pro Tools carries out an undo rename and quits before answering. After a
// restart the retry counts that clip as restored (its new name is gone, its
// original is back) and goes on, so every clip comes back.
TEST(RenameRunner, UndoAfterALostAnswerRestoresEveryClip)
{
    Fixture f;
    ASSERT_TRUE(f.s.start()) << f.s.error();
    ASSERT_EQ(f.runner().apply(f.client(), f.rows()).result.renamed, CLIPS);
    ASSERT_EQ(f.undo_entries(), CLIPS);

    sim::SimOptions dies;
    dies.die_after["CId_RenameTargetClip"] = 2;
    ASSERT_TRUE(f.s.restart(dies)) << f.s.error();
    const RenameOutcome lost = f.runner().undo(f.client(), *read_undo_state(f.undo_path()));
    EXPECT_TRUE(lost.connection_lost);
    EXPECT_EQ(lost.result.renamed, 1);
    // The entry whose answer was lost is still listed: nobody knows yet that it was done.
    EXPECT_EQ(f.undo_entries(), CLIPS - 1);
    EXPECT_EQ(lost.undo_offered, std::optional<bool>(true));

    ASSERT_TRUE(f.s.restart()) << f.s.error();
    const RenameOutcome retry = f.runner().undo(f.client(), *read_undo_state(f.undo_path()));
    ASSERT_TRUE(retry.message);
    EXPECT_EQ(retry.message->title, QStringLiteral("Undo Complete")) << retry.message->text.toStdString();
    EXPECT_EQ(retry.result.renamed, CLIPS - 1);
    EXPECT_EQ(f.undo_entries(), 0);
    EXPECT_EQ(retry.undo_offered, std::optional<bool>(false));
    std::vector<std::string> originals;
    for (int i = 1; i <= CLIPS; ++i) originals.push_back(clip(i));
    EXPECT_EQ(f.dialog_clips(), originals);
    for (int i = 1; i <= CLIPS; ++i) EXPECT_TRUE(f.s.exists("Audio Files/" + clip(i) + ".wav")) << clip(i);
}

// One entry that cannot be restored does not keep the others from it; the file
// then lists exactly that entry.
TEST(RenameRunner, UndoGoesOnPastAFailingEntry)
{
    Fixture f;
    ASSERT_TRUE(f.s.start()) << f.s.error();
    ASSERT_EQ(f.runner().apply(f.client(), f.rows()).result.renamed, CLIPS);
    // Another clip takes Dx_03's original name meanwhile.
    f.s.server().modify_session([](sim::Session& s) { s.tracks[1].clips[0].name = "Dx_03"; });
    const RenameOutcome out = f.runner().undo(f.client(), *read_undo_state(f.undo_path()));
    ASSERT_TRUE(out.message);
    EXPECT_EQ(out.message->title, QStringLiteral("Undo Error"));
    EXPECT_EQ(out.result.renamed, CLIPS - 1);
    EXPECT_EQ(f.dialog_clips(), (std::vector<std::string>{"Dx_01", "Dx_02", "Scene_03", "Dx_04", "Dx_05"}));
    const std::optional<UndoState> left = read_undo_state(f.undo_path());
    ASSERT_TRUE(left);
    EXPECT_EQ(undo_state_to_text(*left), R"({"Dialog": [{"raw_name": "Dx_03", "new_name": "Scene_03"}]})");
    EXPECT_EQ(out.undo_offered, std::optional<bool>(true));
}

// "Stop Waiting" while Pro Tools hangs on the third rename: the waiting call is
// cut off, the run ends there, and the undo record holds the two renames Pro
// Tools confirmed and the one it never answered (whether it was done is not
// known). An undo afterwards brings every clip back: the unanswered one is found
// under its original name and counted as restored.
TEST(RenameRunner, AStopWhileProToolsHangsCutsTheCallOffAndKeepsTheRecordExact)
{
    Fixture f;
    sim::SimOptions options;
    options.hang_on["CId_RenameTargetClip"] = 3;
    ASSERT_TRUE(f.s.start(options)) << f.s.error();
    const std::shared_ptr<PTSLClient> client = f.client();
    StopSource stop;
    RenameOutcome out;
    std::thread run([&] {
        PtslStopScope scope(stop.get_token());
        out = f.runner([token = stop.get_token()] { return token.stop_requested(); }).apply(client, f.rows());
    });
    auto renames = [&f] {
        int n = 0;
        for (const auto& c : f.s.server().commands()) n += c.command == "CId_RenameTargetClip" ? 1 : 0;
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (renames() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(renames(), 3);
    const auto t0 = std::chrono::steady_clock::now();
    stop.request_stop();
    run.join();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));

    EXPECT_TRUE(out.stopped);
    EXPECT_FALSE(out.connection_lost);
    EXPECT_EQ(out.result.renamed, 2);
    ASSERT_TRUE(out.unanswered);
    EXPECT_EQ(out.unanswered->old_name, clip(3));
    EXPECT_EQ(renames(), 3);  // nothing after the stop
    EXPECT_EQ(f.undo_entries(), 3);
    ASSERT_TRUE(out.message);
    EXPECT_EQ(out.message->title, QStringLiteral("Renaming Stopped"));
    EXPECT_TRUE(out.message->text.startsWith(QStringLiteral("Stopped after renaming 2 of 5 clip(s).")));
    EXPECT_TRUE(out.message->text.contains(QStringLiteral("whether it was renamed is not known")));
    EXPECT_EQ(out.undo_offered, std::optional<bool>(true));

    ASSERT_TRUE(f.s.restart()) << f.s.error();
    const RenameOutcome undone = f.runner().undo(f.client(), *read_undo_state(f.undo_path()));
    ASSERT_TRUE(undone.message);
    EXPECT_EQ(undone.message->title, QStringLiteral("Undo Complete")) << undone.message->text.toStdString();
    EXPECT_EQ(f.undo_entries(), 0);
    std::vector<std::string> originals;
    for (int i = 1; i <= CLIPS; ++i) originals.push_back(clip(i));
    EXPECT_EQ(f.dialog_clips(), originals);
}
