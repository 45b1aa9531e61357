// Every dialog of the report, the analysis options and the About dialog, at
// its minimum size and at 1920×1080: no laid-out widget overlaps another,
// leaves its window or is squeezed below what it needs to show itself.
#include "loudness/ui/analysis_options_dialog.h"
#include "naming/element_defs.h"
#include "report/ui/loudness_report_dialog.h"
#include "sorting/ui/sort_dialog.h"
#include "support/ui/about_dialog.h"
#include "testlib/layout_check.h"
#include "testlib/scripted_prompter.h"

#include <QApplication>
#include <QScreen>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace mql {
namespace {

LoudnessResult record(int i) {
    LoudnessResult r;
    r.name = "Dialog_Scene" + std::to_string(i) + "_Take_Alternate";
    r.track = "DX " + std::to_string(i % 4 + 1);
    r.duration = 30.0 + i;
    r.sample_rate = 48000;
    r.channels = 1;
    r.bit_depth = 24;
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
    if (rows == 0) return dlg;
    QElapsedTimer t;
    t.start();
    while (!dlg->status_label()->text().startsWith(QStringLiteral("Done")) && t.elapsed() < 15000) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    std::vector<LoudnessResult> records;
    for (int i = 0; i < rows; ++i) records.push_back(record(i));
    records.push_back(LoudnessResult::make_error("Fx_Broken", "FX", "/m/fx.wav", "No loudness summary for this clip"));
    dlg->_on_finished(records);
    return dlg;
}

TEST(WindowSizes, NothingOverlapsLeavesItsWindowOrIsSqueezed) {
    test::ScriptedPrompter prompter;
    struct Case {
        const char* what;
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
        for (const QSize size : {QSize(1, 1), QSize(1920, 1080)}) {
            const QStringList faults = test::layout_faults_at(w.get(), size);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        }
        w->close();
    }
}

// The report and sort dialogs on the screen the tests run on (a 1366×768
// laptop at scale 1, 1920×1080 at scales 1.5 and 2: see CMakeLists.txt): they
// open no larger than the screen's available area, and at that size every
// control is inside the window, whole, overlapping none.
TEST(WindowSizes, ReportAndSortDialogsOpenWithinTheScreen) {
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
             SortDialogHost host{{}, [] { return false; }, [](bool) {}, [](const QString&, const QString&) {},
                                 nullptr, {}, {}, {}};
             return std::unique_ptr<QWidget>(
                 std::make_unique<SortToFoldersDialog>(host, prompter, default_element_defs(), NamingInputs{}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QWidget> w = c.make();
        w->show();
        QApplication::processEvents();
        EXPECT_LE(w->frameGeometry().width(), room.width());
        EXPECT_LE(w->frameGeometry().height(), room.height());
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        EXPECT_LE(least.width(), room.width());
        EXPECT_LE(least.height(), room.height());
        const QStringList faults = test::layout_faults(w.get());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        // The buttons of the bottom row are inside the window.
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->isVisible() && b->window() == w.get()) {
                EXPECT_TRUE(w->rect().contains(QRect(b->mapTo(w.get(), QPoint(0, 0)), b->size())))
                    << b->text().toStdString();
            }
        w->close();
    }
}

TEST(WindowSizes, AboutFitsALaptopScreenAndItsCreditsScroll) {
    AboutDialog about;
    EXPECT_LE(about.minimumHeight(), 768 - 60);
    about.resize(480, about.minimumHeight());
    about.show();
    QApplication::processEvents();
    // Every credit is still reachable: the credits scroll inside their area.
    auto* credits = about.findChild<QScrollArea*>(QStringLiteral("about_scroll"));
    ASSERT_NE(credits, nullptr);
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
    const int span_at_minimum = workers->y() - title->y();
    options.resize(options.width(), 1080);
    QApplication::processEvents();
    EXPECT_EQ(workers->y() - title->y(), span_at_minimum);
}

} // namespace
} // namespace mql
