// The main window frame: geometry, header, menu, diagnostics actions, the status
// label following the connection, the update banner, the naming inputs and the
// window height, driven offscreen.
#include "app/main_window.h"
#include "naming/ui/preview_panel.h"
#include "app/startup.h"
#include "base/app_paths.h"
#include "base/diagnostics_log.h"
#include "naming/element_defs.h"
#include "naming/element_registry.h"
#include "naming/ui/fields_section.h"
#include "naming/ui/naming_bar.h"
#include "naming/ui/naming_convention_builder.h"
#include "naming/ui/naming_form.h"
#include "ptsl/connection_supervisor.h"
#include "ptsl/ptsl_client.h"
#include "report/ui/loudness_report_dialog.h"
#include "sorting/move_journal.h"
#include "sorting/ui/sort_dialog.h"
#include "support/ui/update_banner.h"
#include "testlib/sort_dialog_parts.h"
#include "testlib/fake_ptsl_server.h"
#include "testlib/main_window_driver.h"
#include "testlib/naming_form_parts.h"
#include "testlib/scripted_prompter.h"
#include "testlib/stand_in_session.h"
#include "testlib/testlib.h"
#include "testlib/widget_lookup.h"
#include "ui/auto_width_combo_box.h"
#include "ui/look.h"
#include "ui/naming_chip.h"
#include "ui/screen.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <gtest/gtest.h>

#include <QSysInfo>

#include <algorithm>
#include <functional>

using namespace mql;

namespace {

int unused_port() { return test::closed_port(); }

} // namespace

// Gives each test its own temporary folder and a window whose prompts are recorded. Windows are
// locals of the test body, so they are destroyed before the fixture's folder and its hold on the
// prompter.
class MainWindowFrame : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    // Holds the prompter of the window built last. It is empty until make_window or the test
    // itself fills it, so don't read it before that.
    std::shared_ptr<test::ScriptedPrompter> prompter_;

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The log and the move journal are looked up under this data home, so a folder named after
        // the running test keeps one test's log lines out of another's counts.
        test::set_data_home(dir_.filePath(QStringLiteral("data-%1").arg(QString::fromUtf8(info->name()))));
    }

    // Builds a window for the given address without showing it; tests that need layout, focus or
    // visibility call show() themselves.
    std::unique_ptr<MainWindow> make_window(const std::string& address)
    {
        // A fresh prompter per window means that, after a second call, prompter_ holds only what
        // the newer window asked. The interrupted-move test relies on this to prove the message
        // does not come back.
        prompter_ = std::make_shared<test::ScriptedPrompter>();
        MainWindowOptions opts;
        opts.ptsl_address = address;
        opts.prompter = prompter_;
        return std::make_unique<MainWindow>(opts);
    }
};

