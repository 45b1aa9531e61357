// The sort dialog end to end, offscreen, against the Pro Tools stand-in: scan,
// levels, destination, copy and move with the session saved, closed and
// reopened, conflicts, failures, templates, and closing while a scan runs.
#include "sorting/ui/sort_dialog.h"
#include "sorting/sort_memory.h"
#include "sorting/ui/folder_tree.h"
#include "sorting/ui/levels_editor.h"
#include "base/platform/file_system.h"
#include "base/thread_owner.h"

#include "testlib/sort_dialog_parts.h"
#include "testlib/gui_input.h"
#include "testlib/layout_check.h"
#include "testlib/scripted_prompter.h"
#include "ui/naming_chip.h"
#include "testlib/sort_stand_in.h"
#include "testlib/testlib.h"
#include "testlib/widget_lookup.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBrush>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>
#include <deque>
#include <QContextMenuEvent>
#include <QTimer>
#include <QAccessible>
#include <QThread>

#include <filesystem>
#include <functional>

using namespace mql;
using test::press_in_menus;
using mql::test::ScriptedPrompter;
namespace fs = std::filesystem;

namespace {

using test::wait_until;

// The destination section's parts, found as a user finds them.
QPushButton* button(const QWidget& dialog, const char* name)
{
    return test::child_named<QPushButton>(dialog, QString::fromUtf8(name));
}
// A missing label comes back as a marker text instead of a null pointer, so a comparison fails
// with a readable message and the test program does not crash.
QString shown(const QWidget& dialog, const char* description)
{
    const QLabel* label = test::child_described<QLabel>(dialog, QString::fromUtf8(description));
    return label ? label->text() : QStringLiteral("<no such label>");
}

// A scripted prompter that also reports each message box as it opens.
struct WatchedPrompter : ScriptedPrompter {
    // Called by the information, warning and choose overrides before the base class handles the
    // box, so the callback sees the dialog as it is when the box opens. The overrides here leave
    // out the yes/no question, so the confirmation before a transfer does not trigger it. An empty
    // function is skipped.
    std::function<void(const QString& title)> on_box;
    void information(const QString& title, const QString& text) override
    {
        if (on_box) on_box(title);
        ScriptedPrompter::information(title, text);
    }
    void warning(const QString& title, const QString& text) override
    {
        if (on_box) on_box(title);
        ScriptedPrompter::warning(title, text);
    }
    std::optional<int> choose(const QString& title, const QString& text, const QString& informative,
                              const std::vector<Choice>& buttons, Tone tone = Tone::Question) override
    {
        if (on_box) on_box(title);
        return ScriptedPrompter::choose(title, text, informative, buttons, tone);
    }
};

// "DX 1": Dx_01, Dx_02; "Boom" (stereo): Boom_01 .L/.R; "MnE Stems": Amb_01.
struct SortSession : test::SortStandIn {
    // The prompter and the main window are members, so they outlive a dialog that a test declares
    // after the session. The dialog keeps using both until it is gone.
    WatchedPrompter prompter;
    // Takes over scan threads that are still running when their dialog is destroyed, so it has to
    // live longer than the dialogs.
    QWidget main_window;

