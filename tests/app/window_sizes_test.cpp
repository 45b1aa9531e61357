// Every dialog of the report, the analysis options and the About dialog, at
// its minimum size and at 1920×1080: no laid-out widget overlaps another,
// leaves its window or is squeezed below what it needs to show itself. The main
// window (before and after a preview), the analysis options and About, each on a
// laptop screen and on a large screen at display scales 1.5 and 2: whole on the
// screen, and sound inside.
#include "loudness/ui/analysis_options_dialog.h"
#include "naming/element_defs.h"
#include "naming/ui/naming_bar.h"
#include "naming/ui/naming_form.h"
#include "naming/ui/preview_panel.h"
#include "report/ui/loudness_report_dialog.h"
#include "sorting/ui/sort_dialog.h"
#include "support/ui/about_dialog.h"
#include "testlib/layout_check.h"
#include "testlib/main_window_driver.h"
#include "testlib/naming_form_parts.h"
#include "testlib/scripted_prompter.h"
#include "testlib/stand_in_session.h"
#include "testlib/testlib.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace mql {
namespace {

// Builds each dialog, shows it and collects layout faults at its smallest size and on a large
// screen. record() supplies varied rows to report_dialog, which lets the dialog's own empty
// analysis end before it hands over the results. The last two tests look at single dialogs:
// whether the About credits scroll, and whether the analysis options keep their row spacing as the
// height grows. Sizes and positions are read after pending events have been handled.
LoudnessResult record(int i) {
    LoudnessResult r;
    r.name = "Dialog_Scene" + std::to_string(i) + "_Take_Alternate";
    // Tracks repeat after four records: 0 to 3 give DX 1 to DX 4, and 4 gives DX 1 again.
    r.track = "DX " + std::to_string(i % 4 + 1);
    r.duration = 30.0 + i;
    r.sample_rate = 48000;
    r.channels = 1;
    r.bit_depth = 24;
    // Loudness climbs with the index, from -23.0 for record 0 to -5.3 for record 59, so the cells
    // differ in content.
    r.lufs = -23.0 + i * 0.3;
    r.lra = 5.0;
    r.true_peak = -1.5;
    r.leqm = 80.0;
    r.clip_count = i % 3;
    r.dialnorm = -23;
    r.dialog_lufs = -27.0;
    r.ch_labels = {"Mono"};
    r.ch_peaks_db = {-3.0};
    return r;
}

// A report dialog whose analysis of no clips is over, showing `rows` records
// (none: the dialog as it opens).
std::unique_ptr<QWidget> report_dialog(test::ScriptedPrompter& prompter, int rows) {
    auto dlg = std::make_unique<LoudnessReportDialog>(ClipFileMap{}, QStringLiteral("Session"), std::nullopt,
                                                      std::nullopt, prompter);
    // Returns before the event loop runs, so the caller sees the dialog while it is still
    // analysing.
    if (rows == 0) return dlg;
    QElapsedTimer t;
    t.start();
    // The empty analysis reports its own end through the event loop. If the records were handed
    // over first, that late result could replace them. After 15 seconds the loop gives up and goes
    // on.
    while (!dlg->status_label()->text().startsWith(QStringLiteral("Done")) && t.elapsed() < 15000) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    std::vector<LoudnessResult> records;
    for (int i = 0; i < rows; ++i) records.push_back(record(i));
    // One failed clip comes on top of the requested rows, so 2 gives three records and 60 gives
    // 61.
    records.push_back(LoudnessResult::make_error("Fx_Broken", "FX", "/m/fx.wav", "No loudness summary for this clip"));
    dlg->_on_finished(records);
    return dlg;
}

TEST(WindowSizes, NothingOverlapsLeavesItsWindowOrIsSqueezed) {
    test::ScriptedPrompter prompter;
    struct Case {
        const char* what;
        // A factory instead of a finished widget, so each dialog is built only when its turn comes
        // and is gone before the next.
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const std::vector<Case> cases = {
        {"report dialog, analysing", [&] { return report_dialog(prompter, 0); }},
        {"report dialog, two rows", [&] { return report_dialog(prompter, 2); }},
        {"report dialog, 60 rows", [&] { return report_dialog(prompter, 60); }},
        {"analysis options", [] { return std::make_unique<AnalysisOptionsDialog>(); }},
        {"About", [] { return std::make_unique<AboutDialog>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QWidget> w = c.make();
        w->show();
        // No dialog fits in 1×1; Qt raises such a request to the widget's minimum size.
        for (const QSize size : {QSize(1, 1), QSize(1920, 1080)}) {
            const QStringList faults = test::layout_faults_at(w.get(), size);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        }
        w->close();
    }
}

TEST(WindowSizes, AboutFitsALaptopScreenAndItsCreditsScroll) {
    AboutDialog about;
    // The dialog may need at most 708 pixels, which leaves 60 of a 768-pixel screen free.
    EXPECT_LE(about.minimumHeight(), 768 - 60);
    about.resize(480, about.minimumHeight());
    about.show();
    QApplication::processEvents();
    // Every credit is still reachable: the credits scroll inside their area.
    auto* credits = about.findChild<QScrollArea*>(QStringLiteral("about_scroll"));
    ASSERT_NE(credits, nullptr);
    // A scroll bar's maximum is the content height less the visible height, so above zero means
    // that there is something to scroll to.
    EXPECT_GT(credits->verticalScrollBar()->maximum(), 0);
    const QStringList faults = test::layout_faults(&about);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(WindowSizes, AnalysisOptionsKeepsItsRowsTogetherAtTheTop) {
    AnalysisOptionsDialog options;
    options.show();
    QApplication::processEvents();
    auto* title = options.findChild<QLabel*>(QStringLiteral("title"));
    auto* workers = options.findChild<QLabel*>(QStringLiteral("workers_label"));
    ASSERT_TRUE(title && workers);
    options.resize(options.width(), options.minimumHeight());
    QApplication::processEvents();
    // The distance between the first and the last looked-up label. If it is 200 at the minimum, it
    // must still be 200 at a height of 1080: the extra space belongs below the rows, not between
    // them.
    const int span_at_minimum = workers->y() - title->y();
    options.resize(options.width(), 1080);
    QApplication::processEvents();
    EXPECT_EQ(workers->y() - title->y(), span_at_minimum);
}

// ---- On given screens ------------------------------------------------------------
// Screen size and display scale are fixed when the application starts: ctest runs
// this program again on each screen users have (MQL_TEST_SCREEN, QT_SCALE_FACTOR;
// see CMakeLists.txt). Without one, the tests below are skipped.

// Whole on the available screen and sound inside.
void expect_fits(QWidget* window, const char* what)
{
    SCOPED_TRACE(what);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << what << " at " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on a screen of "
        << screen.width() << "x" << screen.height();
    const QStringList faults = test::layout_faults(window);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// Each chip bar is as tall as its chips need at its width, and shown whole.
void expect_bars_fit_their_chips(const QWidget& form)
{
    for (NamingBar* bar : {test::parts(form).active_bar, test::parts(form).inactive_bar}) {
        SCOPED_TRACE(bar->accessibleName().toStdString());
        EXPECT_EQ(bar->height(), std::max(38, bar->height_for(bar->width()))); // an empty bar keeps one line
        EXPECT_EQ(bar->parentWidget()->height(), bar->height()); // its scroll area's viewport
    }
}

bool on_a_test_screen() { return !qEnvironmentVariableIsEmpty("MQL_TEST_SCREEN"); }

TEST(WindowSizes, OnThisScreenTheMainWindowBeforeAndAfterPreviewOptionsAndAboutFit)
{
    if (!on_a_test_screen()) GTEST_SKIP() << "run by ctest on each screen (WindowSizes_on_...)";
    test::StandInSession s;
    std::vector<test::StandInClip> clips;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "Dialog_Scene" + std::to_string(i) + "_Take_Alternate_Very_Long_Clip_Name";
        clips.push_back({name, i * 48000, i * 48000 + 24000, {s.add_file("Audio Files/" + name + ".wav")}});
    }
    s.add_track({"Dialog", "Mono", true, clips});
    ASSERT_TRUE(s.start()) << s.error();

    test::MainWindowDriver w(s.address());
    w.set_project(QStringLiteral("A_Project_With_A_Long_Title"));
    expect_fits(&w.window(), "main window");
    expect_bars_fit_their_chips(w.form());

    w.generate_preview();
    ASSERT_EQ(w.panel().row_count(), 40);
    expect_fits(&w.window(), "main window with the preview");
    // Every clip is shown with both names: the preview panel keeps its buttons in view.
    EXPECT_TRUE(w.panel().apply_button()->isVisible());
    EXPECT_TRUE(w.panel().undo_button()->isVisible());

    // The warnings of a stale preview take room too.
    w.set_project(QStringLiteral("Another"));
    expect_fits(&w.window(), "main window with a stale preview");

    AnalysisOptionsDialog options;
    options.show();
    expect_fits(&options, "analysis options");

    AboutDialog about;
    about.show();
    expect_fits(&about, "About");
}

TEST(WindowSizes, OnATallScreenTheHeightStepsWithTheFields)
{
    // Tall enough that fields add height before the window reaches the screen's.
    if (qEnvironmentVariable("MQL_TEST_SCREEN") != QLatin1String("1920x1080")
        || qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")) != QLatin1String("1"))
        GTEST_SKIP() << "run by ctest on the 1920x1080 screen at scale 1";
    test::StandInSession s;
    ASSERT_TRUE(s.start()) << s.error();
    test::MainWindowDriver w(s.address());
    QApplication::processEvents();
    NamingForm& form = w.form();
    ASSERT_TRUE(form.base_window_height());
    const int base = *form.base_window_height();
    // The window's natural height, or 750 where that is more.
    EXPECT_EQ(base, std::max(750, w->sizeHint().height()));
    EXPECT_EQ(w->height(), base);
    expect_bars_fit_their_chips(form);

    const auto settle = [] {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    const std::string first = w.add_custom_field();
    settle();
    const int one = test::parts(form).fields->rows_height();
    EXPECT_EQ(w->height(), base + one);
    const std::string second = w.add_iterator_field();
    settle();
    const int two = test::parts(form).fields->rows_height();
    EXPECT_GT(two, one);
    EXPECT_EQ(w->height(), base + two);
    test::click(test::custom_row(form, first)->delete_btn);
    settle();
    EXPECT_EQ(w->height(), base + test::parts(form).fields->rows_height());
    test::click(test::iterator_row(form, second)->delete_btn);
    settle();
    EXPECT_EQ(w->height(), base);
    expect_fits(&w.window(), "main window after the fields");
}

// The report and sort dialogs open no larger than the screen's available area,
// and at that size every control is inside the window, whole, overlapping none.
TEST(WindowSizes, OnThisScreenTheReportAndSortDialogsFit) {
    if (!on_a_test_screen()) GTEST_SKIP() << "run by ctest on each screen (WindowSizes_on_...)";
    test::ScriptedPrompter prompter;
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    SCOPED_TRACE(QStringLiteral("screen %1x%2").arg(room.width()).arg(room.height()).toStdString());
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const std::vector<Case> cases = {
        {"report dialog, analysing", [&] { return report_dialog(prompter, 0); }},
        {"report dialog, 60 rows", [&] { return report_dialog(prompter, 60); }},
        {"sort dialog", [&] {
             // Not connected: the dialog opens with its scan failed, as it does without Pro Tools.
             SortDialogHost host;
             host.ensure_connection = [] { return false; };
             host.apply_pt_status = [](bool) {};
             host.log = [](const QString&, const QString&) {};
             return std::unique_ptr<QWidget>(
                 std::make_unique<SortToFoldersDialog>(host, prompter, default_element_defs(), NamingInputs{}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QWidget> w = c.make();
        w->show();
        QApplication::processEvents();
        expect_fits(w.get(), c.what);
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        EXPECT_LE(least.width(), room.width());
        EXPECT_LE(least.height(), room.height());
        // The buttons of the bottom row are inside the window.
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->isVisible() && b->window() == w.get()) {
                EXPECT_TRUE(w->rect().contains(QRect(b->mapTo(w.get(), QPoint(0, 0)), b->size())))
                    << b->text().toStdString();
            }
        w->close();
    }
}

} // namespace
} // namespace mql