TEST_F(MainWindowFrame, FrameGeometryAndHeader)
{
    auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Marquell"));
    // The left panel keeps room for the form's scroll bar beside its 590 pixels,
    // and is wider where the form needs more (wider text, as under Wine's font).
    const int scroll_bar = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    auto* left = w->findChild<QWidget*>(QStringLiteral("left_panel"));
    ASSERT_TRUE(left);
    const QMargins margins = left->layout()->contentsMargins();
    const int form = w->findChild<QWidget*>(QStringLiteral("naming_form"))->minimumSizeHint().width();
    // With a form of 560 pixels, no margins and a scroll bar of 14, the panel is max(590, 560) +
    // 14 = 604. A form of 640 gives 654 instead.
    const int panel = std::max(590, form + margins.left() + margins.right()) + scroll_bar;
    EXPECT_EQ(left->width(), panel);
    // The window's minimum grows by whatever the panel has beyond 590: a panel of 604 gives 624,
    // one of 654 gives 674.
    EXPECT_EQ(w->minimumWidth(), 610 + panel - 590);
    // The start width is 630 unless the minimum is larger: 630 for a minimum of 624, but 674 for
    // 674. The height does not depend on the font here.
    EXPECT_EQ(w->size(), QSize(std::max(630, w->minimumWidth()), 880));
    // The window has been shown, so a false isVisible() means these two parts are hidden
    // themselves, not merely waiting for their parent.
    EXPECT_FALSE(w->findChild<QFrame*>(QStringLiteral("divider"))->isVisible());
    EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("right_panel"))->isVisible());

    // Nothing listens: the label keeps its first text and colour.
    EXPECT_EQ(w->pt_status_label()->text(), QStringLiteral("Connecting to Pro Tools..."));
    EXPECT_EQ(w->pt_status_label()->styleSheet(), QStringLiteral("font-size: 10px; color: #e8a030;"));
    EXPECT_FALSE(w->supervisor()->is_connected());
    // A failed attempt on demand has to report false, and the client object must still exist
    // afterwards, as the next check shows.
    EXPECT_FALSE(w->supervisor()->ensure_connected());
    EXPECT_TRUE(w->client());

    // Both logos ship in the resource folder: product left, status, maker right.
    auto* product = w->findChild<QLabel*>(QStringLiteral("product_logo"));
    auto* maker = w->findChild<QLabel*>(QStringLiteral("maker_logo"));
    // A failed EXPECT does not stop the test, so both labels have to be found here for the pointer
    // uses below to be valid.
    EXPECT_TRUE(product && maker);
    EXPECT_EQ(product->pixmap().height(), 60);
    EXPECT_EQ(maker->pixmap().height(), 40);
    EXPECT_TRUE(product->x() < w->pt_status_label()->x());
    EXPECT_TRUE(w->pt_status_label()->x() < maker->x());
    EXPECT_EQ(maker->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(MainWindowFrame, StatusFollowsTheConnection)
{
    test::FakePtslServer server;
    auto w = make_window(server.address());
    // No events are run between building the window and this check: the first connection is
    // already made and shown when the constructor returns.
    EXPECT_EQ(w->pt_status_label()->text(), QStringLiteral("Connected to Pro Tools"));
    EXPECT_EQ(w->pt_status_label()->styleSheet(), QStringLiteral("font-size: 10px; color: #4caf50;"));
    EXPECT_TRUE(w->supervisor()->is_connected());
    EXPECT_EQ(w->client()->session_id(), std::string("fake-session-1"));

    // A feature reporting a connection error.
    w->supervisor()->apply_status(false);
    EXPECT_EQ(w->pt_status_label()->text(), QStringLiteral("Waiting for Pro Tools..."));
    EXPECT_EQ(w->pt_status_label()->styleSheet(), QStringLiteral("font-size: 10px; color: #e8a030;"));
    const auto old_client = w->client();
    EXPECT_TRUE(w->supervisor()->ensure_connected());
    // Reconnecting replaces the client, so code that kept the earlier pointer would go on talking
    // through the old one. Callers should ask the window for the client each time.
    EXPECT_TRUE(w->client() != old_client);
    EXPECT_EQ(w->pt_status_label()->text(), QStringLiteral("Connected to Pro Tools"));

    const QString log = read_log_text();
    // Each change of state is logged once. The sequence here is connecting, connected, waiting,
    // connected, which gives one, two and one lines for the three texts; a repeated log call for
    // an unchanged state would break the counts.
    EXPECT_EQ(log.count(QStringLiteral("[WARNING] Connecting to Pro Tools...")), 1);
    EXPECT_EQ(log.count(QStringLiteral("[INFO] Connected to Pro Tools")), 2);
    EXPECT_EQ(log.count(QStringLiteral("[WARNING] Waiting for Pro Tools...")), 1);
}

// A move the last run did not finish is told at the next start, once.
TEST_F(MainWindowFrame, AnInterruptedMoveIsToldOnceAtTheNextStart)
{
    {
        MoveJournal journal;
        // Announces a move of 4 files into the reel folder. With the single record below, the
        // message at the next start has to say "1 of 4".
        ASSERT_TRUE(journal.begin("/Volumes/Media/Reel 1", 4, "/Sessions/Reel 1.ptx", {"/Volumes/Media/Reel 1/DX"}));
        journal.record(TransferStep::Moved, "/Sessions/Audio Files/Dx_01.wav", "/Volumes/Media/Reel 1/DX/Dx_01.wav");
    }  // the program ends here without finishing the journal
    const std::string address = "127.0.0.1:" + std::to_string(unused_port());
    {
        auto w = make_window(address);
        // The message is checked only after pending events have run, so it may be shown from the
        // event loop rather than from the constructor.
        QApplication::processEvents();
        ASSERT_TRUE(prompter_->shown(QStringLiteral("Move Interrupted"),
                                     QStringLiteral("A move into %1 was interrupted: 1 of 4 files "
                                                    "were moved; the list is in the diagnostics log; reopen the "
                                                    "session in Pro Tools")
                                         .arg(QDir::toNativeSeparators(QStringLiteral("/Volumes/Media/Reel 1")))));
        EXPECT_EQ(prompter_->last()->kind, QStringLiteral("warning"));
    }
    // The first window is gone by now and the same data home is used, so a journal left in place
    // would be reported again here.
    auto again = make_window(address);
    QApplication::processEvents();
    EXPECT_FALSE(prompter_->shown(QStringLiteral("Move Interrupted")));
    // The details stay in the log after the message is gone. The text compared ends at the arrow,
    // so the spelling of the destination path does not matter.
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("Moved /Sessions/Audio Files/Dx_01.wav \u2192 ")));
}