    SortSession()
    {
        const std::string d1 = s.add_file("Audio Files/Dx_01.wav");
        const std::string d2 = s.add_file("Audio Files/Dx_02.wav");
        const std::string l = s.add_file("Audio Files/Boom_01.L.wav");
        const std::string r = s.add_file("Audio Files/Boom_01.R.wav");
        const std::string a = s.add_file("Audio Files/Amb_01.wav");
        s.add_track({"DX 1", "Mono", true, {{"Dx_01", 0, 4800, {d1}}, {"Dx_02", 9600, 14400, {d2}}}});
        // One stereo clip with two files. This is why the session counts five files but four
        // clips, and why a plan by track puts two files into "Boom".
        s.add_track({"Boom", "Stereo", true, {{"Boom_01", 0, 4800, {l, r}}}});
        s.add_track({"MnE Stems", "Mono", true, {{"Amb_01", 0, 4800, {a}}}});
    }
    QString session_name;  // what the host says the open session is called (empty: none)
    // Builds a fresh host for each dialog. The session name is captured by value, so changing
    // session_name later affects just the dialogs opened after the change; with an empty name the
    // host's own default stays in place.
    SortDialogHost host()
    {
        SortDialogHost h = sort_host("sort");
        h.parking = &main_window;
        if (!session_name.isEmpty()) h.session_name = [name = session_name] { return name; };
        return h;
    }
    // The project name "Film" is what the "project" level turns into a folder, so the expected
    // trees and paths below depend on it.
    NamingInputs inputs() const
    {
        NamingInputs in;
        in.project = "Film";
        in.version = "V2";
        return in;
    }
    // Returns while the first scan may still be running. A caller that needs files in the lists
    // has to wait for scanning() to become false first.
    std::unique_ptr<SortToFoldersDialog> open()
    {
        auto d = std::make_unique<SortToFoldersDialog>(host(), prompter, default_element_defs(), inputs());
        d->show();
        return d;
    }
    // Opens the dialog, waits for its scan and plans one folder per track under
    // the destination, for a move.
    std::unique_ptr<SortToFoldersDialog> planned_move()
    {
        // The order matters: the scan must be over before a level can sort its files, and the
        // prompter needs its path before the click, because the browse button asks for the folder
        // at once. If the scan does not finish in time the result is null, which callers have to
        // check.
        auto d = open();
        if (!wait_until([&] { return !d->scanning(); })) return nullptr;
        test::sort_levels(*d)->add_level("track");
        prompter.paths = {QString::fromStdString(dest.root())};
        button(*d, "Browse for the destination root")->click();
        test::sort_move(*d)->click();
        return d;
    }
    // Confirms and starts the transfer, with the stand-in's command list cleared.
    void confirm_transfer(SortToFoldersDialog& d)
    {
        // Clearing first drops the scan's own requests, so commands() afterwards lists the
        // transfer's calls alone. The answer must be in place before the click, since the
        // confirmation is asked while the click is handled.
        s.server().clear_commands();
        prompter.answers = {Prompter::Answer::Yes};
        test::sort_transfer(d)->click();
    }
};

// The top-level labels; the destination root's with its folders after it.
QStringList top_labels(const FolderTree* tree)
{
    // With the level "track" the result is the root, "Boom", "DX 1", "MnE Stems", and tests use
    // mid(1) to skip the root. A template's folders are top-level rows themselves and are listed
    // as they are.
    const FolderTreeModel* m = tree->tree_model();
    QStringList out;
    for (int i = 0; i < m->rowCount(); ++i) {
        const QModelIndex top = m->index(i, 0);
        out << top.data().toString();
        // Only the root bucket is opened, and only one level deep. A folder such as "Film"
        // therefore appears without the track folders inside it, and files lying directly in the
        // root are left out.
        if (!m->is_root_bucket(top)) continue;
        for (int j = 0; j < m->rowCount(top); ++j)
            if (m->is_folder(m->index(j, 0, top))) out << m->index(j, 0, top).data().toString();
    }
    return out;
}

// The folder of the destination tree with this label (first in pre-order).
QModelIndex folder_named(const FolderTree* tree, const QString& label)
{
    // Gives an invalid index when no folder has the label. A plain QModelIndex is good only until
    // the model changes, so a test has to look the folder up again after it moves a file or edits
    // the levels.
    for (const QModelIndex& f : tree->tree_model()->folders())
        if (f.data().toString() == label) return f;
    return {};
}

// Walks through the conditions for a transfer one at a time: the scan is over, the files are
// sorted, a destination is set, and a mode is picked. The button must stay disabled until the last
// of them holds.
TEST(SortDialog, ScanLevelCopyAndResult)
{
    SortSession ss;
    ASSERT_TRUE(ss.start()) << ss.s.error();
    auto dlg = ss.open();
    EXPECT_TRUE(dlg->scanning());
    EXPECT_FALSE(test::sort_transfer(*dlg)->isEnabled());
    EXPECT_FALSE(test::sort_rescan(*dlg)->isEnabled());
    ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
    // Five files but four clips, because Boom_01 brings a left and a right file. All four clips
    // are matched, since every track in this session is selected.
    EXPECT_TRUE(ss.logged("info: Sort-to-folders scan: 5 timeline files, 4 clips, 4 matched in "));
    EXPECT_EQ(top_labels(test::sort_tree(*dlg)), QStringList{"(destination root)"});
    EXPECT_EQ(test::sort_unsorted(*dlg)->file_count(), 5);
    EXPECT_EQ(test::sort_status(*dlg)->text(), "0 sorted · 5 unsorted — drag them into a folder above");

    test::sort_levels(*dlg)->add_level("track");
    test::sort_levels(*dlg)->add_level("track");  // already a level: nothing changes
    EXPECT_EQ(dlg->levels(), (std::vector<std::string>{"track"}));
    // The folders come in alphabetical order, not in the order the tracks were added, where "DX 1"
    // was first.
    EXPECT_EQ(top_labels(test::sort_tree(*dlg)).mid(1), (QStringList{"Boom", "DX 1", "MnE Stems"}));
    EXPECT_EQ(test::sort_unsorted(*dlg)->file_count(), 0);
    EXPECT_EQ(test::sort_status(*dlg)->text(), "5 file(s) ready — pick Copy or Move");
    EXPECT_FALSE(test::sort_transfer(*dlg)->isEnabled());  // no destination yet

    // The folder picker answers in Qt's form (forward slashes). The user reads it in the
    // system's own form (backslashes on Windows); the sort goes on with the value as given.
    const QString picked = QDir::fromNativeSeparators(QString::fromStdString(ss.dest.root()));
    const QString native = QDir::toNativeSeparators(picked);
    if (QDir::separator() == u'\\') {
        EXPECT_FALSE(native.contains(u'/')) << native.toStdString();
    }
    ss.prompter.paths = {picked};
    button(*dlg, "Browse for the destination root")->click();
    EXPECT_EQ(ss.prompter.last()->title, "Select Destination Root");
    EXPECT_EQ(shown(*dlg, "Destination root"), native);
    // The dialog keeps the path exactly as the picker gave it. Only the label and the message
    // texts use the system's form, so the two must not be compared with each other where the
    // separators differ.
    EXPECT_EQ(dlg->dest_root(), picked);
    EXPECT_FALSE(test::sort_transfer(*dlg)->isEnabled());  // no mode yet
    test::sort_copy(*dlg)->click();
    EXPECT_EQ(test::sort_transfer(*dlg)->text(), "Copy Files");
    EXPECT_TRUE(test::sort_transfer(*dlg)->isEnabled());
    EXPECT_EQ(test::sort_status(*dlg)->text(), "5 file(s) ready to copy");

    // Without this the scan's requests would still be in the list, and the check below that a copy
    // sends nothing to Pro Tools would fail.
    ss.s.server().clear_commands();
    ss.prompter.answers = {Prompter::Answer::Yes};
    test::sort_transfer(*dlg)->click();
    // A dialog's result is 0 (Rejected) until it is accepted, so this condition cannot be met
    // before the transfer and its closing box are done.
    ASSERT_TRUE(wait_until([&] { return dlg->result() == QDialog::Accepted; }));
    EXPECT_TRUE(ss.prompter.shown("Copy Files", "Copy 5 audio file(s) to:\n" + native +
                                                    "\n\nThe Pro Tools session is not touched.\n\nContinue?"));
    EXPECT_TRUE(ss.prompter.shown("Copy Complete", "Copied 5 file(s) to:\n" + native));
    ASSERT_TRUE(ss.prompter.last());
    EXPECT_EQ(ss.prompter.last()->default_choice, 1);  // Enter acknowledges (OK), not "Show Folder"
    EXPECT_TRUE(ss.logged("info: File copy complete: 5 file(s) copied."));
    EXPECT_TRUE(ss.commands().empty());  // a copy leaves Pro Tools alone
    for (const char* rel : {"DX 1/Dx_01.wav", "DX 1/Dx_02.wav", "Boom/Boom_01.L.wav", "Boom/Boom_01.R.wav",
                            "MnE Stems/Amb_01.wav"})
        EXPECT_TRUE(fs::exists(ss.dest.root_path() / rel)) << rel;
    // The source is still there after a copy. The move test below checks the opposite.
    EXPECT_TRUE(ss.s.exists("Audio Files/Dx_01.wav"));
}

// The full path of a move: two levels give nested folders, then the session is saved and closed,
// the files are moved, and the session is opened again.
TEST(SortDialog, MoveSavesClosesMovesAndReopens)
{
    SortSession ss;
    ASSERT_TRUE(ss.start());
    auto dlg = ss.open();
    ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
    test::sort_levels(*dlg)->add_level("project");
    test::sort_levels(*dlg)->add_level("track");
    // "Film" is the only folder directly under the root, because "project" is the outer level. The
    // track folders lie inside it, as the path Film/Boom/Boom_01.R.wav further down shows.
    EXPECT_EQ(top_labels(test::sort_tree(*dlg)), (QStringList{"(destination root)", "Film"}));
    ss.prompter.paths = {QString::fromStdString(ss.dest.root())};
    button(*dlg, "Browse for the destination root")->click();
    test::sort_move(*dlg)->click();
    EXPECT_EQ(test::sort_transfer(*dlg)->text(), "Move Files");

    ss.s.server().clear_commands();
    ss.prompter.answers = {Prompter::Answer::Yes};
    test::sort_transfer(*dlg)->click();
    ASSERT_TRUE(wait_until([&] { return dlg->result() == QDialog::Accepted; }));
    // The exact order is the point. The session's path is asked for while the session is still
    // open, the save comes before the close so that no edits are lost, and the reopening comes
    // last. A repeated or additional request would also fail this comparison.
    EXPECT_EQ(ss.commands(), (std::vector<std::string>{"CId_GetSessionPath", "CId_SaveSession",
                                                                    "CId_CloseSession", "CId_OpenSession"}));
    EXPECT_TRUE(ss.s.server().session().has_value());  // reopened
    EXPECT_TRUE(ss.prompter.shown("Move Files", "  2. Move 5 audio file(s)\n"));
    EXPECT_TRUE(ss.prompter.shown("Move Complete", "Moved 5 file(s) successfully.\n\nPro Tools will show a missing "
                                                   "media dialog.\nPoint it to:\n" +
                                                       QDir::toNativeSeparators(QString::fromStdString(ss.dest.root()))));
    // The right-hand file of the stereo clip is checked, so a move that took just the first file
    // of each clip would be noticed.
    EXPECT_TRUE(fs::exists(ss.dest.root_path() / "Film" / "Boom" / "Boom_01.R.wav"));
    EXPECT_FALSE(ss.s.exists("Audio Files/Boom_01.R.wav"));
}

// If Pro Tools refuses to close the session, the files are still in use and the move must stop
// before it touches the disk.
TEST(SortDialog, CloseFailureMovesNothing)
{
    SortSession ss;
    sim::SimOptions options;
    options.fail["CId_CloseSession"] = "Session is busy";
    ASSERT_TRUE(ss.start(options));
    auto dlg = ss.planned_move();
    ASSERT_TRUE(dlg);
    ss.confirm_transfer(*dlg);
    // The list ends with the refused close. There is no reopening, because the session was never
    // closed. No waiting is needed here either: the failure is reported before the click returns.
    EXPECT_EQ(ss.commands(),
              (std::vector<std::string>{"CId_GetSessionPath", "CId_SaveSession", "CId_CloseSession"}));
    const auto* box = ss.prompter.last();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->kind, "critical");
    EXPECT_EQ(box->title, "Error");
    EXPECT_TRUE(box->text.startsWith("Failed to close session:\n")) << box->text.toStdString();
    EXPECT_TRUE(box->text.contains("Session is busy"));
    EXPECT_TRUE(ss.logged("error: File move aborted: failed to close session: "));
    EXPECT_TRUE(ss.s.exists("Audio Files/Dx_01.wav"));
    // Not even an empty track folder may be left behind, so folders must not be created before the
    // session has closed.
    EXPECT_TRUE(fs::is_empty(ss.dest.root_path()));
    EXPECT_NE(dlg->result(), QDialog::Accepted);
}

