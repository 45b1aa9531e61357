// The loudness report dialog: the table's columns, texts, colours and sizing
// for given records, saving the PDF report and the CSV log, and closing while
// the analysis still runs.
#include "base/diagnostics_log.h"
#include "loudness/result_csv.h"
#include "loudness/standards.h"
#include "loudness/voxa_binding.h"
#include "report/report_options.h"
#include "report/ui/loudness_report_dialog.h"
#include "report/ui/report_renderers.h"
#include "report/ui/report_settings_dialog.h"
#include "report/ui/results_model.h"
#include "testlib/scripted_prompter.h"
#include "testlib/testlib.h"
#include "ui/blocking_call_guard.h"
#include "ui/screen.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QKeySequence>
#include <QImage>
#include <QTest>
#include <QGuiApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <memory>

namespace mql {
namespace {

// Drives the dialog in two ways. Tests of what it shows or saves go through the fixture's open(),
// which lets an empty analysis end and then delivers ready-made records. Tests of stopping,
// closing and measuring give it WAV files, some with a speech classifier that sleeps or waits, so
// that the worker is caught in the middle of a clip. A scripted prompter answers the questions for
// files and choices and keeps them for checking. The classifiers talk to the tests through atomics
// that live as long as the process, so their state carries over unless a test resets it.
const QString DASH = QString::fromUtf8("\u2014");


// The results table as the tests read it: cells through the model's roles.
class Table {
public:
    // Holds an index and not the texts, so each call asks the model anew. Use it before the table
    // is sorted or filtered again.
    struct Item {
        QModelIndex index;
        QString text() const { return index.data().toString(); }
        QString toolTip() const { return index.data(Qt::ToolTipRole).toString(); }
        QBrush background() const { return index.data(Qt::BackgroundRole).value<QBrush>(); }
        QBrush foreground() const { return index.data(Qt::ForegroundRole).value<QBrush>(); }
        int textAlignment() const { return index.data(Qt::TextAlignmentRole).toInt(); }
    };
    // Keeps references into the dialog, which must outlive this object. The number of measurement
    // columns is taken once, here.
    explicit Table(const LoudnessReportDialog& d)
        : view_(*d.table()), model_(*d.table()->model()), measures_(static_cast<int>(d.active_columns().size())) {}
    // Counts the rows of the model the view shows, so rows hidden by a filter are not included.
    int rowCount() const { return model_.rowCount(); }
    // The measurement columns (the standards' verdicts follow them).
    int columnCount() const { return measures_; }
    QString heading(int c) const { return model_.headerData(c, Qt::Horizontal).toString(); }
    std::unique_ptr<Item> item(int row, int col) const {
        return std::make_unique<Item>(Item{model_.index(row, col)});
    }
    QHeaderView* horizontalHeader() const { return view_.horizontalHeader(); }
    QHeaderView* verticalHeader() const { return view_.verticalHeader(); }
    const QTableView& view() const { return view_; }

private:
    const QTableView& view_;
    const QAbstractItemModel& model_;
    int measures_;
};

// A record inside the limits of each coloured column: -23.0 LUFS, -27.0 for dialogue, -2.0 dBTP,
// Leq(m) 80.0 and no digital clips. A test can therefore change one field and know that a red cell
// comes from that change.
LoudnessResult measured(const std::string& name) {
    LoudnessResult r;
    r.name = name;
    r.track = "Dialogue";
    r.file = "/media/" + name + ".wav";
    // Shown as 2:05, the fraction dropped.
    r.duration = 125.4;
    r.sample_rate = 48000;
    r.channels = 2;
    r.bit_depth = 24;
    r.lufs = -23.0;
    r.lra = 6.2;
    r.true_peak = -2.0;
    r.leqm = 80.0;
    r.peak_time = 12.0;
    for (int i = 0; i < 200; ++i) {
        r.wf_max.push_back(0.5f);
        r.wf_min.push_back(-0.5f);
        r.st_data.emplace_back(i * 0.6, -23.0 + (i % 7));
    }
    r.start_tc = "01:00:00:00";
    r.clip_count = 0;
    r.ch_peaks_db = {-3.0, -4.0};
    r.ch_labels = {"Ch1", "Ch2"};
    r.dialnorm = -23;
    r.fps = 24.0;
    r.dialog_lufs = -27.0;
    // Text for the tooltip only. speech_pct stays unset, so the "Speech %" cell shows a dash until
    // a test fills it in.
    r.dialog_info = "speech 62% of the clip";
    return r;
}

LoudnessResult failed(const std::string& name, const std::string& error) {
    return LoudnessResult::make_error(name, "FX", "/media/" + name + ".wav", error);
}

// An empty list of standards does not mean none: the CSV test expects it to give the same log as
// the full list.
AnalysisOptions options(bool run_voxa, bool run_leqm, std::vector<std::string> standards = {}) {
    AnalysisOptions o;
    o.run_voxa = run_voxa;
    o.run_leqm = run_leqm;
    o.enabled_standards = std::move(standards);
    return o;
}

class ReportDialog : public ::testing::Test {
protected:
    // The settings dialog writes its choices to this file when accepted. Removing it before and
    // after keeps one test's choices, or those of an earlier run, out of the next test.
    void SetUp() override { QFile::remove(report_settings_path()); }
    void TearDown() override { QFile::remove(report_settings_path()); }

    // A dialog over an empty clip map whose (empty) analysis is over, then
    // shown `records` as if the worker had delivered them.
    std::unique_ptr<LoudnessReportDialog> open(const std::vector<LoudnessResult>& records,
                                               std::optional<AnalysisOptions> opts = std::nullopt,
                                               ReportDialogHooks hooks = {}) {
        // Records the path instead of starting a viewer, unless the test brought its own hook. The
        // lambda captures the fixture, so the dialog must not outlive it.
        if (!hooks.open_document) hooks.open_document = [this](const QString& p) {
            opened_.push_back(p);
            return true;
        };
        auto dlg = std::make_unique<LoudnessReportDialog>(ClipFileMap{}, QStringLiteral("Demo Session"),
                                                          std::nullopt, opts, prompter_, nullptr, hooks);
        // The dialog starts its analysis by itself. Waiting for the end of that empty run keeps
        // its own finish from arriving after the records and replacing them. EXPECT is used
        // because ASSERT cannot return from a function that has a value to return.
        EXPECT_TRUE(test::wait_until([&] { return dlg->status_label()->text().startsWith(QStringLiteral("Done")); }));
        dlg->_on_finished(records);
        return dlg;
    }

    // Covers the measurement columns only, so column() answers -1 for a verdict heading such as
    // "EBU".
    static QStringList headings(const Table& t) {
        QStringList out;
        for (int c = 0; c < t.columnCount(); ++c) out << t.heading(c);
        return out;
    }
    static int column(const Table& t, const QString& heading) { return headings(t).indexOf(heading); }

    // Accepts the report settings dialog as soon as it is shown.
    static void accept_settings_when_shown() {
        // Must be called before the save is started: the settings dialog blocks in its own event
        // loop, and that loop is what fires the timer. It works once, so each save needs another
        // call.
        QTimer::singleShot(0, [] {
            if (auto* s = qobject_cast<ReportSettingsDialog*>(QApplication::activeModalWidget())) s->accept();
        });
    }