TEST_F(MainWindowFrame, ApplicationMenu)
{
    auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
    const auto menus = w->menuBar()->actions();
    EXPECT_EQ(menus.size(), 1);
    // Alt+M opens it.
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&Marquell"));
    const auto entries = menus[0]->menu()->actions();
    // Stops the test on any other count, because the fixed indexes below reach up to 11. A new
    // menu entry shifts them here and in the diagnostics tests, which trigger entries 2 and 3.
    ASSERT_EQ(entries.size(), 12);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("About Marquell"));
    EXPECT_EQ(entries[0]->menuRole(), QAction::AboutRole);
    // In a menu text a single ampersand marks the shortcut letter, so a visible one is written
    // twice. iconText() gives the text with that marking removed.
    EXPECT_EQ(entries[1]->text(), QStringLiteral("License Agreement && Privacy Policy…"));
    EXPECT_EQ(entries[1]->iconText(), QStringLiteral("License Agreement & Privacy Policy…"));
    EXPECT_EQ(entries[2]->text(), QStringLiteral("Copy Diagnostics to Clipboard"));
    // The platform's file manager by its name.
    EXPECT_EQ(entries[3]->text(), QStringLiteral("Show Diagnostics Log in %1").arg(file_manager_name()));
    const QString os = QSysInfo::productType();
    // On Linux productType() names the distribution, so everything other than Windows and macOS
    // falls to the last case.
    EXPECT_EQ(file_manager_name(), os == QLatin1String("windows") ? QStringLiteral("Explorer")
                                   : os == QLatin1String("macos") ? QStringLiteral("Finder")
                                                                  : QStringLiteral("File Manager"));
    // On macOS Qt may move menu entries by guessing from their text. An explicit role settles
    // where these three go.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(entries[i]->menuRole(), QAction::ApplicationSpecificRole);

    // The features' commands with the shortcuts users expect, also named in the buttons' tooltips.
    EXPECT_TRUE(entries[4]->isSeparator());
    EXPECT_TRUE(entries[10]->isSeparator());
    // An empty shortcut means the command has none: renaming can be applied from the menu but not
    // by a key press.
    const std::vector<std::pair<const char*, const char*>> commands = {
        {"Generate Preview", "Ctrl+Return"}, {"Apply Renaming", ""}, {"Undo Last Rename", "Ctrl+Z"},
        {"Loudness Report...", "Ctrl+L"}, {"Sort Files to Folders...", "Ctrl+Shift+S"}, {"Quit Marquell", "Ctrl+Q"}};
    // Entry 10 is left out because it is the separator before Quit, so the sixth command pairs
    // with entry 11.
    const std::vector<QAction*> command_entries = {entries[5], entries[6], entries[7], entries[8], entries[9], entries[11]};
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(command_entries[i]->text(), QString::fromUtf8(commands[i].first));
        // shortcut() returns the first key sequence of an action, so Ctrl+Return has to stay ahead
        // of the keypad variant. toString() uses the portable form, which reads "Ctrl" on macOS
        // too.
        EXPECT_EQ(command_entries[i]->shortcut().toString(), QString::fromUtf8(commands[i].second)) << commands[i].first;
    }
    EXPECT_EQ(entries[5]->shortcuts().size(), 2); // Return and the keypad's Enter
    EXPECT_EQ(entries[11]->menuRole(), QAction::QuitRole);
    EXPECT_EQ(test::child_named<QPushButton>(*w, QStringLiteral("Generate Preview"))->toolTip(), QStringLiteral("Generate Preview (Ctrl+Return)"));
    EXPECT_EQ(test::child_named<QPushButton>(*w, QStringLiteral("Loudness Report..."))->toolTip(), QStringLiteral("Loudness Report... (Ctrl+L)"));
    EXPECT_EQ(test::child_named<QPushButton>(*w, QStringLiteral("Sort Files to Folders..."))->toolTip(), QStringLiteral("Sort Files to Folders... (Ctrl+Shift+S)"));
    // The undo button's tooltip keeps the arrow of its caption, while the menu entry for the same
    // command has none.
    EXPECT_EQ(w->preview_panel()->undo_button()->toolTip(), QStringLiteral("↩ Undo Last Rename (Ctrl+Z)"));
}