// The session is closed by the time the files start to fail, so it has to be reopened even when
// nothing was moved. Otherwise the user would be left without an open session.
TEST(SortDialog, MoveWhereEveryFileFailsStillReopens)
{
    SortSession ss;
    ASSERT_TRUE(ss.start());
    // An ordinary file is placed under each name the plan needs as a folder. No track folder can
    // then be created, and all five files fail.
    for (const char* blocker : {"DX 1", "Boom", "MnE Stems"}) test::write_file(ss.dest.root_path() / blocker, "x");
    auto dlg = ss.planned_move();
    ASSERT_TRUE(dlg);
    ss.confirm_transfer(*dlg);
    ASSERT_TRUE(wait_until([&] { return dlg->result() == QDialog::Accepted; }));
    EXPECT_EQ(ss.commands().back(), "CId_OpenSession");
    EXPECT_TRUE(ss.s.server().session().has_value());
    const auto* box = ss.prompter.last();
    EXPECT_EQ(box->title, "Completed with Issues");
    EXPECT_TRUE(box->text.startsWith("Moved 0 file(s).\n\nFailed:\n")) << box->text.toStdString();
    // Each with the system's own reason ("Not a directory", "The directory name is
    // invalid"), as the seam gives it for a file where a folder should be.
    platform::Handle root, blocked;
    // The expected reason is produced on the spot by running into the same obstacle, since its
    // wording differs between systems.
    ASSERT_TRUE(platform::open_directory(ss.dest.root(), root));
    const platform::Status why = platform::open_directory_at(root, "Boom", blocked);
    ASSERT_EQ(why.code, platform::Errc::not_directory) << why.text;
    // Cuts the name off the end of the status text: "Not a directory: Boom" becomes "Not a
    // directory". The shortened reason can then be searched for in the lines of all three folders.
    const std::string reason = why.text.substr(0, why.text.rfind(": Boom"));
    ASSERT_FALSE(reason.empty());
    // One reason for each failed file: two in "DX 1", two in "Boom" and one in "MnE Stems".
    // Reporting once per folder would give 3 instead of 5.
    EXPECT_EQ(box->text.count(QString::fromStdString(reason)), 5) << box->text.toStdString();
    EXPECT_TRUE(ss.s.exists("Audio Files/Dx_01.wav"));
    EXPECT_TRUE(ss.logged("warning: File moved completed with issues: 0 moved, 0 skipped, 5 failed: "));
}