    // Destroyed after the test body's local dialogs, so the files and the prompter are there for
    // as long as a dialog may use them.
    test::TempDir dir_;
    test::ScriptedPrompter prompter_;
    std::vector<QString> opened_;
};

TEST_F(ReportDialog, StartsAnalysingWithSavingDisabled) {
    // Paths without files give an analysis that runs through the real worker yet ends quickly,
    // each clip as an error row.
    ClipFileMap clips;
    clips["A"] = ClipFileEntry{"T", {dir_.path("missing-a.wav")}, 0};
    clips["B"] = ClipFileEntry{"T", {dir_.path("missing-b.wav")}, 0};
    LoudnessReportDialog dlg(clips, QStringLiteral("S"), std::nullopt, std::nullopt, prompter_);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Loudness Report"));
    EXPECT_EQ(dlg.size(), QSize(520, 160));
    // Results from the worker's thread arrive through the event loop, which the test has not run
    // yet, so the starting state can be checked without a race.
    EXPECT_EQ(dlg.status_label()->text(), QStringLiteral("Analysing 2 clip(s)\u2026"));
    EXPECT_EQ(dlg.progress_bar()->maximum(), 2);
    EXPECT_TRUE(dlg.table()->isHidden());
    EXPECT_FALSE(dlg.save_pdf_button()->isEnabled());
    EXPECT_FALSE(dlg.save_csv_button()->isEnabled());
    EXPECT_EQ(dlg.save_pdf_button()->text(), QStringLiteral("Save PDF Report\u2026"));
    EXPECT_EQ(dlg.save_csv_button()->text(), QStringLiteral("Save CSV\u2026"));
    // Looks at buttons, item views, progress bars and labels. Plain containers are passed over, as
    // they need no name.
    for (QWidget* w : dlg.findChildren<QWidget*>())
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractItemView*>(w) ||
            qobject_cast<QProgressBar*>(w) || qobject_cast<QLabel*>(w)) {
            // As assistive technology reads it: a label without a fixed name is read by its text.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            ASSERT_TRUE(a);
            EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->metaObject()->className();
        }

    // Called directly to fix the two ways of counting: with 0 of 2 the text says "clip 1", while
    // the bar stays at 0.
    dlg._on_progress(0, 2);
    EXPECT_EQ(dlg.status_label()->text(), QStringLiteral("Analysing clip 1 of 2\u2026"));
    EXPECT_EQ(dlg.progress_bar()->value(), 0);

    // Files that do not exist end as error rows, counted in the status.
    ASSERT_TRUE(test::wait_until([&] { return !dlg.table()->isHidden(); }));
    EXPECT_EQ(dlg.status_label()->text(), QStringLiteral("Done \u2014 2 clips analysed, 2 error(s)."));
    EXPECT_EQ(dlg.progress_bar()->value(), 2);
    EXPECT_TRUE(dlg.save_pdf_button()->isEnabled());
    EXPECT_TRUE(dlg.save_csv_button()->isEnabled());
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("Loudness analysis complete: 2 clip(s), 2 error(s).")));
}

TEST_F(ReportDialog, ColumnsFollowTheMeasurementsAndErrorTextLandsThird) {
    // Sixty characters, far wider than the "Dur" column it starts in, so the message can be read
    // only if it spans its neighbours.
    const std::string error(60, 'x');
    const QStringList all = {"Clip",  "Track", "Dur", "SR / Bit / Ch", "LUFS I",   "DG LUFS", "Speech %",
                             "dBTP",  "LRA",   "Leq(m)", "Dialnorm",   "Clips"};
    struct Case {
        std::optional<AnalysisOptions> opts;
        QStringList dropped;
    };
    // Without options the full set of columns is expected, the same as with both measurements
    // switched on.
    const std::vector<Case> cases = {
        {std::nullopt, {}},
        {options(true, true), {}},
        {options(false, true), {"DG LUFS", "Speech %"}},
        {options(true, false), {"Leq(m)"}},
        {options(false, false), {"DG LUFS", "Speech %", "Leq(m)"}},
    };
    for (const Case& c : cases) {
        auto dlg = open({measured("Dx_01"), failed("Dx_02", error)}, c.opts);
        QStringList want = all;
        // Removing from the full list also checks that the remaining columns keep their order.
        for (const QString& d : c.dropped) want.removeAll(d);
        const Table t(*dlg);
        // Fatal, because the checks below address cells by column number.
        ASSERT_EQ(headings(t), want) << c.dropped.join(",").toStdString();
        EXPECT_EQ(t.item(1, 0)->text(), QStringLiteral("Dx_02"));
        EXPECT_EQ(t.item(1, 1)->text(), QStringLiteral("FX"));
        // The whole message, running over the figures' columns.
        EXPECT_EQ(t.item(1, 2)->text(), QString(60, QLatin1Char('x')));
        // The span starts at the third column and takes in everything to its right, verdict
        // columns included. That is why it is compared with the model's count and not with the
        // number of measurements.
        EXPECT_EQ(dlg->table()->columnSpan(1, 2), dlg->table()->model()->columnCount() - 2);
        // The cells under the span still exist and hold dashes, so reading them through the model
        // gives no stray figures.
        for (int col = 3; col < t.columnCount(); ++col) EXPECT_EQ(t.item(1, col)->text(), DASH);
        EXPECT_EQ(dlg->status_label()->text(), QStringLiteral("Done \u2014 2 clips analysed, 1 error(s)."));
    }
}

TEST_F(ReportDialog, TextsOfAMeasurementRow) {
    LoudnessResult a = measured("Dx_01");
    LoudnessResult b = measured("Dx_02");
    // Minutes are not carried into hours: 3725.9 s is 62 minutes and 5 s, shown as "62:05".
    b.duration = 3725.9;
    b.lufs = std::nan("");
    b.dialnorm.reset();
    // Zero stands for an unknown depth and is shown as "?b", not as "0b".
    b.bit_depth = 0;
    LoudnessResult c = measured("Dx_03");
    c.duration = 0.9;  // shows a second, not "0:00"
    // Shown rounded, as "8", both in the cell and in the Netflix tooltip.
    a.speech_pct = 8.4;
    auto dlg = open({a, b, c});
    const Table t(*dlg);
    const QStringList row_a = {"Dx_01", "Dialogue", "2:05", "48000 / 24b / 2ch", "-23.0", "-27.0", "8",
                               "-2.0",  "6.2",      "80.0", "-23",               "0"};
    const QStringList row_b = {"Dx_02", "Dialogue", "62:05", "48000 / ?b / 2ch", DASH, "-27.0", DASH,
                               "-2.0",  "6.2",      "80.0",  DASH,               "0"};
    for (int col = 0; col < t.columnCount(); ++col) {
        EXPECT_EQ(t.item(0, col)->text(), row_a[col]);
        EXPECT_EQ(t.item(1, col)->text(), row_b[col]);
        // The clip and track names are left-aligned; everything from the duration onwards is
        // centred.
        const Qt::Alignment want = col < 2 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::Alignment(Qt::AlignCenter);
        EXPECT_EQ(Qt::Alignment(t.item(0, col)->textAlignment()), want) << col;
    }
    EXPECT_EQ(t.item(2, 2)->text(), QStringLiteral("0:01"));
    // The format cell names the channels as the PDF and the CSV do.
    EXPECT_EQ(t.item(0, 3)->toolTip(), QStringLiteral("Channel peaks:  Ch1: -3.0  Ch2: -4.0"));
    // The speech share says which measure Netflix judges.
    EXPECT_EQ(t.item(0, 6)->toolTip(), QStringLiteral("Netflix judged on: programme, speech 8 %"));
    EXPECT_EQ(dlg->status_label()->text(), QStringLiteral("Done \u2014 3 clip(s) analysed."));
}