TEST_F(MainWindowFrame, DiagnosticsActions)
{
    auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
    auto entries = w->menuBar()->actions()[0]->menu()->actions();
    entries[2]->trigger();
    // Compares with the log read after the click, so the copy action must not add a log line of
    // its own once it has taken the text.
    EXPECT_EQ(QApplication::clipboard()->text(), read_log_text());
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Connecting to Pro Tools...")));
    EXPECT_TRUE(prompter_->last());
    EXPECT_EQ(prompter_->last()->kind, QStringLiteral("information"));
    EXPECT_EQ(prompter_->last()->title, QStringLiteral("Diagnostics"));
    EXPECT_EQ(prompter_->last()->text, QStringLiteral("Copied to clipboard."));
}

TEST_F(MainWindowFrame, AFileManagerThatCannotStartLeavesTheLogsPathInAMessage)
{
    // The platform's command for the log, with a program that does not exist.
    prompter_ = std::make_shared<test::ScriptedPrompter>();
    MainWindowOptions opts;
    opts.ptsl_address = "127.0.0.1:" + std::to_string(unused_port());
    opts.prompter = prompter_;
    QStringList shown;
    const QString missing = dir_.filePath(QStringLiteral("no-such-file-manager"));
    // Takes the platform's real command and swaps only the program, so the start fails while the
    // arguments stay genuine. The lambda refers to shown and missing, which are declared before
    // the window and therefore outlive it.
    opts.file_manager_command = [&](const QString& path) {
        shown << path;
        FileManagerCommand command = file_manager_command(path);
        command.program = missing;
        return command;
    };
    auto w = std::make_unique<MainWindow>(opts);
    // Without a log file the menu entry would answer "Nothing has been logged yet." and the start
    // of the program would not be reached.
    ASSERT_TRUE(QFileInfo::exists(log_file_path()));
    w->menuBar()->actions()[0]->menu()->actions()[3]->trigger();
    // The list has one element, so the command was asked for exactly once, and for the log file
    // rather than its folder.
    EXPECT_EQ(shown, QStringList{log_file_path()});
    ASSERT_TRUE(prompter_->last());
    EXPECT_EQ(prompter_->last()->kind, QStringLiteral("warning"));
    EXPECT_EQ(prompter_->last()->title, QStringLiteral("Diagnostics"));
    EXPECT_EQ(prompter_->last()->text, QStringLiteral("The %1 could not be opened. The diagnostics log is here:\n%2")
                                           .arg(file_manager_name(), QDir::toNativeSeparators(log_file_path())));
}

// What each platform starts to show a file, with what arguments: one argument
// each (never a shell), or on Windows Explorer's own command line with the path
// quoted whole, spaces and commas included.
TEST(FileManager, TheCommandNamesTheFileOrItsFolder)
{
    const QString os = QSysInfo::productType();
    const QString path = os == QLatin1String("windows")
                             ? QStringLiteral("C:/Users/Ann Lee/AppData/Roaming/Marquell, old/diagnostics.log")
                             : QStringLiteral("/home/ann lee/.local/share/Marquell, old/diagnostics.log");
    const FileManagerCommand command = file_manager_command(path);
    if (os == QLatin1String("windows")) {
        EXPECT_EQ(command.program, QStringLiteral("explorer"));
        EXPECT_TRUE(command.arguments.isEmpty());
        // Native arguments reach the Windows command line as they are, without Qt's quoting, so
        // the quotes and the backslashes have to be in the string already. The forward slashes of
        // the input path are converted.
        EXPECT_EQ(command.native_arguments,
                  QStringLiteral("/select,\"C:\\Users\\Ann Lee\\AppData\\Roaming\\Marquell, old\\diagnostics.log\""));
    } else if (os == QLatin1String("macos")) {
        EXPECT_EQ(command.program, QStringLiteral("open"));
        // "-R" makes Finder show the file selected in its folder instead of opening it.
        EXPECT_EQ(command.arguments, (QStringList{QStringLiteral("-R"), path}));
    } else {
        EXPECT_EQ(command.program, QStringLiteral("xdg-open"));
        // xdg-open has no way to select a file and would open the log itself, so it gets the
        // containing folder: the path without "/diagnostics.log".
        EXPECT_EQ(command.arguments, QStringList{QStringLiteral("/home/ann lee/.local/share/Marquell, old")});
        EXPECT_TRUE(command.native_arguments.isEmpty());
    }
}