// One planned file is already at the destination. The first attempt closes the question and must
// have no effect; the second skips the file and copies the other four.
TEST(SortDialog, ExistingFilesAskOverwriteSkipOrCancel)
{
    SortSession ss;
    ASSERT_TRUE(ss.start());
    // The content differs from the source file's, so reading it back at the end tells a skipped
    // file from an overwritten one.
    test::write_file(ss.dest.root_path() / "DX 1" / "Dx_01.wav", "kept");
    auto dlg = ss.open();
    ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
    test::sort_levels(*dlg)->add_level("track");
    ss.prompter.paths = {QString::fromStdString(ss.dest.root())};
    button(*dlg, "Browse for the destination root")->click();
    // The overlay shows what is there, in the planned folder.
    const QModelIndex dx = folder_named(test::sort_tree(*dlg), "DX 1");
    ASSERT_TRUE(dx.isValid());
    EXPECT_EQ(dx.data(Qt::ForegroundRole).value<QBrush>().color(), QColor("#5588bb"));
    // Files already on disk are listed after the planned ones, so the last row of the folder is
    // the existing Dx_01.wav.
    const int last = test::sort_tree(*dlg)->tree_model()->rowCount(dx) - 1;
    EXPECT_EQ(test::sort_tree(*dlg)->tree_model()->index(last, 0, dx).data(ROLE_TYPE).toString(), "existing");
    test::sort_copy(*dlg)->click();

    // No value stands for a box closed without a choice, which has to count as Cancel. The
    // confirmation question must then not appear at all.
    ss.prompter.choices = {std::nullopt};
    test::sort_transfer(*dlg)->click();
    const auto* ask = ss.prompter.last();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->kind, "choose");
    EXPECT_EQ(ask->title, "Files Already Exist");
    EXPECT_EQ(ask->text, "1 of 5 file(s) already exist in the destination.");
    EXPECT_EQ(ask->informative, "Overwrite them, or skip them and keep what's there?");
    EXPECT_EQ(ask->extra, "Overwrite All,Skip All,Cancel");
    EXPECT_EQ(ss.prompter.count("question"), 0);  // closed: nothing else happens

    // Choices are counted from 0 in the order "Overwrite All, Skip All, Cancel", so 1 means skip.
    // The confirmation follows as a separate question and needs an answer of its own.
    ss.prompter.choices = {1};
    ss.prompter.answers = {Prompter::Answer::Yes};
    test::sort_transfer(*dlg)->click();
    ASSERT_TRUE(wait_until([&] { return dlg->result() == QDialog::Accepted; }));
    // Four copied and one skipped make up the five planned files. A skip alone is enough for the
    // "with Issues" title, though nothing failed.
    EXPECT_TRUE(ss.prompter.shown("Completed with Issues",
                                  "Copied 4 file(s).\n\nSkipped 1 (already present):\nDx_01.wav"));
    EXPECT_TRUE(ss.logged("warning: File copied completed with issues: 4 copied, 1 skipped, 0 failed: "));
    EXPECT_EQ(test::read_file(ss.dest.root_path() / "DX 1" / "Dx_01.wav"), "kept");
}

// The box belongs to the scan and the red status to the dialog's state. Refreshing the tree may
// repeat the status but must not open the box again, while a new scan that fails opens it once
// more.
TEST(SortDialog, ScanFailureReportedOncePerScan)
{
    SortSession ss;
    sim::SimOptions options;
    options.fail["CId_GetClipList"] = "Clip list unavailable";
    ASSERT_TRUE(ss.start(options));
    auto dlg = ss.open();
    ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
    EXPECT_EQ(ss.prompter.count("warning"), 1);
    EXPECT_TRUE(ss.prompter.shown("Session Scan Failed", "Could not read session media from Pro Tools:\n\nPTSL Error"));
    EXPECT_TRUE(ss.prompter.last()->text.endsWith(
        "\n\nCheck that Pro Tools is connected with a session open, then click Rescan."));
    EXPECT_TRUE(ss.logged("error: Sort-to-folders session scan failed: PTSL Error"));
    EXPECT_EQ(ss.statuses, (std::vector<bool>{false}));
    EXPECT_EQ(test::sort_status(*dlg)->text(), "Session scan failed — see Diagnostics Log");
    test::sort_levels(*dlg)->add_level("track");  // a refresh shows the red status again, not the box
    EXPECT_EQ(ss.prompter.count("warning"), 1);
    EXPECT_EQ(test::sort_status(*dlg)->text(), "Session scan failed — see Diagnostics Log");
    EXPECT_EQ(top_labels(test::sort_tree(*dlg)), QStringList{"(destination root)"});

    dlg->_rescan();
    ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
    EXPECT_EQ(ss.prompter.count("warning"), 2);
}

// The dialog is built but never shown, so the warning must come from the constructor itself,
// without a scan being started. The dialog is still left in a usable state, with an empty root and
// the transfer disabled.
TEST(SortDialog, NotConnectedReportsBeforeTheDialogShows)
{
    SortSession ss;
    ss.connected = false;
    SortToFoldersDialog dlg(ss.host(), ss.prompter, default_element_defs(), ss.inputs());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.scanning());
    EXPECT_TRUE(ss.prompter.shown("Session Scan Failed", "Pro Tools is not connected."));
    EXPECT_EQ(top_labels(test::sort_tree(dlg)), QStringList{"(destination root)"});
    EXPECT_EQ(test::sort_status(dlg)->text(), "Session scan failed — see Diagnostics Log");
    EXPECT_FALSE(test::sort_transfer(dlg)->isEnabled());
}

// Destroying the dialog must not wait for the scan, and a result that arrives afterwards must not
// reach the dialog that is gone.
TEST(SortDialog, CancelWhileScanningLeavesNoBoxAndNoCrash)
{
    SortSession ss;
    sim::SimOptions options;
    // Each file location takes 800 ms, which keeps the scan running while the dialog is cancelled
    // and destroyed. Without the delay the scan could be over before the cancel and the test would
    // prove nothing.
    options.delay_ms["CId_GetFileLocation"] = 800;
    ASSERT_TRUE(ss.start(options));
    auto dlg = ss.open();
    ASSERT_TRUE(dlg->scanning());
    test::sort_cancel(*dlg)->click();
    EXPECT_TRUE(dlg->closed());
    dlg.reset();  // destroyed while its scan still runs
    // The running thread is handed to a holder object under the main window, found by its object
    // name. Its count is 1 while the scan runs and drops to 0 once the thread has ended.
    auto* parked = ss.main_window.findChild<OrphanThreads*>("_orphan_threads");
    ASSERT_TRUE(parked);
    EXPECT_EQ(parked->count(), 1);
    ASSERT_TRUE(wait_until([&] { return parked->count() == 0; }));
    // Delivers whatever the ended thread still had queued, so a late warning or log entry would
    // show up before the two checks below.
    QApplication::processEvents();
    EXPECT_EQ(ss.prompter.count("warning"), 0);
    EXPECT_FALSE(ss.logged("Sort-to-folders scan"));
}