TEST_F(ReportDialog, ColoursAtTheThresholdsAndTheDialogueTooltip) {
    // None means that the cell keeps the table's ordinary colours, either because there is no
    // figure or because the figure is not judged.
    enum Mark { None, Pass, Fail };
    struct Case {
        const char* heading;
        std::function<void(LoudnessResult&)> set;
        Mark mark;
    };
    const double nan = std::nan("");
    // Each limit is tried at its exact value and one tenth beyond. The limits belong to the
    // passing side: -22.0 and -24.0 are green, -21.9 and -24.1 red. Clips has no green state,
    // since 0 is left unmarked, and LRA is not judged even at 30.0.
    const std::vector<Case> cases = {
        {"LUFS I", [](LoudnessResult& r) { r.lufs = -22.0; }, Pass},
        {"LUFS I", [](LoudnessResult& r) { r.lufs = -21.9; }, Fail},
        {"LUFS I", [](LoudnessResult& r) { r.lufs = -24.0; }, Pass},
        {"LUFS I", [](LoudnessResult& r) { r.lufs = -24.1; }, Fail},
        {"LUFS I", [nan](LoudnessResult& r) { r.lufs = nan; }, None},
        {"DG LUFS", [](LoudnessResult& r) { r.dialog_lufs = -25.0; }, Pass},
        {"DG LUFS", [](LoudnessResult& r) { r.dialog_lufs = -24.9; }, Fail},
        {"DG LUFS", [](LoudnessResult& r) { r.dialog_lufs = -29.1; }, Fail},
        {"dBTP", [](LoudnessResult& r) { r.true_peak = -1.0; }, Pass},
        {"dBTP", [](LoudnessResult& r) { r.true_peak = -0.9; }, Fail},
        {"dBTP", [nan](LoudnessResult& r) { r.true_peak = nan; }, None},
        {"Leq(m)", [](LoudnessResult& r) { r.leqm = 85.0; }, Pass},
        {"Leq(m)", [](LoudnessResult& r) { r.leqm = 85.1; }, Fail},
        {"Clips", [](LoudnessResult& r) { r.clip_count = 0; }, None},
        {"Clips", [](LoudnessResult& r) { r.clip_count = 1; }, Fail},
        {"LRA", [](LoudnessResult& r) { r.lra = 30.0; }, None},
    };
    // Row i of the table belongs to cases[i], as no sorting takes place. The two dialogue records
    // added afterwards come at rows n and n + 1.
    std::vector<LoudnessResult> records;
    for (const Case& c : cases) {
        records.push_back(measured("c" + std::to_string(records.size())));
        c.set(records.back());
    }
    records.push_back(measured("no-dialogue"));
    records.back().dialog_lufs = nan;
    // Two ways of having no tooltip figure to explain: this row was measured without finding
    // speech and says so, while the next has no information and must show no tooltip.
    records.back().dialog_info = "no speech found";
    records.push_back(measured("not-asked"));
    records.back().dialog_info.clear();

    auto dlg = open(records);
    const Table t(*dlg);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto item = t.item(static_cast<int>(i), column(t, QString::fromLatin1(cases[i].heading)));
        // A brush that was not set still reports black as its colour, so its style has to be asked
        // first. Otherwise an unmarked cell would read as "#000000".
        const QString bg = item->background().style() == Qt::NoBrush ? QString() : item->background().color().name();
        const QString fg = item->foreground().style() == Qt::NoBrush ? QString() : item->foreground().color().name();
        const QString want_bg = cases[i].mark == Pass ? "#1a3a1a" : cases[i].mark == Fail ? "#3a1a1a" : "";
        const QString want_fg = cases[i].mark == Pass ? "#55cc66" : cases[i].mark == Fail ? "#cc5555" : "";
        EXPECT_EQ(bg, want_bg) << "case " << i << " " << cases[i].heading;
        EXPECT_EQ(fg, want_fg) << "case " << i << " " << cases[i].heading;
        // Clips and LRA are left out because their unmarked cells show a figure. The other
        // unmarked cases are NaN and must show a dash.
        if (cases[i].mark == None && cases[i].heading != std::string("Clips") && cases[i].heading != std::string("LRA")) {
            EXPECT_EQ(item->text(), DASH) << "case " << i;
        }
    }
    const int dg = column(t, QStringLiteral("DG LUFS"));
    const int n = static_cast<int>(cases.size());
    EXPECT_EQ(t.item(0, dg)->toolTip(), QStringLiteral("speech 62% of the clip"));
    EXPECT_EQ(t.item(n, dg)->text(), DASH);
    EXPECT_EQ(t.item(n, dg)->toolTip(), QStringLiteral("no speech found"));
    EXPECT_TRUE(t.item(n + 1, dg)->toolTip().isEmpty());
}

// Real clips measured in the dialog's own process (the ctest
// report_dialog_starts_no_process runs this test under strace): a mono file
// and a per-channel pair, every figure there, no child process.
TEST_F(ReportDialog, MeasuresTheClipsInItsOwnProcess) {
    // An amplitude of 0.1 is -20 dBFS. By BS.1770 a full-scale 1 kHz sine in one channel reads
    // about -3.0 LUFS, so "Dx" should come out at -23.0.
    test::TempDir dir;
    test::write_wav(dir.path("Dx.wav"), test::sine(96000, 1000.0, 0.1), 1);
    test::write_wav(dir.path("Amb.L.wav"), test::sine(96000, 500.0, 0.1), 1);
    test::write_wav(dir.path("Amb.R.wav"), test::sine(96000, 700.0, 0.1), 1);
    ClipFileMap clips;
    // Inserted before "Amb" and expected back as the first result, although "Amb" comes first in
    // the alphabet.
    clips["Dx"] = ClipFileEntry{"T", {dir.path("Dx.wav")}, 0};
    clips["Amb"] = ClipFileEntry{"T", {dir.path("Amb.L.wav"), dir.path("Amb.R.wav")}, 0};
    LoudnessReportDialog dlg(clips, QStringLiteral("S"), std::nullopt, options(true, true), prompter_);
    ASSERT_TRUE(test::wait_until([&] { return !dlg.table()->isHidden(); }));
    ASSERT_EQ(dlg.results().size(), 2u);
    for (const LoudnessResult& r : dlg.results()) {
        // Stops at a failed clip and prints its message. The error is dereferenced only when the
        // check fails, which is when there is one.
        ASSERT_FALSE(r.is_error()) << *r.error;
        EXPECT_TRUE(std::isfinite(r.lufs));
        EXPECT_TRUE(std::isfinite(r.true_peak));
        EXPECT_GE(r.st_data.size(), 19u);
    }
    EXPECT_NEAR(dlg.results()[0].lufs, -23.0, 0.1);  // "Dx": a 1 kHz sine at -20 dBFS in one channel
}

// The table needs header + rows + 4 pixels: 25 + 300 + 4 = 329. The dialog adds 160 and 20 to
// that, giving 509. Its width is the columns' natural width plus 40, with 680 as the least: 500 +
// 40 is too little, so 680 stands.
TEST_F(ReportDialog, SizeFollowsTheRowCount) {
    // Header 25 and rows 30: ten rows fit (329 high), forty are capped at 420.
    EXPECT_EQ(LoudnessReportDialog::_dialog_size(25, 30, 10, 500), QSize(680, 509));
    // Forty rows would need 25 + 1200 + 4 = 1229; capped at 420 the height is 160 + 420 + 20 =
    // 600.
    EXPECT_EQ(LoudnessReportDialog::_dialog_size(25, 30, 40, 500), QSize(680, 600));
    // One row needs 59, so the height is 239. Here the columns decide the width: 900 + 40 = 940.
    EXPECT_EQ(LoudnessReportDialog::_dialog_size(25, 30, 1, 900), QSize(940, 239));

    // The same sum on a real dialog, with the header and row heights taken from the widget,
    // because they depend on the font.
    for (int n : {10, 40}) {
        std::vector<LoudnessResult> records;
        for (int i = 0; i < n; ++i) records.push_back(measured("Clip_" + std::to_string(i)));
        auto dlg = open(records);
        const Table t(*dlg);
        const int header = t.horizontalHeader()->sizeHint().height();
        const int row = t.verticalHeader()->defaultSectionSize();
        const int table_height = std::min(header + row * n + 4, 420);
        int natural = 0;
        for (int w : dlg->natural_column_widths()) natural += w;
        const int width = std::max(680, natural + 40);
        // The legend's line comes on top; the screen bounds it all.
        const int legend = dlg->legend_label()->heightForWidth(width - 32) + 10;
        EXPECT_EQ(dlg->size(), bounded_to_screen(dlg.get(), QSize(width, 160 + table_height + 20 + legend)))
            << n << " records";
        EXPECT_EQ(row, t.view().rowHeight(n - 1)) << "every row one line high";
        // Makes sure that the two sizes lie on either side of the cap, so that both branches of
        // the calculation are really tried.
        if (n == 40) EXPECT_EQ(table_height, 420);
        else EXPECT_LT(table_height, 420);
    }
}