TEST_F(MainWindowFrame, ADownloadWithoutABrowserGivesTheAddressAndTheBannerTakesNoFocus)
{
    auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
    w->show();
    // Lets the window become active and hand out its first focus before the banner appears;
    // otherwise the focus check below would prove little.
    QApplication::processEvents();
    w->show_update_banner(QStringLiteral("1.2.0"), QStringLiteral("https://example.invalid/download"));
    QApplication::processEvents();
    UpdateBanner* banner = w->update_banner();
    // The window's first input keeps the focus; the banner is reached by Tab.
    EXPECT_FALSE(banner->download_button()->hasFocus());
    // Tab focus only: a mouse click on the button does not move the focus away from the input
    // either.
    EXPECT_EQ(banner->download_button()->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(QApplication::focusWidget(), test::parts(*w->naming_form()).project_input);

    const QByteArray path = qgetenv("PATH");
    // Points the search path at the test's temporary folder, which holds no programs, so no
    // browser launcher is found there. The click is handled before the next line runs.
    qputenv("PATH", dir_.path().toUtf8());
    test::click(banner->download_button());
    // Restored before the first ASSERT, which leaves the test at once when it fails. The variable
    // belongs to the whole process and would otherwise stay changed for later tests.
    qputenv("PATH", path);
    ASSERT_TRUE(prompter_->last());
    EXPECT_EQ(prompter_->last()->kind, QStringLiteral("warning"));
    EXPECT_EQ(prompter_->last()->title, QStringLiteral("Download"));
    EXPECT_EQ(prompter_->last()->text,
              QStringLiteral("No web browser could be started. The download page is:\nhttps://example.invalid/download"));
}

TEST_F(MainWindowFrame, DiagnosticsWithoutAWritableDataFolder)
{
    const QString blocker = dir_.filePath(QStringLiteral("blocker"));
    QFile f(blocker);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The data home lies below a plain file, so its folder cannot be created. This replaces the
    // one from SetUp and has to come before the window, which logs as it starts.
    test::set_data_home(blocker + QStringLiteral("/data"));
    auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
    auto entries = w->menuBar()->actions()[0]->menu()->actions();
    entries[2]->trigger();
    // With no log to read, the clipboard gets a placeholder instead of being left empty or
    // unchanged.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("(no diagnostics recorded yet)"));
    entries[3]->trigger();
    EXPECT_EQ(prompter_->last()->title, QStringLiteral("Diagnostics"));
    EXPECT_EQ(prompter_->last()->text, QStringLiteral("Nothing has been logged yet."));
}

TEST_F(MainWindowFrame, LookPaletteAndStyleSheet)
{
    // The palette and the style sheet belong to the application object, so no window is needed to
    // check them.
    apply_look(*qApp);
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor(QStringLiteral("#1e1e1e")));
    EXPECT_EQ(qApp->palette().color(QPalette::Highlight), QColor(QStringLiteral("#3a5a8a")));
    EXPECT_EQ(qApp->palette().color(QPalette::PlaceholderText), QColor(QStringLiteral("#8A8A8A")));
    EXPECT_EQ(qApp->palette().color(QPalette::Link), QColor(QStringLiteral("#569cd6")));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QToolTip { background-color: #2a2a2a;")));
}

TEST_F(MainWindowFrame, UpdateBannerShowsOnceAnnouncedAndStaysDismissed)
{
    auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
    w->show();
    UpdateBanner* banner = w->update_banner();
    // The banner exists from the start and is only hidden, so update_banner() can be used before
    // any update is announced.
    EXPECT_FALSE(banner->isVisible());
    w->show_update_banner(QStringLiteral("1.2.0"), QStringLiteral("https://example.invalid/download"));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text_label()->text(), QStringLiteral("Update available: v1.2.0"));
    EXPECT_EQ(banner->url(), QStringLiteral("https://example.invalid/download"));
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("[INFO] Update available: v1.2.0")));
    test::click(banner->dismiss_button());
    EXPECT_FALSE(banner->isVisible());
    // Runs whatever the dismissal left in the queue, to show that no delayed event brings the
    // banner back.
    QApplication::processEvents();
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(MainWindowFrame, EveryControlHasAnAccessibleName)
{
    auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
    w->show();
    w->show_update_banner(QStringLiteral("1.2.0"), QStringLiteral("https://example.invalid"));
    QApplication::processEvents();
    int controls = 0;
    // findChildren() also returns hidden widgets, so inputs that are not on screen at the moment
    // need a name as well.
    for (QWidget* widget : w->findChildren<QWidget*>()) {
        // Chips and bars are listed beside Qt's control classes because they are drawn by the
        // application and would not be caught by the other casts. A new kind of custom control has
        // to be added here to be checked.
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget)
                             || qobject_cast<QComboBox*>(widget) || qobject_cast<NamingChip*>(widget)
                             || qobject_cast<NamingBar*>(widget);
        // Qt's own parts (the menu bar's overflow button) are left to Qt.
        if (!control || widget->objectName().startsWith(QLatin1String("qt_"))) continue;
        ++controls;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString()
            << " tooltip: " << widget->toolTip().toStdString();
    }
    // Guards the loop itself: if the search found next to nothing, the checks inside would pass
    // without having tested much.
    EXPECT_GT(controls, 30);
    QLineEdit* project = nullptr;
    for (QLineEdit* edit : w->naming_form()->findChildren<QLineEdit*>())
        if (edit->placeholderText() == QString::fromUtf8(PROJECT_PLACEHOLDER)) project = edit;
    ASSERT_TRUE(project);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(project)->text(QAccessible::Name), QStringLiteral("Project Name"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(test::child_named<QPushButton>(*w, QStringLiteral("Generate Preview")))->text(QAccessible::Name),
              QStringLiteral("Generate Preview"));

    // A screen reader takes an input's label from the label beside it, not from the
    // title of the group around it ("Technical", "Project Info").
    const test::NamingFormParts p(*w->naming_form());
    // Asks the accessibility tree which widgets label the input and returns the name of the first
    // one. Without such a relation it returns an empty string, which fails the comparison below.
    const auto first_label = [](QWidget* input) {
        const auto relations = QAccessible::queryAccessibleInterface(input)->relations(QAccessible::Label);
        return relations.isEmpty() ? QString() : relations.first().first->text(QAccessible::Name);
    };
    std::vector<std::pair<QWidget*, const char*>> labelled = {
        {p.format_combo, "Format:"}, {p.project_input, "Project Name:"}, {p.season_input, "Season:"}};
    // These are looked up by their full names within the technical group, but their visible labels
    // are shorter. Labels 3 to 5 are filled in afterwards and must follow the order of this list.
    for (const char* name : {"FPS", "Sample Rate", "Bit Depth"})
        labelled.emplace_back(test::child_named<AutoWidthComboBox>(*p.technical_group, QString::fromUtf8(name)), "");
    labelled[3].second = "FPS:";
    labelled[4].second = "SR:";
    labelled[5].second = "Bit:";
    for (const auto& [input, label] : labelled) {
        // Checked before first_label() uses the pointer, since a lookup by name may come back
        // empty.
        ASSERT_TRUE(input) << label;
        EXPECT_EQ(first_label(input), QString::fromUtf8(label));
    }
    // The custom date is said in full; the logos say what they are.
    EXPECT_EQ(p.date_btn->accessibleName(),
              QStringLiteral("Custom date: %1").arg(QDate::currentDate().toString(Qt::ISODate)));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("maker_logo"))->accessibleName(),
              QStringLiteral("Brackwater logo: opens brackwater.com"));
    if (auto* logo = w->findChild<QLabel*>(QStringLiteral("product_logo"))) {
        EXPECT_EQ(logo->accessibleName(), QStringLiteral("Marquell logo"));
    }
}