// A template replaces the folders made from the levels with the folders on disk. The levels can
// still be edited meanwhile, and they shape the tree again once the template is cleared.
TEST(SortDialog, TemplateModeLevelsAndTheClearButton)
{
    SortSession ss;
    ASSERT_TRUE(ss.start());
    for (const char* d : {"Boom", "DX", "Zzz"}) fs::create_directories(ss.dest.root_path() / d);
    auto dlg = ss.open();
    ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
    test::sort_levels(*dlg)->add_level("track");
    test::sort_levels(*dlg)->add_level("project");
    // A move past either end of the list is ignored; it neither wraps round nor fails.
    test::sort_levels(*dlg)->move_level("track", -1);  // already first
    EXPECT_EQ(dlg->levels(), (std::vector<std::string>{"track", "project"}));
    test::sort_levels(*dlg)->move_level("project", -1);
    EXPECT_EQ(dlg->levels(), (std::vector<std::string>{"project", "track"}));

    ss.prompter.paths = {QString::fromStdString(ss.dest.root())};
    button(*dlg, "Browse for a template folder")->click();
    EXPECT_EQ(shown(*dlg, "Folder template"), QString::fromStdString(ss.dest.root_path().filename().string()));
    // No destination was chosen before, and picking the template has set it as well. Clearing the
    // template later leaves this destination in place.
    EXPECT_EQ(dlg->dest_root(), QString::fromStdString(ss.dest.root()));
    EXPECT_TRUE(button(*dlg, "Clear template")->isEnabled());
    EXPECT_EQ(top_labels(test::sort_tree(*dlg)), (QStringList{"Boom", "DX", "Zzz"}));
    // Shared words place the files: "boom" and "dx"; the M&E clip shares none.
    EXPECT_EQ(test::sort_tree(*dlg)->tree_model()->rowCount(test::sort_tree(*dlg)->tree_model()->index(0, 0)), 2);
    EXPECT_EQ(test::sort_tree(*dlg)->tree_model()->rowCount(test::sort_tree(*dlg)->tree_model()->index(1, 0)), 2);
    // Boom_01.L and .R go to "Boom", Dx_01 and Dx_02 to "DX", which leaves Amb_01 from "MnE
    // Stems": 5 files less 4 sorted. "Zzz" matches nothing and stays empty.
    EXPECT_EQ(test::sort_unsorted(*dlg)->file_count(), 1);
    EXPECT_EQ(test::sort_status(*dlg)->text(), "4 sorted · 1 unsorted — drag them into a folder above");

    test::sort_levels(*dlg)->remove_level("track");  // template mode: the tree stays
    EXPECT_EQ(test::sort_unsorted(*dlg)->file_count(), 1);
    button(*dlg, "Clear template")->click();
    EXPECT_EQ(shown(*dlg, "Folder template"), "(none)");
    EXPECT_EQ(dlg->dest_root(), QString::fromStdString(ss.dest.root()));
    const QString dest_name = QString::fromStdString(ss.dest.root_path().filename().string());
    // "track" was removed while the template was active, so "project" alone shapes the tree and
    // gives "Film". The three folders on disk are still shown, after the planned one, as existing
    // content of the destination.
    EXPECT_EQ(top_labels(test::sort_tree(*dlg)), (QStringList{dest_name, "Film", "Boom", "DX", "Zzz"}));
}

// Checks every visible control and every row of the folder tree, so a new button without an
// accessible name fails here without being listed by hand.
TEST(SortDialog, EveryControlHasAnAccessibleName)
{
    SortSession ss;
    ASSERT_TRUE(ss.start());
    auto dlg = ss.open();
    ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
    test::sort_levels(*dlg)->add_level("track");
    for (QWidget* w : dlg->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the widget would be shown when the dialog is, so the answer
        // does not depend on the state of the window itself.
        if (!w->isVisibleTo(dlg.get())) continue;  // the trees' hidden headers
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                             qobject_cast<NamingChip*>(w) || qobject_cast<QAbstractScrollArea*>(w);
        if (!control) continue;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className() << " "
                                                    << w->objectName().toStdString();
    }
    const FolderTreeModel* m = test::sort_tree(*dlg)->tree_model();
    // A std::function, because the lambda has to call itself for the children. The walk starts
    // from the invalid index, which stands for the model's invisible root.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int i = 0; i < m->rowCount(parent); ++i) {
            const QModelIndex item = m->index(i, 0, parent);
            EXPECT_FALSE(item.data(Qt::AccessibleTextRole).toString().isEmpty());
            walk(item);
        }
    };
    walk({});
}

// A drag runs an event loop of its own, so a rescan can finish and rebuild both lists between
// picking files up and dropping them. The drop must then do nothing, as the rows it started from
// no longer exist.
TEST(SortDialog, AScanResultDuringADragMovesNothingAndDoesNotCrash)
{
    SortSession ss;
    sim::SimOptions options;
    options.delay_ms["CId_GetFileLocation"] = 200;
    ASSERT_TRUE(ss.start(options));
    auto dlg = ss.open();
    // Both lists are inert while a scan runs.
    EXPECT_FALSE(test::sort_tree(*dlg)->isEnabled());
    EXPECT_FALSE(test::sort_unsorted(*dlg)->isEnabled());
    ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
    EXPECT_TRUE(test::sort_tree(*dlg)->isEnabled() && test::sort_unsorted(*dlg)->isEnabled());
    ASSERT_EQ(test::sort_unsorted(*dlg)->file_count(), 5);
    test::sort_unsorted(*dlg)->topLevelItem(0)->setSelected(true);
    test::sort_unsorted(*dlg)->topLevelItem(3)->setSelected(true);

    bool dropped = false;
    // Replaces the system's drag loop, which would need a real mouse, with a function that run()
    // calls. A failed ASSERT in here leaves only this function, hence the flag that is checked
    // after run().
    dlg->drag_session()->exec = [&](QDrag&) {
        // While the drag's own event loop runs, a rescan's result arrives and refills
        // both lists; the drop that follows finds nothing it carried.
        dlg->_rescan();
        EXPECT_FALSE(test::sort_unsorted(*dlg)->isEnabled());
        ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
        QWidget* viewport = test::sort_tree(*dlg)->viewport();
        // visualRect is in the viewport's coordinates, so both events are sent to the viewport and
        // not to the tree widget.
        const QPoint at = test::sort_tree(*dlg)->visualRect(test::sort_tree(*dlg)->tree_model()->index(0, 0)).center();
        QMimeData mime;
        // The payload is a fixed marker and says nothing about which files are dragged, so the
        // drop has to get those from the drag session.
        mime.setText(QString::fromLatin1(FILE_DRAG_PAYLOAD));
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        dropped = true;
    };
    // drag_files() is evaluated before the drag begins, so it returns the two files selected in
    // the old list, which the rescan then replaces.
    dlg->drag_session()->run(test::sort_unsorted(*dlg), test::sort_unsorted(*dlg)->drag_files());
    ASSERT_TRUE(dropped);
    // All five files are still unsorted and the plan is empty: the two dragged files were neither
    // moved nor lost or doubled.
    EXPECT_EQ(test::sort_unsorted(*dlg)->file_count(), 5);
    EXPECT_TRUE(test::sort_tree(*dlg)->read_plan().plan.empty());
    EXPECT_EQ(test::sort_status(*dlg)->text(), "0 sorted · 5 unsorted — drag them into a folder above");
}