TEST_F(ReportDialog, ClipAndTrackColumnsTakeTheSpareWidthAndTheFrameCloses) {
    std::vector<LoudnessResult> records;
    for (int i = 0; i < 30; ++i) records.push_back(measured("Dialog_Scene_" + std::to_string(i)));
    // Placed last so that the loop below can leave out its message cell by row number.
    records.push_back(failed("Fx_9", "no loudness summary"));
    auto dlg = open(records, options(true, true, {"EBU R128"}));
    dlg->show();
    const Table t(*dlg);
    const std::vector<int>& natural = dlg->natural_column_widths();
    // The widths include the verdict column, which Table::columnCount() leaves out; hence the + 1
    // here and in the sum below.
    ASSERT_EQ(natural.size(), static_cast<std::size_t>(t.columnCount() + 1));  // and the EBU verdict
    // Every column shows its widest text whole.
    for (int c = 0; c < t.columnCount(); ++c)
        for (int r = 0; r < t.rowCount(); ++r)
            if (c != 2 || r != t.rowCount() - 1) {  // the error's message spans the figures' columns
                // The text's bare advance is a lower bound, as a cell may add padding around it.
                EXPECT_GE(natural[c], t.view().fontMetrics().horizontalAdvance(t.item(r, c)->text())) << r << "," << c;
            }

    // Both sizes are wider than the columns need, so there is spare width to hand out.
    for (const QSize size : {QSize(1600, 700), QSize(1200, 500)}) {
        dlg->resize(size);
        QApplication::processEvents();
        const int viewport = t.view().viewport()->width();
        int total = 0;
        for (int c = 0; c < t.columnCount() + 1; ++c) total += t.horizontalHeader()->sectionSize(c);
        // Equality rules out a gap on the right as well as a hidden overflow.
        EXPECT_EQ(total, viewport) << "no empty strip right of the last column at " << size.width();
        EXPECT_GT(t.horizontalHeader()->sectionSize(0), natural[0]);
        EXPECT_GT(t.horizontalHeader()->sectionSize(1), natural[1]);
        // The figures' columns stay at their natural width, so the spare pixels go to the clip and
        // track names, and to nothing between here and the verdict.
        for (int c = 2; c < t.columnCount(); ++c) EXPECT_EQ(t.horizontalHeader()->sectionSize(c), natural[c]);
    }
    // Narrower than the columns: each keeps its width and the table scrolls.
    dlg->resize(dlg->minimumSizeHint().width(), 400);
    QApplication::processEvents();
    // When space runs out no column is squeezed, not even the two that stretch; a scroll bar range
    // above 0 shows that the rest can be reached.
    for (int c = 0; c < t.columnCount(); ++c) EXPECT_EQ(t.horizontalHeader()->sectionSize(c), natural[c]);
    EXPECT_GT(t.view().horizontalScrollBar()->maximum(), 0);
}

TEST_F(ReportDialog, LegendSaysWhatGreenAndRedMean) {
    // A limit is named only if its column is shown: without speech detection the DG LUFS part
    // goes, and without Leq(m) its part goes.
    struct Case {
        std::optional<AnalysisOptions> opts;
        QString limits;
    };
    const QString all = QStringLiteral("LUFS I \u221224.0 to \u221222.0, DG LUFS \u221229.0 to \u221225.0, "
                                       "dBTP \u2264 \u22121.0, Leq(m) \u2264 85.0");
    const std::vector<Case> cases = {
        {std::nullopt, all},
        {options(false, false), QStringLiteral("LUFS I \u221224.0 to \u221222.0, dBTP \u2264 \u22121.0")},
        {options(true, false),
         QStringLiteral("LUFS I \u221224.0 to \u221222.0, DG LUFS \u221229.0 to \u221225.0, dBTP \u2264 \u22121.0")},
    };
    for (const Case& c : cases) {
        auto dlg = open({measured("Dx_01")}, c.opts);
        QLabel* legend = dlg->legend_label();
        EXPECT_FALSE(legend->isHidden());
        // The spoken name is plain text with the colours as words, whereas the visible text
        // carries the colour codes of the cells themselves.
        EXPECT_EQ(legend->accessibleName(),
                  QStringLiteral("Green: within %1. Red: outside, or digital clips.").arg(c.limits));
        EXPECT_TRUE(legend->text().contains(QStringLiteral("#55cc66")));
        EXPECT_TRUE(legend->text().contains(QStringLiteral("#cc5555")));
    }
}

TEST_F(ReportDialog, GrownAtTheEndOfTheAnalysisItStaysCentredOnItsWindow) {
    QWidget parent;
    // In the middle of the 800-pixel test screen, which the grown dialog fills.
    parent.setGeometry(50, 30, 700, 520);
    parent.show();
    auto dlg = std::make_unique<LoudnessReportDialog>(ClipFileMap{}, QStringLiteral("S"), std::nullopt, std::nullopt,
                                                      prompter_, &parent);
    // Shown before the analysis ends, so the growth happens to a visible window with a position to
    // keep.
    dlg->show();
    ASSERT_TRUE(test::wait_until([&] { return dlg->status_label()->text().startsWith(QStringLiteral("Done")); }));
    std::vector<LoudnessResult> records;
    for (int i = 0; i < 8; ++i) records.push_back(measured("Clip_" + std::to_string(i)));
    dlg->_on_finished(records);
    QApplication::processEvents();
    // Centres are compared and not corners, since the dialog's size changes with the table it has
    // just been given.
    const QPoint want = parent.frameGeometry().center(), got = dlg->frameGeometry().center();
    // (Wider than the screen allows, it is kept on the screen instead.)
    const bool clamped = dlg->frameGeometry().width() >= dlg->screen()->availableGeometry().width() - 40;
    if (clamped) EXPECT_LE(std::abs(want.y() - got.y()), 2) << got.x() << "," << got.y();
    else
    EXPECT_LE((want - got).manhattanLength(), 2) << got.x() << "," << got.y();
    EXPECT_TRUE(dlg->screen()->availableGeometry().contains(dlg->frameGeometry()));
}