TEST_F(MainWindowFrame, InputsFollowActiveElementsAndDateSettings)
{
    // Nothing listens: the window starts disconnected.
    auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
    w->show();
    QApplication::processEvents();
    NamingForm* form = w->naming_form();
    const test::NamingFormParts p(*form);
    EXPECT_EQ(w->pt_status_label()->text(), QStringLiteral("Connecting to Pro Tools..."));
    EXPECT_FALSE(p.date_btn->isEnabled());
    // While "today" is ticked the button shows the current date but cannot be clicked. The default
    // format is year, month, day.
    EXPECT_EQ(p.date_btn->text(), QDate::currentDate().toString(QStringLiteral("yyMMdd")));
    // isHidden() looks at the row's own state, so the result does not depend on whether a parent
    // is on screen.
    EXPECT_TRUE(p.season_input->isHidden());
    EXPECT_TRUE(p.reel_order_input->isHidden());

    p.today_check->setChecked(false);
    EXPECT_TRUE(p.date_btn->isEnabled());
    // The calendar, answered: it starts at the date shown; closed without a date, nothing changes.
    prompter_->dates = {std::nullopt, QDate(2026, 1, 31)};
    QTest::mouseClick(p.date_btn, Qt::LeftButton);
    EXPECT_EQ(p.date_btn->text(), QDate::currentDate().toString(QStringLiteral("yyMMdd")));
    QTest::mouseClick(p.date_btn, Qt::LeftButton);
    ASSERT_EQ(prompter_->count(QStringLiteral("pick_date")), 2);
    EXPECT_EQ(prompter_->last()->title, QStringLiteral("Select Date"));
    // The second question still starts at today's date, which shows that the unanswered first one
    // left nothing behind.
    EXPECT_EQ(prompter_->last()->text, QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(p.date_btn->text(), QStringLiteral("260131"));
    p.date_format_combo->setCurrentText(QStringLiteral("DDMMYY"));
    // Changing the format rewrites the picked date without asking again: 260131 becomes 310126,
    // and further down 013126. The sample name follows in the same step.
    EXPECT_EQ(p.date_btn->text(), QStringLiteral("310126"));
    EXPECT_TRUE(p.sample_label->text().startsWith(QStringLiteral("Preview: 310126_Project_V1_LP")));
    p.date_format_combo->setCurrentText(QStringLiteral("MMDDYY"));
    EXPECT_EQ(p.date_btn->text(), QStringLiteral("013126"));
    p.today_check->setChecked(true);
    // Ticking "today" again drops the picked date but keeps the chosen format, here month first.
    EXPECT_EQ(p.date_btn->text(), QDate::currentDate().toString(QStringLiteral("MMddyy")));
    EXPECT_FALSE(p.date_btn->isEnabled());

    p.clip_type_combo->setCurrentText(QStringLiteral("S_Ep"));
    EXPECT_FALSE(p.season_input->isHidden());
    EXPECT_FALSE(p.reel_order_input->isHidden());
    p.clip_type_combo->setCurrentText(QStringLiteral("Reels"));
    // "Reels" needs an order but no season, whereas "S_Ep" needs both.
    EXPECT_TRUE(p.season_input->isHidden());
    EXPECT_FALSE(p.reel_order_input->isHidden());

    // Dropping "date" and "project" on the inactive bar disables their inputs.
    NamingBar* inactive = p.inactive_bar;
    EXPECT_TRUE(test::drop_on_bar(inactive, QStringLiteral("date"), QPoint(5, 5)));
    // The drop position decides the order: near the right edge puts "project" after "date", which
    // was dropped at the left.
    EXPECT_TRUE(test::drop_on_bar(inactive, QStringLiteral("project"), QPoint(inactive->width() - 5, 5)));
    EXPECT_EQ(inactive->chip_ids(), (std::vector<std::string>{"date", "project"}));
    EXPECT_FALSE(p.today_check->isEnabled());
    EXPECT_FALSE(p.date_btn->isEnabled());
    EXPECT_FALSE(p.project_input->isEnabled());
    // Only the inputs that supply the dropped values are switched off. The date format and the
    // version can still be edited.
    EXPECT_TRUE(p.date_format_combo->isEnabled());
    EXPECT_TRUE(p.version_input->isEnabled());
    // Inactive elements leave the sample name altogether, with no empty place or extra underscore:
    // it now starts at the version.
    EXPECT_TRUE(p.sample_label->text().startsWith(QStringLiteral("Preview: V1_R01_Theatrical")));

    QApplication::processEvents();
    // The base height is optional and has to be set by now; the assertion protects the
    // dereferences below.
    ASSERT_TRUE(form->base_window_height().has_value());
    const int avail = available_screen_size()->height();
    // On a screen with 1080 usable pixels the limit is min(750, 1020) = 750; with 800 it is
    // min(750, 740) = 740, so the test also holds on small screens.
    EXPECT_GE(*form->base_window_height(), std::min(750, avail - 60));
    // The base height, unless the content grew past it meanwhile (the "Order:" row of "Reels").
    EXPECT_EQ(w->height(), std::max(*form->base_window_height(), w->minimumSizeHint().height()));
}

TEST_F(MainWindowFrame, RegistryChangesReachInputStylesAndChips)
{
    auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
    w->show();
    QApplication::processEvents();
    NamingForm* form = w->naming_form();
    ElementRegistry& registry = w->registry();
    EXPECT_EQ(&registry, &w->registry());

    // A field's inputs light in its element's colour; its chip follows its label.
    QTest::mouseClick(test::add_custom_button(*form), Qt::LeftButton);
    // The first custom field gets the id "custom_1", which links its row in the form, its registry
    // entry and its chip.
    const test::CustomRow row = test::custom_row(*form, "custom_1");
    ASSERT_TRUE(row);
    w->on_chip_clicked(QStringLiteral("custom_1"));
    EXPECT_TRUE(row->value_input->styleSheet().contains(registry.rgba("custom_1", 0.8)));
    ASSERT_TRUE(registry.relabel("custom_1", "Stem"));
    // The chip is fetched after the relabelling, so the test does not depend on whether the bar
    // renames the chip or builds a new one. A custom field is added last, hence back().
    NamingChip* chip = test::parts(*form).active_bar->chips().back();
    EXPECT_EQ(chip->label(), QStringLiteral("Stem"));
    // The highlight from the click has to survive the change of label.
    EXPECT_TRUE(chip->is_highlighted());

    // Each window owns its own registry: a second window starts with the built-ins.
    auto other = make_window("127.0.0.1:" + std::to_string(unused_port()));
    EXPECT_FALSE(other->registry().known("custom_1"));
    EXPECT_TRUE(registry.known("custom_1"));
}


// Labels whose text changes are read by assistive technology as that text (no
// fixed name hides it), and say in their description what they are for.
TEST_F(MainWindowFrame, ChangingLabelsAreReadByTheirText)
{
    test::StandInSession s;
    // One mono track with one clip is enough to give the sort dialog something to scan.
    s.add_track({"DX", "Mono", true, {{"Dx_01", 0, 4800, {s.add_file("Audio Files/Dx_01.wav")}}}});
    ASSERT_TRUE(s.start()) << s.error();
    test::MainWindowDriver w(s.address());
    w->show_update_banner(QStringLiteral("1.2.0"), QStringLiteral("https://example.invalid/get"));
    w.set_project(QStringLiteral("Harbour"));

    test::ScriptedPrompter prompter;
    // An empty clip map lets the report finish with "0 clip(s) analysed", so its final text is
    // reached without measuring audio.
    LoudnessReportDialog report(ClipFileMap{}, QStringLiteral("S"), std::nullopt, std::nullopt, prompter);
    ASSERT_TRUE(test::wait_until([&] { return report.status_label()->text().startsWith(QStringLiteral("Done")); }));

    // The sort dialog gets a client of its own, separate from the window's, connected before the
    // host hands it out.
    auto client = std::make_shared<PTSLClient>(s.address());
    client->connect();
    SortDialogHost host;
    host.client = [client] { return client; };
    host.ensure_connection = [] { return true; };
    // Does nothing on purpose here: the window's status label then changes only through the
    // window's own connection, which the end of the test relies on.
    host.apply_pt_status = [](bool) {};
    host.log = [](const QString&, const QString&) {};
    host.parking = &w.window();
    SortToFoldersDialog sort(host, prompter, w->registry().defs(), w->naming_form()->naming_inputs());

    const auto read = [](QLabel* label, QAccessible::Text t) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
        // A missing interface yields a text that no label shows, so the name comparison fails with
        // a readable message instead of a crash.
        return a ? a->text(t) : QStringLiteral("<no interface>");
    };
    struct Label {
        const char* what;
        QLabel* label;
        QString shows;  // what it shows now (start)
    };
    // Filled right after the sort dialog is built and with no events run in between, so its status
    // still shows the first text of the scan. An added wait before this point could let the scan
    // move on.
    const Label labels[] = {
        {"connection state", w->pt_status_label(), QStringLiteral("Connected to Pro Tools")},
        {"update banner", w->update_banner()->text_label(), QStringLiteral("Update available: v1.2.0")},
        {"sample name", test::parts(w.form()).sample_label, QStringLiteral("Preview: ")},
        {"report status", report.status_label(), QStringLiteral("Done \u2014 0 clip(s) analysed.")},
        {"sort status", test::sort_status(sort), QStringLiteral("Scanning session files\u2026")},
        {"sort destination", test::child_described<QLabel>(sort, QStringLiteral("Destination root")),
         QStringLiteral("(not set)")},
        {"sort template", test::child_described<QLabel>(sort, QStringLiteral("Folder template")),
         QStringLiteral("(none)")},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(l.what);
        EXPECT_TRUE(l.label->text().startsWith(l.shows)) << l.label->text().toStdString();
        EXPECT_EQ(read(l.label, QAccessible::Name), l.label->text());
        EXPECT_FALSE(read(l.label, QAccessible::Description).isEmpty());
    }
    // The text read follows every change.
    report._on_progress(0, 2);
    EXPECT_EQ(read(report.status_label(), QAccessible::Name), QStringLiteral("Analysing clip 1 of 2\u2026"));
    s.server().stop();
    // The window notices the lost server by itself, in its own time, so the test waits for the
    // text to change and does not expect a particular wording.
    ASSERT_TRUE(test::wait_until([&] { return w->pt_status_label()->text() != QStringLiteral("Connected to Pro Tools"); }));
    EXPECT_EQ(read(w->pt_status_label(), QAccessible::Name), w->pt_status_label()->text());
    // Lets the scan come to its end, even with the server stopped, before the dialog and the
    // client, host and session it was built on go out of scope.
    ASSERT_TRUE(test::wait_until([&] { return !sort.scanning(); }));
}