// Tries the ways to close or restart a running transfer. Each must be ignored, so that one
// transfer runs to its end and reports once.
TEST(SortDialog, EscapeDuringATransferLeavesOneTransferAndOneResultBox)
{
    SortSession ss;
    ASSERT_TRUE(ss.start());
    auto dlg = ss.open();
    ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
    test::sort_levels(*dlg)->add_level("track");
    ss.prompter.paths = {QString::fromStdString(ss.dest.root())};
    button(*dlg, "Browse for the destination root")->click();
    test::sort_copy(*dlg)->click();

    // Whatever could start or change anything stays disabled until the result box is answered.
    std::vector<QString> enabled_at_result;
    // Runs as the result box opens and notes each listed control that is enabled at that moment.
    // An empty list afterwards means that everything was still locked.
    ss.prompter.on_box = [&](const QString&) {
        for (QWidget* w : std::initializer_list<QWidget*>{test::sort_transfer(*dlg), test::sort_rescan(*dlg), test::sort_cancel(*dlg),
                                                          test::sort_copy(*dlg), test::sort_move(*dlg),
                                                          button(*dlg, "Browse for the destination root"),
                                                          button(*dlg, "Browse for a template folder"), test::sort_tree(*dlg),
                                                          test::sort_unsorted(*dlg)})
            if (w->isEnabled()) enabled_at_result.push_back(w->accessibleName());
        EXPECT_TRUE(dlg->isVisible());
    };
    // One answer more than needed. If a second transfer did start, its question would be answered
    // too and the count below would be 2.
    ss.prompter.answers = {Prompter::Answer::Yes, Prompter::Answer::Yes};
    test::sort_transfer(*dlg)->click();
    // The click returns while the files are still being copied, so the progress dialog can be
    // examined here. The pointer is used only before the wait for the end of the transfer.
    QProgressDialog* progress = dlg->progress_dialog();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    // Escape and the close button on the progress and on the dialog; a second start.
    QTest::keyClick(progress, Qt::Key_Escape);
    progress->close();
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    dlg->reject();
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(test::sort_transfer(*dlg)->isEnabled());
    EXPECT_FALSE(test::sort_rescan(*dlg)->isEnabled());
    // A click on a disabled button does nothing in Qt, so this covers the button alone. The two
    // direct calls below go round the buttons and reach the checks inside the functions
    // themselves.
    test::sort_transfer(*dlg)->click();
    dlg->_do_transfer();
    dlg->_rescan();

    ASSERT_TRUE(wait_until([&] { return dlg->result() == QDialog::Accepted; }));
    EXPECT_EQ(ss.prompter.count("question"), 1);
    EXPECT_EQ(ss.prompter.count("choose"), 1);  // the result, with "Show Folder"
    EXPECT_EQ(ss.prompter.last()->tone, Prompter::Tone::Information);
    EXPECT_EQ(ss.prompter.count("information"), 0);
    EXPECT_EQ(ss.prompter.count("warning"), 0);
    EXPECT_TRUE(ss.prompter.shown("Copy Complete", "Copied 5 file(s) to:"));
    // front() is safe on the empty list, because the streamed text is evaluated only when the
    // check fails, and then there is at least one entry.
    EXPECT_TRUE(enabled_at_result.empty()) << enabled_at_result.front().toStdString();
    EXPECT_EQ(ss.log.filter("File copy complete").size(), 1);
    EXPECT_FALSE(dlg->scanning());
}

// The planned folder "DX 1" already exists on disk with a file in it. Plan and disk must be merged
// into one folder under a single root row.
TEST(SortDialog, TreeShowsTheDestinationRootWithItsFoldersAndALegend)
{
    SortSession ss;
    ASSERT_TRUE(ss.start());
    fs::create_directories(ss.dest.root_path() / "DX 1");
    test::write_file(ss.dest.root_path() / "DX 1" / "old_take.wav", "x");
    auto dlg = ss.open();
    ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
    test::sort_levels(*dlg)->add_level("track");
    ss.prompter.paths = {QString::fromStdString(ss.dest.root())};
    button(*dlg, "Browse for the destination root")->click();
    const FolderTreeModel* m = test::sort_tree(*dlg)->tree_model();
    ASSERT_EQ(m->rowCount(), 1);
    const QModelIndex root = m->index(0, 0);
    EXPECT_EQ(root.data().toString(), QString::fromStdString(ss.dest.root_path().filename().string()));
    // The root row carries "." as its data, the relative path of the destination itself, while its
    // label shows the folder's real name.
    EXPECT_EQ(root.data(ROLE_DATA).toString(), ".");
    const QModelIndex dx = folder_named(test::sort_tree(*dlg), "DX 1");
    EXPECT_EQ(dx.parent(), root);
    // Files one level in from their folder, like a sub-folder would be; what is
    // already there after the planned files.
    const QModelIndex take = m->index(m->rowCount(dx) - 1, 0, dx);
    EXPECT_EQ(take.data().toString(), "old_take.wav");
    EXPECT_EQ(take.data(ROLE_TYPE).toString(), "existing");
    // Planned and existing files share the same left edge, and the next check places that edge to
    // the right of their folder's.
    EXPECT_EQ(test::sort_tree(*dlg)->visualRect(take).left(), test::sort_tree(*dlg)->visualRect(m->index(0, 0, dx)).left());
    EXPECT_GT(test::sort_tree(*dlg)->visualRect(take).left(), test::sort_tree(*dlg)->visualRect(dx).left());
    EXPECT_TRUE(test::sort_legend(*dlg)->isVisible());
    EXPECT_EQ(test::sort_legend(*dlg)->accessibleName(), "Blue: already at the destination");
    EXPECT_TRUE(test::sort_legend(*dlg)->text().contains("#5588bb"));
}