TEST_F(ReportDialog, SaveDialogsSuggestAFileNamedAfterTheSession) {
    // Characters that file systems refuse become one underscore each, and spaces and dots at the
    // ends are removed: "  ..Hidden  " gives "Hidden". A name with nothing in it falls back to
    // "Session".
    const std::vector<std::pair<QString, QString>> names = {
        {"Harbour Ep 3", "Harbour Ep 3 Loudness Report.pdf"},
        {"Reel 1/2: Mix?", "Reel 1_2_ Mix_ Loudness Report.pdf"},
        {"  ..Hidden  ", "Hidden Loudness Report.pdf"},
        {"", "Session Loudness Report.pdf"},
        {"a\\b*c\"d<e>f|g", "a_b_c_d_e_f_g Loudness Report.pdf"},
    };
    for (const auto& [session, file] : names)
        EXPECT_EQ(LoudnessReportDialog::_suggested_file_name(session, QStringLiteral(" Loudness Report.pdf")), file)
            << session.toStdString();

    auto dlg = open({measured("Dx_01")});
    dlg->_save_csv();  // cancelled: the scripted prompter has no path to give
    ASSERT_EQ(prompter_.count("save_file"), 1);
    EXPECT_TRUE(prompter_.last()->text.endsWith(QStringLiteral("/Demo Session Loudness Log.csv")))
        << prompter_.last()->text.toStdString();
    // The settings come before the question for a file, so without this the save would wait in the
    // settings dialog and the prompter would not be asked.
    accept_settings_when_shown();
    dlg->_save_pdf();
    // The prompter's count runs on through the test: one from the CSV, one from the PDF.
    ASSERT_EQ(prompter_.count("save_file"), 2);
    EXPECT_TRUE(prompter_.last()->text.endsWith(QStringLiteral("/Demo Session Loudness Report.pdf")))
        << prompter_.last()->text.toStdString();
}

// Only the end of the name counts, in either case. Another extension is kept and not replaced, so
// "report.csv" becomes "report.csv.pdf".
TEST(ReportFileNames, ExtensionIsAppendedUnlessPresentInAnyCase) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"/x/report.PDF", "/x/report.PDF"},
        {"/x/report.pdf", "/x/report.pdf"},
        {"/x/report", "/x/report.pdf"},
        {"/x/report.csv", "/x/report.csv.pdf"},
        {"/x/report.pdf.bak", "/x/report.pdf.bak.pdf"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(_with_extension(in, QStringLiteral(".pdf")), want) << in.toStdString();
}

TEST_F(ReportDialog, SavesThePdfWithProgressAndOpensIt) {
    // The application's renderers, watched: each graph is drawn while the
    // status counts it and user input is held back.
    QStringList seen;
    std::vector<bool> guarded;
    // Filled in once the dialog exists, because the hooks must be handed over at construction. The
    // renderer reads it only during a save, which comes later.
    LoudnessReportDialog* shown = nullptr;
    ReportRenderers real = gui_report_renderers();
    ReportDialogHooks hooks;
    hooks.renderers = real;
    // Only the copy in the hooks is replaced. The lambda calls the untouched one in `real`, which
    // must stay alive until the save is done.
    hooks.renderers->clip_graph = [&](const LoudnessResult& r, bool st) {
        seen << shown->status_label()->text();
        guarded.push_back(BlockingCallGuard::active());
        return real.clip_graph(r, st);
    };
    auto dlg = open({measured("Dx_01"), failed("Dx_02", "no audio"), measured("Dx_03")},
                    options(true, false, {"Netflix"}), hooks);
    shown = dlg.get();
    // Given without an extension; the file is expected as report.pdf.
    prompter_.paths.push_back(dir_.qpath("report"));
    accept_settings_when_shown();
    dlg->save_pdf_button()->click();

    const QString pdf = dir_.qpath("report.pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(test::read_file(pdf.toStdString()).starts_with("%PDF"));
    // Fatal, because last() is dereferenced right after.
    ASSERT_EQ(prompter_.count("save_file"), 1);
    EXPECT_EQ(prompter_.last()->title, QStringLiteral("Save Loudness Report"));
    EXPECT_TRUE(prompter_.last()->text.endsWith(QStringLiteral("/Demo Session Loudness Report.pdf")));
    EXPECT_EQ(prompter_.last()->extra, QStringLiteral("PDF Files (*.pdf)"));
    EXPECT_EQ(opened_, std::vector<QString>{pdf});
    EXPECT_TRUE(QFile::exists(report_settings_path()));  // saved before the file was asked for
    // Three records but two graphs: the failed clip has none to draw and is not counted in the
    // total either.
    EXPECT_EQ(seen, (QStringList{"Writing report: graph 1 of 2\u2026", "Writing report: graph 2 of 2\u2026"}));
    // The guard was up during both drawings, and the next check makes sure it is let go again, or
    // the dialog would stay deaf to input.
    EXPECT_EQ(guarded, (std::vector<bool>{true, true}));
    EXPECT_FALSE(BlockingCallGuard::active());
    // The counts stay, with the full path of the file.
    EXPECT_EQ(dlg->status_label()->text(),
              QStringLiteral("Done \u2014 3 clips analysed, 1 error(s) \u00b7 Report saved: ") +
                  QDir::toNativeSeparators(pdf));
    EXPECT_TRUE(dlg->save_pdf_button()->isEnabled());
    EXPECT_TRUE(dlg->close_button()->isEnabled());

    // Cancelling the settings asks for no file.
    QTimer::singleShot(0, [] {
        if (auto* s = qobject_cast<ReportSettingsDialog*>(QApplication::activeModalWidget())) s->reject();
    });
    // The settings are rejected this time, and the count of file questions stays at 1.
    dlg->save_pdf_button()->click();
    EXPECT_EQ(prompter_.count("save_file"), 1);
}

TEST_F(ReportDialog, AFailedPdfIsReportedAndSavingCanBeTriedAgain) {
    ReportDialogHooks hooks;
    hooks.renderers = ReportRenderers{};  // graphs reported unavailable: quick
    auto dlg = open({measured("Dx_01")}, std::nullopt, hooks);
    // An ordinary file takes the place of a directory, so creating anything beneath it fails on
    // its own, whatever rights the test runs with.
    test::write_file(dir_.root_path() / "plain-file", "x");
    prompter_.paths.push_back(dir_.qpath("plain-file/report.pdf"));
    accept_settings_when_shown();
    dlg->save_pdf_button()->click();
    ASSERT_EQ(prompter_.count("critical"), 1);
    EXPECT_EQ(prompter_.last()->title, QStringLiteral("PDF Error"));
    EXPECT_FALSE(prompter_.last()->text.isEmpty());
    // The log must carry the same message as the one shown to the user.
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("PDF export failed: ") + prompter_.last()->text));
    EXPECT_TRUE(opened_.empty());
    // The text from before the attempt is back, with no progress or path left in it, and the
    // results are kept for another try.
    EXPECT_EQ(dlg->status_label()->text(), QStringLiteral("Done \u2014 1 clip(s) analysed."));
    EXPECT_EQ(dlg->results().size(), 1u);
    ASSERT_TRUE(dlg->save_pdf_button()->isEnabled());

    // An upper-case extension is accepted as it is, so no second one is added to the name.
    prompter_.paths.push_back(dir_.qpath("again.PDF"));
    accept_settings_when_shown();
    dlg->save_pdf_button()->click();
    EXPECT_TRUE(QFile::exists(dir_.qpath("again.PDF")));
    EXPECT_FALSE(QFile::exists(dir_.qpath("again.PDF.pdf")));
    EXPECT_EQ(opened_, std::vector<QString>{dir_.qpath("again.PDF")});
}

TEST_F(ReportDialog, CsvLogIsTheCommandLinesCsv) {
    // The comma and the quotes in the name make the writer quote the field, and the failed clip
    // puts an error row into the log.
    const std::vector<LoudnessResult> records = {measured("Dx, \"01\""), failed("Dx_02", "no audio")};
    struct Case {
        std::optional<AnalysisOptions> opts;
        std::vector<std::string> standards;
    };
    std::vector<std::string> all;
    for (const auto& [name, spec] : DELIVERY_STANDARDS) all.push_back(name);
    // No options and an empty list both give all the standards. A chosen list is expected with
    // "EBU R128" first although the options name "Netflix" first, so the order of choosing does
    // not reach the log.
    const std::vector<Case> cases = {
        {std::nullopt, all},
        {options(true, true, {}), all},
        {options(true, true, {"Netflix", "EBU R128"}), {"EBU R128", "Netflix"}},
    };
    for (const Case& c : cases) {
        auto dlg = open(records, c.opts);
        prompter_.paths.push_back(dir_.qpath("log"));
        dlg->save_csv_button()->click();
        EXPECT_EQ(prompter_.last()->title, QStringLiteral("Save Loudness Log"));
        EXPECT_EQ(prompter_.last()->extra, QStringLiteral("CSV Files (*.csv)"));
        // Compared byte for byte with the writer's own output, which ties the dialog to the format
        // used elsewhere. Each round writes over the same log.csv.
        EXPECT_EQ(test::read_file(dir_.path("log.csv")), loudness_results_csv(records, c.standards));
    }

    auto dlg = open(records);
    prompter_.paths.push_back(dir_.qpath("LOG.CSV"));
    dlg->save_csv_button()->click();
    EXPECT_TRUE(QFile::exists(dir_.qpath("LOG.CSV")));
    EXPECT_FALSE(QFile::exists(dir_.qpath("LOG.CSV.csv")));

    test::write_file(dir_.root_path() / "plain-file", "x");
    prompter_.paths.push_back(dir_.qpath("plain-file/log.csv"));
    dlg->save_csv_button()->click();
    ASSERT_EQ(prompter_.count("critical"), 1);
    EXPECT_EQ(prompter_.last()->title, QStringLiteral("CSV Error"));
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("CSV export failed: ") + prompter_.last()->text));
}

// A speech classifier that takes 20 ms a frame: a clip of a minute keeps a
// pass busy for three seconds, which a cancel cuts short at its next block.
namespace sleepy_voxa {
// Atomic because two passes count in it from their own threads while the test reads it.
std::atomic<int> frames{0};
std::size_t query(unsigned, unsigned) { return 16; }
int init(void*, std::size_t, unsigned, unsigned) { return 0; }
int process(void*, const float*, unsigned) {
    // Counted before the sleep, so the number includes calls that have begun but not yet returned.
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}
const VoxaLib LIB{query, init, process};
} // namespace sleepy_voxa

TEST_F(ReportDialog, ClosingDuringTheAnalysisStopsThePassesAndEndsSoon) {
    // Closed through reject(), and destroyed without being closed (its parent went away).
    for (const bool destroy : {false, true}) {
        test::TempDir dir;
        ClipFileMap clips;
        for (int i = 0; i < 4; ++i) {
            const std::string path = dir.path("c" + std::to_string(i) + ".wav");
            // One minute of samples at 48000 a second, long enough that no clip can end by itself
            // before the dialog is closed.
            test::write_wav(path, test::sine(48000 * 60, 440.0, 0.3), 1, 48000, SF_FORMAT_PCM_16);
            clips["c" + std::to_string(i)] = ClipFileEntry{"T", {path}, 0};
        }
        // Needed in both rounds, or the frames of the first would satisfy the wait in the second
        // at once.
        sleepy_voxa::frames = 0;
        ReportDialogHooks hooks;
        hooks.voxa = &sleepy_voxa::LIB;
        AnalysisOptions opts = options(true, false);
        // Two workers for four clips leave two clips in the queue, which shows whether closing
        // also drops work that has not begun.
        opts.max_workers = 2;
        auto dlg = std::make_unique<LoudnessReportDialog>(clips, QStringLiteral("S"), std::nullopt, opts, prompter_,
                                                          nullptr, hooks);
        // Both passes are in their classifier.
        ASSERT_TRUE(test::wait_until([&] { return sleepy_voxa::frames.load() >= 8; }));
        // A QPointer turns null when its object is deleted, so the thread's end can be checked
        // after the dialog is gone without touching freed memory.
        QPointer<QThread> thread = dlg->findChild<QThread*>();
        ASSERT_TRUE(thread);

        QElapsedTimer t;
        t.start();
        if (destroy) dlg.reset();
        else dlg->reject();
        // Below the three seconds that one clip needs, so waiting for the running passes to finish
        // would be noticed.
        EXPECT_LT(t.elapsed(), 2500) << (destroy ? "destroyed" : "rejected");
        // The two passes stopped within a block each; the queued clips never began.
        EXPECT_LT(sleepy_voxa::frames.load(), 40);
        if (!destroy) {
            EXPECT_EQ(dlg->result(), QDialog::Rejected);
            ASSERT_TRUE(thread);
            EXPECT_FALSE(thread->isRunning());
            // Delivers whatever the worker had queued, so the empty results below are not just a
            // matter of events still waiting.
            QApplication::processEvents();
            EXPECT_TRUE(dlg->results().empty());  // nothing the worker emitted got through
            EXPECT_TRUE(dlg->table()->isHidden());
        } else {
            // The dialog owned the thread, so destroying the dialog must have ended and deleted it
            // by now.
            EXPECT_TRUE(thread.isNull());
        }
        EXPECT_EQ(prompter_.count("critical"), 0);
    }
}

// A speech classifier whose first answer takes 6.5 s: arithmetic that a cancel
// cannot cut short.
namespace slow_voxa {
// Neither flag is cleared anywhere, so the long sleep happens once per process. Another test that
// wants it would have to reset both.
std::atomic<bool> entered{false};
std::atomic<bool> slept{false};
std::size_t query(unsigned, unsigned) { return 16; }
int init(void*, std::size_t, unsigned, unsigned) { return 0; }
int process(void*, const float*, unsigned) {
    // exchange() returns the old value in one step, so exactly one call sees false and sleeps,
    // even if several threads arrive together.
    if (!slept.exchange(true)) {
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(6500));
    }
    return 0;
}
const VoxaLib LIB{query, init, process};
} // namespace slow_voxa

TEST_F(ReportDialog, AThreadStillBusyAfterTheWaitsIsLetGoAndEndsOnItsOwn) {
    test::TempDir dir;
    const std::string path = dir.path("dx.wav");
    test::write_wav(path, test::sine(96000, 440.0, 0.3), 1);
    ClipFileMap clips;
    clips["dx"] = ClipFileEntry{"T", {path}, 0};
    ReportDialogHooks hooks;
    hooks.voxa = &slow_voxa::LIB;
    auto dlg = std::make_unique<LoudnessReportDialog>(clips, QStringLiteral("S"), std::nullopt, options(true, false),
                                                      prompter_, nullptr, hooks);
    // The clock below starts only once the classifier is inside its sleep. Otherwise the time for
    // loading the clip would blur the limits that are checked.
    ASSERT_TRUE(test::wait_until([] { return slow_voxa::entered.load(); }, 30000));
    QPointer<QThread> thread = dlg->findChild<QThread*>();
    ASSERT_TRUE(thread);

    QElapsedTimer t;
    t.start();
    // The dialog waits about 5 s in all, while the classifier sleeps 6.5 s. That leaves a gap in
    // which the thread is still running and can be looked at.
    dlg->reject();
    EXPECT_GE(t.elapsed(), 4900);  // it waited 4 s and then up to 1 s more,
    EXPECT_LT(t.elapsed(), 6000);  // not for the 6.5 s the clip still takes (a loaded machine's lag allowed)
    ASSERT_TRUE(thread);           // not destroyed while it runs
    EXPECT_TRUE(thread->isRunning());
    // The thread must have no parent before the dialog goes: a child is deleted with its parent,
    // and Qt aborts the program when a running QThread is destroyed.
    EXPECT_EQ(thread->parent(), nullptr);
    dlg.reset();                   // the dialog can go; the thread stays
    ASSERT_TRUE(thread);
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("left to finish on its own")));

    // Once the clip in progress is done, the thread ends and is deleted with its worker.
    EXPECT_TRUE(test::wait_until([&] { return thread.isNull(); }, 20000));
}