// Lays the dialog out at its smallest size, at a medium one and at full HD, with levels,
// destination and mode set so that the labels hold real text.
TEST(SortDialog, NothingOverlapsOrLeavesTheWindowFromMinimumToFullHd)
{
    SortSession ss;
    ASSERT_TRUE(ss.start());
    auto dlg = ss.open();
    ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
    test::sort_levels(*dlg)->add_level("track");
    test::sort_levels(*dlg)->add_level("project");
    ss.prompter.paths = {QString::fromStdString(ss.dest.root())};
    button(*dlg, "Browse for the destination root")->click();
    test::sort_copy(*dlg)->click();
    // The larger of the hint and the fixed minimum, taken separately for width and height, because
    // Qt does not let a window become smaller than either.
    const QSize minimum = dlg->minimumSizeHint().expandedTo(dlg->minimumSize());
    EXPECT_LE(minimum.height(), 768);
    for (const QSize size : {minimum, QSize(960, 900), QSize(1920, 1080)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        QStringList faults = test::layout_faults_at(dlg.get(), size);
        // The panes of the splitters are placed by the splitters, not by a layout.
        for (QSplitter* split : dlg->findChildren<QSplitter*>()) {
            // Each pane must lie inside its splitter and keep the height its content asks for. Its
            // own layout is then checked too, because the check of the dialog's layout does not
            // reach into it.
            for (int i = 0; i < split->count(); ++i) {
                QWidget* pane = split->widget(i);
                if (!split->rect().contains(pane->geometry())) faults << "a pane leaves its splitter";
                if (pane->height() < pane->minimumSizeHint().height()) faults << "a pane is squeezed";
                faults += test::layout_faults(pane);
            }
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        // Every chip of the palette shows whole.
        for (NamingChip* chip : test::sort_levels(*dlg)->palette_box()->findChildren<NamingChip*>())
            if (chip->isVisible()) {
                EXPECT_TRUE(test::sort_levels(*dlg)->palette_box()->rect().contains(chip->geometry()))
                    << chip->label().toStdString();
            }
    }
}

// Assistive tools operate a radio button through its accessible interface. The dialog has to react
// to that exactly as it does to a mouse click.
TEST(SortDialog, MoveChosenThroughTheAccessibleToggleEnablesTheButtonAndItsBoxDefaultsToCancel)
{
    SortSession ss;
    ASSERT_TRUE(ss.start());
    auto dlg = ss.open();
    ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
    test::sort_levels(*dlg)->add_level("track");
    ss.prompter.paths = {QString::fromStdString(ss.dest.root())};
    button(*dlg, "Browse for the destination root")->click();
    // What assistive technology does: the radio's toggle action, no click.
    QAccessibleInterface* radio = QAccessible::queryAccessibleInterface(test::sort_move(*dlg));
    ASSERT_TRUE(radio && radio->actionInterface());
    // This action toggles the button, so toggled() is emitted but clicked() is not. A dialog
    // connected to clicked() alone would show the radio as checked and still have no mode.
    radio->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(test::sort_move(*dlg)->isChecked());
    EXPECT_EQ(dlg->mode(), std::optional<QString>(QStringLiteral("move")));
    EXPECT_EQ(test::sort_transfer(*dlg)->text(), "Move Files");
    EXPECT_TRUE(test::sort_transfer(*dlg)->isEnabled());
    EXPECT_EQ(test::sort_status(*dlg)->text(), "5 file(s) ready to move");

    // The box before a move saves and closes the session: Enter alone must not start it.
    ss.prompter.answers = {Prompter::Answer::Cancel};
    test::sort_transfer(*dlg)->click();
    const auto* box = ss.prompter.last();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, "Move Files");
    // The default answer is what Enter gives, so a user who presses it without reading starts
    // nothing.
    EXPECT_EQ(box->default_answer, Prompter::Answer::Cancel);
    EXPECT_TRUE(ss.s.exists("Audio Files/Dx_01.wav"));  // nothing moved
}


// Adds a level, moves a file to another folder and takes it out of the plan without using the
// mouse.
TEST(SortDialog, ALevelAndAMoveInTheTreeByKeysAlone)
{
    SortSession ss;
    ASSERT_TRUE(ss.start());
    auto dlg = ss.open();
    ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
    // Mode and destination are set first, so from here on the transfer button depends solely on
    // whether every file is sorted.
    test::sort_copy(*dlg)->click();
    ss.prompter.paths = {QString::fromStdString(ss.dest.root())};
    button(*dlg, "Browse for the destination root")->click();
    QWidget* palette = test::sort_levels(*dlg)->palette_box();
    // The palette's chips take the focus; Enter adds one as a level, and the
    // focus stays in the palette, on the chip now in its place.
    QList<NamingChip*> chips = palette->findChildren<NamingChip*>();
    ASSERT_FALSE(chips.isEmpty());
    NamingChip* track = nullptr;
    for (NamingChip* c : chips)
        if (c->element_id() == "track") track = c;
    ASSERT_TRUE(track);
    EXPECT_EQ(track->focusPolicy(), Qt::StrongFocus);
    dlg->activateWindow();
    // Qt reports a focus widget only for the active window, so the focus checks below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    track->setFocus(Qt::TabFocusReason);
    QTest::keyClick(track, Qt::Key_Return);
    EXPECT_EQ(dlg->levels(), std::vector<std::string>{"track"});
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<NamingChip*>(focused));
    // Adding the level takes its chip out of the palette. If the focus were lost with it, a
    // keyboard user would have to tab back from the start.
    EXPECT_EQ(focused->parentWidget(), palette);
    EXPECT_EQ(top_labels(test::sort_tree(*dlg)).mid(1), (QStringList{"Boom", "DX 1", "MnE Stems"}));

    // In the tree: Dx_01.wav from "DX 1" to "Boom" through the menu, by keys.
    const QModelIndex dx = folder_named(test::sort_tree(*dlg), "DX 1");
    ASSERT_TRUE(dx.isValid());
    const QModelIndex dx01 = test::sort_tree(*dlg)->tree_model()->index(0, 0, dx);
    ASSERT_EQ(dx01.data().toString().trimmed(), "Dx_01.wav");
    test::sort_tree(*dlg)->setFocus();
    // The menu opened by keys acts on the current row, so this choice decides which file is moved.
    test::sort_tree(*dlg)->setCurrentIndex(dx01);
    // "Move to…": the root, Boom, DX 1, MnE Stems; Boom is the second.
    press_in_menus({Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return});
    // The keys are arranged beforehand, because an open menu runs its own loop and this call
    // returns only when the menu is closed. Down reaches "Move to…", Right opens it on the root,
    // Down goes to "Boom" and Return picks it.
    test::press_context_menu_keys(test::sort_tree(*dlg));
    // Looked up again, since the move has changed the model and earlier indexes may no longer be
    // valid.
    const QModelIndex boom = folder_named(test::sort_tree(*dlg), "Boom");
    QStringList in_boom;
    for (int i = 0; i < test::sort_tree(*dlg)->tree_model()->rowCount(boom); ++i)
        in_boom << test::sort_tree(*dlg)->tree_model()->index(i, 0, boom).data().toString().trimmed();
    EXPECT_TRUE(in_boom.contains("Dx_01.wav")) << in_boom.join(",").toStdString();

    // "Back to Unsorted" (from the moved file, still current) leaves it out of
    // the plan: the transfer waits for it.
    ASSERT_TRUE(test::sort_transfer(*dlg)->isEnabled());
    // Two steps down this time: the first lands on "Move to…", the second on "Back to Unsorted".
    press_in_menus({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    QContextMenuEvent menu_key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(test::sort_tree(*dlg), &menu_key);
    EXPECT_EQ(test::sort_unsorted(*dlg)->file_count(), 1);
    // A single unsorted file is enough to block the transfer, though the other four are ready and
    // both mode and destination are set.
    EXPECT_FALSE(test::sort_transfer(*dlg)->isEnabled());
    EXPECT_EQ(test::sort_status(*dlg)->text(), QString::fromUtf8("4 sorted · 1 unsorted — drag them into a folder above"));
}

// Settings are stored under the session's name. Closing and reopening the dialog under the same
// name must restore them, and another name must not see them.
TEST(SortDialog, LevelsTemplateAndDestinationAreRememberedPerSession)
{
    SortSession ss;
    ASSERT_TRUE(ss.start());
    ss.session_name = QStringLiteral("Harbour Reel 1");
    {
        auto dlg = ss.open();
        ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
        EXPECT_EQ(dlg->session_name(), ss.session_name);
        test::sort_levels(*dlg)->add_level("track");
        test::sort_levels(*dlg)->add_level("project");
        ss.prompter.paths = {QString::fromStdString(ss.dest.root())};
        button(*dlg, "Browse for the destination root")->click();
        // The dialog is cancelled, not accepted, so the settings must be remembered without any
        // transfer having taken place.
        dlg->reject();
    }
    ASSERT_TRUE(QFile::exists(sort_memory_path()));
    // A new dialog reads them back from the file, as after a restart.
    {
        auto dlg = ss.open();
        ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
        EXPECT_EQ(dlg->levels(), (std::vector<std::string>{"track", "project"}));
        EXPECT_EQ(dlg->dest_root(), QString::fromStdString(ss.dest.root()));
        // "track" comes before "project" in the restored order, so the track folders are the outer
        // ones. With the order lost, "Film" would stand here instead.
        EXPECT_EQ(top_labels(test::sort_tree(*dlg)).mid(1), (QStringList{"Boom", "DX 1", "MnE Stems"}));
        dlg->reject();
    }
    // Another session starts empty; a template is remembered as the template.
    test::TempDir tpl;
    fs::create_directories(tpl.root_path() / "DX");
    ss.session_name = QStringLiteral("Harbour Reel 2");
    {
        auto dlg = ss.open();
        ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
        EXPECT_TRUE(dlg->levels().empty());
        EXPECT_TRUE(dlg->dest_root().isEmpty());
        ss.prompter.paths = {QString::fromStdString(tpl.root())};
        button(*dlg, "Browse for a template folder")->click();
        dlg->reject();
    }
    {
        auto dlg = ss.open();
        ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
        // Both paths come back, so the dialog opens in template mode again and does not take the
        // folder for a plain destination.
        EXPECT_EQ(dlg->template_root(), QString::fromStdString(tpl.root()));
        EXPECT_EQ(dlg->dest_root(), QString::fromStdString(tpl.root()));
        dlg->reject();
    }
    // The first session's entry is still complete after the second one was stored, so saving must
    // replace one entry and not the whole file.
    EXPECT_EQ(recall_sort_settings(QStringLiteral("Harbour Reel 1"))->levels,
              (std::vector<std::string>{"track", "project"}));
    // A destination that is gone is not brought back.
    const fs::path gone = tpl.root_path() / "gone";
    fs::create_directories(gone);
    // Stored directly, with no levels and no template, while the folder still exists. The folder
    // is removed afterwards, so the next dialog reads a path that leads nowhere.
    ASSERT_TRUE(remember_sort_settings(QStringLiteral("Reel 3"), {{}, {}, QString::fromStdString(gone.string())}));
    fs::remove(gone);
    ss.session_name = QStringLiteral("Reel 3");
    auto dlg = ss.open();
    EXPECT_TRUE(dlg->dest_root().isEmpty());
}

// A file can vanish from the disk while the session still refers to it. It stays in the plan with
// a mark, and the user learns before the transfer that it will fail.
TEST(SortDialog, FilesMissingOnDiskAreMarkedAndTheResultOffersShowFolder)
{
    SortSession ss;
    ASSERT_TRUE(ss.start());
    fs::remove(ss.s.root() / "Audio Files/Dx_02.wav");
    auto dlg = ss.open();
    ASSERT_TRUE(wait_until([&] { return !dlg->scanning(); }));
    QStringList opened;
    // Records the folder instead of opening a file manager, and returns true to report success.
    dlg->set_folder_opener([&](const QString& f) {
        opened << f;
        return true;
    });
    test::sort_levels(*dlg)->add_level("track");
    ss.prompter.paths = {QString::fromStdString(ss.dest.root())};
    button(*dlg, "Browse for the destination root")->click();
    test::sort_copy(*dlg)->click();
    const QModelIndex dx = folder_named(test::sort_tree(*dlg), "DX 1");
    QStringList texts;
    for (int i = 0; i < test::sort_tree(*dlg)->tree_model()->rowCount(dx); ++i)
        texts << test::sort_tree(*dlg)->tree_model()->index(i, 0, dx).data().toString().trimmed();
    EXPECT_EQ(texts, (QStringList{"Dx_01.wav", QString::fromUtf8("Dx_02.wav  \u2014 missing on disk")}));
    EXPECT_TRUE(test::sort_tree(*dlg)->tree_model()->index(1, 0, dx).data(Qt::ToolTipRole).toString().startsWith("Missing on disk"));
    // The missing file still counts among the five, because it does not block the transfer. The
    // status only adds how many will fail.
    EXPECT_EQ(test::sort_status(*dlg)->text(), QString::fromUtf8("5 file(s) ready to copy · 1 missing on disk (they will fail)"));

    // The completion box offers the destination folder.
    ss.prompter.answers = {Prompter::Answer::Yes};
    // 0 is "Show Folder", the first button, while Enter would take number 1, "OK". The opener
    // above must then be called once, with the destination, even though one file failed.
    ss.prompter.choices = {0};
    test::sort_transfer(*dlg)->click();
    ASSERT_TRUE(wait_until([&] { return dlg->result() == QDialog::Accepted; }));
    const auto* box = ss.prompter.last();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->kind, "choose");
    EXPECT_EQ(box->extra, "Show Folder,OK");
    EXPECT_EQ(box->default_choice, 1);
    EXPECT_EQ(box->title, "Completed with Issues");  // the missing file failed
    EXPECT_EQ(box->tone, Prompter::Tone::Warning);
    EXPECT_EQ(opened, QStringList{QString::fromStdString(ss.dest.root())});
}

} // namespace