// ---- The results table as people work with it ---------------------------------------

TEST_F(ReportDialog, TableSortsByValueFiltersFailuresAndCopiesRowsAsText) {
    LoudnessResult loud = measured("Loud");
    loud.lufs = -9.5;  // fails: sorts above -23.0 by value, below it by text
    LoudnessResult quiet = measured("Quiet");
    // Displayed as "-30.2", as the copied text shows further down: the tie goes to the even digit.
    quiet.lufs = -30.25;
    // The shares 9, 62 and 100 are chosen because sorting them as text would give 100, 62, 9.
    quiet.speech_pct = 9.0;
    loud.speech_pct = 62.0;
    LoudnessResult unmeasured = measured("Silent");
    unmeasured.lufs = std::nan("");
    LoudnessResult ok = measured("Ok");
    ok.speech_pct = 100.0;
    auto dlg = open({ok, loud, failed("Broken", "no audio\tat all"), quiet, unmeasured},
                    options(true, true, {"EBU R128", "Netflix"}));
    QTableView& view = *dlg->table();
    const QAbstractItemModel& shown = *view.model();
    // Reads the model behind the view, so the list follows both the sorting and the filter.
    const auto names = [&] {
        QStringList out;
        for (int r = 0; r < shown.rowCount(); ++r) out << shown.index(r, 0).data().toString();
        return out;
    };
    // Unsorted at first: the session's order.
    EXPECT_EQ(names(), (QStringList{"Ok", "Loud", "Broken", "Quiet", "Silent"}));

    // Verdict columns follow the measurements, one per chosen standard, in words too.
    const int measures = static_cast<int>(dlg->active_columns().size());
    ASSERT_EQ(shown.columnCount(), measures + 2);
    EXPECT_EQ(shown.headerData(measures, Qt::Horizontal).toString(), QStringLiteral("EBU"));
    EXPECT_EQ(shown.index(0, measures).data().toString(), QString::fromUtf8("\u2713 pass"));
    EXPECT_EQ(shown.index(1, measures).data().toString(), QString::fromUtf8("\u2717 fail"));
    // On screen the verdict is only a dash. The next check makes sure that assistive technology
    // hears a word for it.
    EXPECT_EQ(shown.index(4, measures).data().toString(), DASH);
    EXPECT_EQ(shown.index(4, measures).data(Qt::AccessibleTextRole).toString(), QStringLiteral("undetermined"));
    EXPECT_EQ(shown.index(1, measures).data(Qt::BackgroundRole).value<QBrush>().color(), QColor("#3a1a1a"));
    EXPECT_EQ(shown.index(0, measures).data(Qt::ForegroundRole).value<QBrush>().color(), QColor("#55cc66"));
    // An error row says its whole message over the figures and in its tooltip.
    EXPECT_EQ(shown.index(2, 2).data().toString(), QStringLiteral("no audio\tat all"));
    EXPECT_EQ(shown.index(2, 5).data(Qt::ToolTipRole).toString(), QStringLiteral("no audio\tat all"));

    // A heading click sorts by value: numbers as numbers, what was not measured last.
    const int lufs = column(Table(*dlg), QStringLiteral("LUFS I"));
    QHeaderView* header = view.horizontalHeader();
    // The click goes to the header's viewport, in the middle of the section and near its top, as a
    // user's would. The position is worked out anew for each click.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(lufs) + header->sectionSize(lufs) / 2, 5));
    // By value: -30.25, -23.0, -9.5. The failed and the unmeasured clip have no figure and follow
    // in the session's order.
    EXPECT_EQ(names(), (QStringList{"Quiet", "Ok", "Loud", "Broken", "Silent"}));
    // Spans belong to row numbers in the view and do not move by themselves when the rows are
    // sorted, so they have to be set again. The error row is now at 3, and row 1 must be free of
    // any span.
    EXPECT_EQ(view.columnSpan(3, 2), shown.columnCount() - 2);  // the error row's message moved with it
    EXPECT_EQ(view.columnSpan(1, 2), 1);
    // "Speech %" too: 9 before 62 before 100.
    const int speech = column(Table(*dlg), QStringLiteral("Speech %"));
    ASSERT_GE(speech, 0);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(speech) + header->sectionSize(speech) / 2, 5));
    // Only the first three rows are compared, since the other two have no speech share.
    EXPECT_EQ(names().mid(0, 3), (QStringList{"Quiet", "Loud", "Ok"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(lufs) + header->sectionSize(lufs) / 2, 5));

    // Failures only: the failing and the unmeasurable rows.
    dlg->failures_only_box()->click();
    // "Ok" passes, and "Silent" has no loudness to fail on, so both disappear. The error row
    // stays, and the sorting by LUFS still holds.
    EXPECT_EQ(names(), (QStringList{"Quiet", "Loud", "Broken"}));

    // Ctrl+A, Ctrl+C: the rows shown, headings first, tab-separated.
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line of headings and the three rows left by the filter; the hidden ones are not copied.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Clip\tTrack\tDur\t")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tEBU\tNFLX")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Quiet\tDialogue\t2:05\t48000 / 24b / 2ch\t-30.2\t")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Broken\tFX\tno audio at all\t")));  // a tab in a cell would split it
    // The same number of tabs in a row as in the headings keeps the columns aligned when the text
    // is pasted into a spreadsheet.
    EXPECT_EQ(lines[1].count(QLatin1Char('\t')), lines[0].count(QLatin1Char('\t')));
}

TEST_F(ReportDialog, SelectedRowsKeepTheirPassAndFailColours) {
    LoudnessResult loud = measured("Loud");
    loud.lufs = -9.5;
    auto dlg = open({measured("Ok"), loud}, options(true, true, {"EBU R128"}));
    dlg->resize(1200, 500);
    dlg->show();
    QApplication::processEvents();
    QTableView& view = *dlg->table();
    const int lufs = column(Table(*dlg), QStringLiteral("LUFS I"));
    // Samples three pixels in from the cell's left edge at half height, where the centred figure
    // does not reach, so the background is read and not the text.
    const auto colour_at = [&](int row) {
        const QRect cell = view.visualRect(view.model()->index(row, lufs));
        const QImage shot = view.viewport()->grab().toImage();
        return QColor(shot.pixel(cell.left() + 3, cell.center().y()));
    };
    // Taken before the selection, as the comparison at the end needs the untinted colours.
    const QColor pass = colour_at(0), fail = colour_at(1);
    view.selectAll();
    QApplication::processEvents();
    const QColor pass_selected = colour_at(0), fail_selected = colour_at(1);
    // Still green and red under the selection's tint.
    EXPECT_GT(pass_selected.green(), pass_selected.red()) << pass_selected.name().toStdString();
    EXPECT_GT(fail_selected.red(), fail_selected.green()) << fail_selected.name().toStdString();
    EXPECT_NE(pass_selected, pass);  // and the selection shows
    EXPECT_NE(fail_selected, fail);
}

TEST_F(ReportDialog, SaveShortcutsAreShownInTheTooltips) {
    auto dlg = open({measured("Dx_01")});
    EXPECT_EQ(dlg->save_pdf_button()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(dlg->save_csv_button()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_TRUE(dlg->save_pdf_button()->toolTip().contains(
        QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText)));
    EXPECT_TRUE(dlg->save_csv_button()->toolTip().contains(
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S).toString(QKeySequence::NativeText)));
    // Ctrl+Shift+S asks where the log goes.
    dlg->show();
    // Shortcuts are delivered only in the active window, so the test waits for activation before
    // it sends the key.
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    // Sent to the table and not to the button, which shows that the shortcut works from where the
    // user's focus is likely to be.
    QTest::keyClick(dlg->table(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(test::wait_until([&] { return prompter_.count("save_file") == 1; }));  // the button's click animates
    EXPECT_EQ(prompter_.last()->title, QStringLiteral("Save Loudness Log"));
}

TEST_F(ReportDialog, WithNoViewerTheSavedReportsPathIsShown) {
    ReportDialogHooks hooks;
    // Answers that no viewer could be started. The file is written all the same, and the user is
    // told where it is.
    hooks.open_document = [](const QString&) { return false; };
    hooks.renderers = ReportRenderers{};
    auto dlg = open({measured("Dx_01")}, options(true, false), hooks);
    prompter_.paths.push_back(dir_.qpath("report"));
    accept_settings_when_shown();
    dlg->save_pdf_button()->click();
    ASSERT_TRUE(QFile::exists(dir_.qpath("report.pdf")));
    ASSERT_EQ(prompter_.count("information"), 1);
    EXPECT_TRUE(prompter_.last()->text.contains(QDir::toNativeSeparators(dir_.qpath("report.pdf"))));
}

// A speech classifier that holds the clip in progress until the test lets it go.
namespace held_voxa {
std::atomic<bool> entered{false};
// Set by the test to let the classifier go on; once it is set, later calls return without waiting.
std::atomic<bool> released{false};
std::size_t query(unsigned, unsigned) { return 16; }
int init(void*, std::size_t, unsigned, unsigned) { return 0; }
int process(void*, const float*, unsigned) {
    entered = true;
    // Gives up after 4000 turns of 5 ms, about 20 s, so a test that fails before the release does
    // not hang the thread for good.
    for (int i = 0; i < 4000 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 0;
}
const VoxaLib LIB{query, init, process};
} // namespace held_voxa

TEST_F(ReportDialog, StopKeepsTheFinishedRowsAndClosingAsksBeforeTheyAreLost) {
    test::TempDir dir;
    const std::string path = dir.path("dx.wav");
    test::write_wav(path, test::sine(48000, 440.0, 0.3), 1);
    ClipFileMap clips;
    clips["a_missing"] = ClipFileEntry{"T", {dir.path("gone.wav")}, 0};  // done at once, as an error row
    clips["b_held"] = ClipFileEntry{"T", {path}, 0};
    ReportDialogHooks hooks;
    hooks.voxa = &held_voxa::LIB;
    AnalysisOptions opts = options(true, false);
    // With a single worker the clips run one after the other, so the missing file is already
    // finished when the held one enters its classifier.
    opts.max_workers = 1;
    // Both flags are reset before the dialog starts, since its constructor starts the analysis and
    // the classifier could be reached at any time after that.
    held_voxa::entered = false;
    held_voxa::released = false;
    auto dlg = std::make_unique<LoudnessReportDialog>(clips, QStringLiteral("S"), std::nullopt, opts, prompter_,
                                                      nullptr, hooks);
    dlg->show();
    ASSERT_TRUE(test::wait_until([] { return held_voxa::entered.load(); }, 30000));
    // The first clip is in (the label counts finished clips).
    ASSERT_TRUE(test::wait_until([&] { return dlg->status_label()->text().contains(QStringLiteral("clip 1 of 2")); }));

    // Closing now would lose the finished clip: it asks, and stays open when not told to close.
    dlg->reject();
    // No choice has been scripted, so the question stays unanswered, and that must count as not
    // closing.
    ASSERT_EQ(prompter_.count("choose"), 1);
    EXPECT_EQ(prompter_.last()->title, QStringLiteral("Close the Report?"));
    EXPECT_TRUE(dlg->isVisible());

    ASSERT_TRUE(dlg->stop_button()->isVisible());
    // Stopped first and released after. In the other order the clip could end normally, and the
    // status would say "Done" and not "Stopped".
    dlg->stop_button()->click();
    held_voxa::released = true;
    ASSERT_TRUE(test::wait_until([&] { return !dlg->table()->isHidden(); }, 15000));
    // The finished row is kept. The held clip had read all its blocks before the
    // stop and only waited for the classifier: once that answers it is a whole
    // measurement, kept too; a clip the stop cuts short gives no row.
    const std::size_t kept = dlg->results().size();
    // Both counts are correct, depending on how the held clip ends. The status text below is
    // therefore built from the number actually kept.
    ASSERT_TRUE(kept == 1u || kept == 2u) << kept;
    EXPECT_EQ(dlg->results()[0].name, "a_missing");
    if (kept == 2u) {
        EXPECT_FALSE(dlg->results()[1].is_error());
    }
    // The total still says 2, so it can be seen that the run was cut short, and the error row
    // counts as an analysed clip.
    EXPECT_EQ(dlg->status_label()->text(),
              QStringLiteral("Stopped \u2014 %1 of 2 clip(s) analysed, 1 error(s).").arg(kept));
    EXPECT_FALSE(dlg->stop_button()->isVisible());
    EXPECT_TRUE(dlg->save_csv_button()->isEnabled());

    // The kept rows can be saved; after that, closing asks nothing.
    prompter_.paths.push_back(dir.qpath("log.csv"));
    dlg->save_csv_button()->click();
    EXPECT_TRUE(QFile::exists(dir.qpath("log.csv")));
    dlg->reject();
    // Still 1, from the question before the stop: the saved log has cleared the reason to ask
    // again.
    EXPECT_EQ(prompter_.count("choose"), 1);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(ReportDialog, ClosingUnsavedResultsAsksFirst) {
    auto dlg = open({measured("Dx_01")});
    dlg->show();
    // The answers are used up in order, one for each attempt to close.
    prompter_.choices = {1, 0};  // "Keep Open", then "Close"
    dlg->reject();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(prompter_.last()->text.contains(QStringLiteral("1 clip(s) have not been saved")));
    dlg->reject();
    EXPECT_FALSE(dlg->isVisible());
    // Two attempts, two questions: choosing to keep the dialog open does not silence the next one.
    EXPECT_EQ(prompter_.count("choose"), 2);
}

// The rest is taken at the average pace so far, elapsed / measured * remaining: 2 of 10 clips in
// 6000 ms leave 8 clips at 3000 ms, so 24000. Three of 4 in 90000 ms leave 30000.
TEST(ReportDialogTimeLeft, EstimatedOnceAClipIsInAtThePaceSoFar) {
    struct Case {
        qint64 elapsed;
        int measured, total;
        std::optional<qint64> left;
    };
    const std::vector<Case> cases = {
        {1500, 1, 10, std::nullopt},  // too early to say
        {5000, 0, 10, std::nullopt},  // nothing in yet
        {5000, 10, 10, std::nullopt}, // all in
        {6000, 2, 10, 24000},
        {90000, 3, 4, 30000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoudnessReportDialog::_time_left(c.elapsed, c.measured, c.total), c.left) << c.elapsed;
    // Less than a second still reads "1 s", so the display does not claim that nothing is left;
    // 44.6 s becomes 45. From a minute on, the seconds have two digits.
    EXPECT_EQ(LoudnessReportDialog::_duration_text(200), QStringLiteral("1 s"));
    EXPECT_EQ(LoudnessReportDialog::_duration_text(44600), QStringLiteral("45 s"));
    EXPECT_EQ(LoudnessReportDialog::_duration_text(65000), QStringLiteral("1 min 05 s"));
}

} // namespace
} // namespace mql
