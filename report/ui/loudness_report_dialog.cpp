/*
 * Runs a loudness analysis in a modal dialog, shows the results in a sortable table and writes
 * them to a PDF report or a CSV log. The constructor builds all widgets and then starts the
 * worker; its progress signals drive the bar, and its result fills the model, after which the
 * table appears, the dialog grows and saving is enabled. Closing goes through done(), which asks
 * before unsaved results are lost and waits for a running PDF export. The flags closed_,
 * stopping_, finished_, saving_ and saved_ decide which signals and actions still count.
 */
#include "report/ui/loudness_report_dialog.h"

#include "base/atomic_file.h"
#include "base/diagnostics_log.h"
#include "base/number_format.h"
#include "loudness/loudness_run.h"
#include "loudness/result_csv.h"
#include "report/report_options.h"
#include "report/ui/report_renderers.h"
#include "report/ui/report_settings_dialog.h"
#include "report/ui/results_model.h"
#include "ui/blocking_call_guard.h"
#include "ui/prompter.h"
#include "ui/look.h"
#include "ui/screen.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace mql {

namespace {

constexpr int WAIT_MS = 4000;        // for the worker's thread at a close
constexpr int WAIT_MORE_MS = 1000;   // at most this much more before it is let go
constexpr int MAX_TABLE_HEIGHT = 420;

const QString STATUS_STYLE = look_sheet("QLabel { color: @text; font-size: 12px; }");
const QString BAR_STYLE = look_sheet("QProgressBar { background: @base; border: 1px solid @border; border-radius: 4px; text-align: center;"
    " color: @text_dim; min-height: 18px; }"
    "QProgressBar::chunk { background: @progress; border-radius: 3px; }");
const QString TABLE_STYLE = look_sheet("QTableView { background: @window; alternate-background-color: @base; color: @text;"
    " gridline-color: @hover; font-size: 11px; border: 1px solid @hover; selection-background-color: @selection;"
    " selection-color: @white; }"
    "QHeaderView::section { background: @panel; color: @text_dim; font-size: 10px; padding: 4px 6px; border: none;"
    " border-right: 1px solid @hover; border-bottom: 1px solid @hover; }"
    "QTableCornerButton::section { background: @panel; border: none; }");
const QString GREEN_STYLE = look_sheet("QPushButton { background: @go; color: white; border: none; border-radius: 4px; padding: 6px 14px; }"
    "QPushButton:hover { background: @go_hover; }"
    "QPushButton:disabled { background: @panel; color: @line; }");
const QString CLOSE_STYLE = look_sheet("QPushButton { background: @hover; color: @text_soft; border: none; border-radius: 4px; padding: 6px 14px; }"
    "QPushButton:hover { background: @border_strong; }"
    "QPushButton:disabled { background: @panel; color: @line; }");
const QString CHECK_STYLE = look_sheet("QCheckBox { color: @text; font-size: 11px; }"
    "QCheckBox:focus { color: @white; text-decoration: underline; }");

// A selected cell keeps its pass or fail colours: the selection shows as a
// tint over them and a line along the row's top and bottom.
class KeepColoursDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Clearing the selected state makes the base delegate paint the cell in its own colours, and
    // the translucent tint then goes on top of text and background alike. A cell without a
    // background of its own first gets a solid fill, so that the whole row reads as selected. The
    // painter is shared with the cells that follow, hence the save and restore around the pen.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!(option.state & QStyle::State_Selected)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_Selected;
        if (!index.data(Qt::BackgroundRole).isValid()) painter->fillRect(option.rect, SELECTED_TINT_SOLID);
        QStyledItemDelegate::paint(painter, plain, index);
        painter->save();
        painter->fillRect(option.rect, SELECTED_TINT);
        painter->setPen(SELECTED_LINE);
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
    inline static const QColor SELECTED_TINT{0x4a, 0x8a, 0xda, 0x40};
    inline static const QColor SELECTED_TINT_SOLID{0x2a, 0x3a, 0x4a};
    inline static const QColor SELECTED_LINE{0x6a, 0xaa, 0xff};
};

// The table: whole rows, one line each. It measures a cell the way its
// delegate draws it, and tells the dialog when its width changes. Ctrl+C
// copies the selected rows (Ctrl+A selects all) as tab-separated text.
class ResultsView : public QTableView {
public:
    using QTableView::QTableView;
    // The delegate's size hint does not include the grid line, so one pixel is added each way
    // while the grid shows. initViewItemOption is protected in Qt, which is why this lives in the
    // view's subclass.
    QSize cell_size(const QModelIndex& index) const {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const int grid = showGrid() ? 1 : 0;
        return itemDelegateForIndex(index)->sizeHint(option, index) + QSize(grid, grid);
    }
    // Called for the platform's copy shortcut. While it is empty the key goes to Qt's own
    // handling, which copies the current cell alone.
    std::function<void()> copy;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy) && copy) {
            copy();
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

// The shortcut's text as the platform writes it ("Ctrl+S", "⌘S").
QString shortcut_text(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }

// QPushButtons in a QDialog are auto-default unless told otherwise, so Enter could press one of
// them. Switching that off means a save or a close needs a deliberate press.
QPushButton* make_button(const QString& text, const QString& style, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setStyleSheet(style + focus_ring_rule(QStringLiteral("QPushButton"), QStringLiteral("4px 12px")));
    b->setAccessibleName(text);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The comparison ignores case and looks only at the end: "Mix.PDF" stays as it is, while "Mix.v2"
// becomes "Mix.v2.pdf".
QString _with_extension(const QString& path, const QString& extension) {
    return path.endsWith(extension, Qt::CaseInsensitive) ? path : path + extension;
}

// The table's height is capped and the rest scrolls. With a 24 pixel heading and 20 pixel rows, 10
// records need 24 + 200 + 4 = 228 and the dialog is 160 + 228 + 20 = 408 high; 30 records would
// need 628, are held to 420 and give 600. The width is at least 680.
QSize LoudnessReportDialog::_dialog_size(int header_height, int row_height, int records, int sections_width) {
    const int table_height = std::min(header_height + row_height * records + 4, MAX_TABLE_HEIGHT);
    const int table_width = sections_width + 40;
    return {std::max(680, table_width), 160 + table_height + 20};
}

LoudnessReportDialog::LoudnessReportDialog(ClipFileMap clip_file_map, QString session_name,
                                           std::optional<SessionMeta> session_meta,
                                           std::optional<AnalysisOptions> opts, Prompter& prompter, QWidget* parent,
                                           ReportDialogHooks hooks)
    : QDialog(parent), session_name_(std::move(session_name)), analysis_opts_(std::move(opts)), prompter_(prompter),
      hooks_(std::move(hooks)) {
    // Reads the member, since the parameter opts has been moved from by now. Without options both
    // measurements count as run, so their columns are shown.
    const bool run_voxa = !analysis_opts_ || analysis_opts_->run_voxa;
    const bool run_leqm = !analysis_opts_ || analysis_opts_->run_leqm;
    columns_ = active_result_columns(run_voxa, run_leqm);
    setWindowTitle(QStringLiteral("Loudness Report"));
    setAccessibleName(QStringLiteral("Loudness Report"));
    setModal(true);
    resize(520, 160);
    // columns_ must be set before this, because the model and the legend are built from it. The
    // clip count is taken here, before the map is moved into the worker, and the worker starts
    // last so that its signals find every widget in place.
    _build_ui(static_cast<int>(clip_file_map.size()));
    _start_worker(std::move(clip_file_map), std::move(session_meta));
}

// Covers a dialog destroyed without passing through done(). Setting closed_ first makes the slots
// ignore whatever the worker still delivers while it is being ended.
LoudnessReportDialog::~LoudnessReportDialog() {
    closed_ = true;
    _stop_worker();
}

void LoudnessReportDialog::_build_ui(int clips) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    status_ = new QLabel(QStringLiteral("Analysing %1 clip(s)\u2026").arg(clips), this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setStyleSheet(STATUS_STYLE);
    // Its changing text is what assistive technology reads: no fixed name.
    status_->setAccessibleDescription(QStringLiteral("Progress and outcome of the analysis and of saving"));
    layout->addWidget(status_);

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progress"));
    bar_->setRange(0, clips);
    bar_->setValue(0);
    bar_->setStyleSheet(BAR_STYLE);
    bar_->setAccessibleName(QStringLiteral("Analysis progress"));
    layout->addWidget(bar_);

    ReportOptions standards;
    if (analysis_opts_) standards.enabled_standards = analysis_opts_->enabled_standards;
    model_ = new ResultsModel(columns_, _report_standards(standards), this);
    sorted_ = new ResultsTable(model_, this);
    auto* view = new ResultsView(this);
    view->copy = [this] { _copy_selection(); };
    table_ = view;
    table_->setObjectName(QStringLiteral("results"));
    table_->setModel(sorted_);
    // A view does not take ownership of its delegate, so the table is made its parent to have it
    // deleted.
    table_->setItemDelegate(new KeepColoursDelegate(table_));
    // Unsorted until a heading is clicked: the rows come in the session's order.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the column the indicator stands on, so the indicator has
    // to be at -1 before this line.
    table_->setSortingEnabled(true);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    // Lets a further click on the heading remove the sorting, which brings back the session's
    // order.
    table_->horizontalHeader()->setSortIndicatorClearable(true);
    // Spans belong to row positions in the view, not to records. Sorting, filtering and a new set
    // of results all move records to other positions, so each of these signals rebuilds the spans.
    connect(sorted_, &QAbstractItemModel::layoutChanged, this, &LoudnessReportDialog::_span_error_rows);
    connect(sorted_, &QAbstractItemModel::modelReset, this, &LoudnessReportDialog::_span_error_rows);
    connect(sorted_, &QAbstractItemModel::rowsInserted, this, &LoudnessReportDialog::_span_error_rows);
    connect(sorted_, &QAbstractItemModel::rowsRemoved, this, &LoudnessReportDialog::_span_error_rows);
    // Widths and heights are set from the contents once the results are in
    // (measuring every row on each layout would not scale to big sessions).
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setStyleSheet(TABLE_STYLE + focus_ring_rule(QStringLiteral("QTableView")));
    table_->setAccessibleName(QStringLiteral("Loudness results"));
    table_->horizontalHeader()->setAccessibleName(QStringLiteral("Result columns"));
    table_->verticalHeader()->setAccessibleName(QStringLiteral("Result rows"));
    table_->setCornerButtonEnabled(false);
    if (auto* corner = table_->findChild<QAbstractButton*>()) corner->setAccessibleName(QStringLiteral("Corner"));
    // eventFilter refits the columns whenever the viewport is resized or shown. It compares
    // against table_->viewport(), so table_ has to be set before any event can reach it.
    table_->viewport()->installEventFilter(this);
    table_->hide();
    layout->addWidget(table_, 1);

    legend_ = new QLabel(this);
    legend_->setObjectName(QStringLiteral("legend"));
    legend_->setTextFormat(Qt::RichText);
    legend_->setWordWrap(true);
    legend_->setStyleSheet(look_sheet("QLabel { color: @text_dim; font-size: 11px; }"));
    legend_->setText(_legend_html());
    // The label's text is HTML; a screen reader gets the same words without the tags.
    legend_->setAccessibleName(QTextDocumentFragment::fromHtml(legend_->text()).toPlainText());
    legend_->setAccessibleDescription(QStringLiteral("What the colours of the table mean"));
    legend_->hide();
    layout->addWidget(legend_);
    // Until the table shows, the room it will take stays below the bar.
    filler_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    layout->addSpacerItem(filler_);

    auto* buttons = new QHBoxLayout;
    failures_only_ = new QCheckBox(QStringLiteral("Failures only"), this);
    failures_only_->setObjectName(QStringLiteral("failures_only"));
    failures_only_->setAccessibleName(QStringLiteral("Failures only"));
    failures_only_->setToolTip(
        QStringLiteral("Show only the clips that fail a limit or a standard, or could not be measured"));
    failures_only_->setStyleSheet(CHECK_STYLE);
    // The checkbox, the table and the legend stay hidden until _fill_table shows them with the
    // results.
    failures_only_->hide();
    connect(failures_only_, &QCheckBox::toggled, this, [this](bool on) { sorted_->set_failures_only(on); });
    buttons->addWidget(failures_only_);
    buttons->addStretch(1);
    stop_btn_ = make_button(QStringLiteral("Stop"), CLOSE_STYLE, this);
    stop_btn_->setToolTip(QStringLiteral("End the analysis now and keep the clips measured so far"));
    stop_btn_->setAccessibleDescription(stop_btn_->toolTip());
    connect(stop_btn_, &QPushButton::clicked, this, &LoudnessReportDialog::_stop_analysis);
    save_pdf_btn_ = make_button(QStringLiteral("Save PDF Report\u2026"), GREEN_STYLE, this);
    save_csv_btn_ = make_button(QStringLiteral("Save CSV\u2026"), GREEN_STYLE, this);
    close_btn_ = make_button(QStringLiteral("Close"), CLOSE_STYLE, this);
    // The shortcuts are set before the tooltips, which read them back to show the platform's
    // spelling. A disabled button ignores its shortcut, so these keys do nothing until there are
    // results to save.
    save_pdf_btn_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save_csv_btn_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    save_pdf_btn_->setToolTip(
        QStringLiteral("Save the loudness report as a PDF file (%1)").arg(shortcut_text(save_pdf_btn_->shortcut())));
    save_csv_btn_->setToolTip(
        QStringLiteral("Save the measurements as a CSV log (%1)").arg(shortcut_text(save_csv_btn_->shortcut())));
    save_pdf_btn_->setAccessibleDescription(save_pdf_btn_->toolTip());
    save_csv_btn_->setAccessibleDescription(save_csv_btn_->toolTip());
    _set_save_enabled(false);
    connect(save_pdf_btn_, &QPushButton::clicked, this, &LoudnessReportDialog::_save_pdf);
    connect(save_csv_btn_, &QPushButton::clicked, this, &LoudnessReportDialog::_save_csv);
    // reject() ends in the overridden done(), so this button, Escape and the window's close box
    // all meet the same checks.
    connect(close_btn_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(stop_btn_);
    buttons->addWidget(save_pdf_btn_);
    buttons->addWidget(save_csv_btn_);
    buttons->addWidget(close_btn_);
    layout->addLayout(buttons);
}

void LoudnessReportDialog::_set_save_enabled(bool enabled) {
    save_pdf_btn_->setEnabled(enabled);
    save_csv_btn_->setEnabled(enabled);
}

// ---- The worker ------------------------------------------------------------------

void LoudnessReportDialog::_start_worker(ClipFileMap clip_file_map, std::optional<SessionMeta> session_meta) {
    // The signals are connected before the start so that none is missed, and the clock starts just
    // before the work because _time_left estimates from the elapsed time.
    worker_ = new LoudnessRun(this);
    connect(worker_, &LoudnessRun::progress, this, &LoudnessReportDialog::_on_progress);
    connect(worker_, &LoudnessRun::finished, this, &LoudnessReportDialog::_on_finished);
    connect(worker_, &LoudnessRun::error, this, &LoudnessReportDialog::_on_worker_error);
    started_.start();
    worker_->start(std::move(clip_file_map), std::move(session_meta), analysis_opts_.value_or(AnalysisOptions{}),
                   hooks_.voxa);
}

void LoudnessReportDialog::_stop_worker() {
    // Passes both waits as one limit of 5000 ms.
    if (worker_) worker_->end(WAIT_MS + WAIT_MORE_MS);
}

// Every way of closing passes here. The order matters: a running export defers the close, then the
// user may refuse it, and only after that is closed_ set and the worker ended. Once closed_ is set
// a second call asks nothing.
void LoudnessReportDialog::done(int result) {
    if (saving_) {
        // A report is being written (user input is held back, but a window
        // close can still come): close once it is done.
        pending_done_ = result;
        return;
    }
    if (!closed_ && !_may_close()) return;
    closed_ = true;
    _stop_worker();
    QDialog::done(result);
}

bool LoudnessReportDialog::_may_close() {
    // Measured clips that were never saved would be lost: ask first.
    const bool running = worker_ && worker_->running() && !finished_;
    // While the analysis runs the clips counted by _on_progress are at stake; afterwards the
    // model's rows are, unless one save has succeeded. The count comes from the source model, so
    // "Failures only" does not lower it. With nothing at stake, as after a failed analysis, the
    // dialog closes without a question.
    const int at_stake = running ? measured_ : (saved_ ? 0 : model_->rowCount());
    if (at_stake == 0) return true;
    const QString text =
        running ? QStringLiteral("The analysis is still running. The %1 clip(s) measured so far will be lost.")
                      .arg(at_stake)
                : QStringLiteral("The results of %1 clip(s) have not been saved and will be lost.").arg(at_stake);
    const std::optional<int> choice =
        prompter_.choose(QStringLiteral("Close the Report?"), text,
                         running ? QStringLiteral("Stop ends the analysis and keeps the finished clips for saving.")
                                 : QStringLiteral("Save the PDF report or the CSV log first to keep them."),
                         {{QStringLiteral("Close"), Prompter::ButtonRole::Destructive},
                          {QStringLiteral("Keep Open"), Prompter::ButtonRole::Reject}});
    // Choice 0 is "Close", the first button in the list. "Keep Open" gives 1 and a dismissed
    // question gives no value; both compare unequal to 0 and leave the dialog open.
    return choice == 0;
}

// ---- Worker signals ----------------------------------------------------------------

void LoudnessReportDialog::_on_progress(int current, int total) {
    // After a stop, late progress must not overwrite the "Stopping…" text.
    if (closed_ || stopping_) return;
    bar_->setValue(current);
    // The count never goes back, even if a smaller number arrives after a larger one. Capping it
    // at the total keeps a final report of 10 out of 10 from reading "clip 11 of 10".
    measured_ = std::max(measured_, std::min(current + 1, total));
    QString text = QStringLiteral("Analysing clip %1 of %2\u2026").arg(std::min(current + 1, total)).arg(total);
    if (const std::optional<qint64> left = _time_left(started_.isValid() ? started_.elapsed() : 0, measured_, total))
        text += QStringLiteral(" about %1 left").arg(_duration_text(*left));
    status_->setText(text);
}

// Assumes the remaining clips take as long on average as those so far: 4 of 10 clips in 10000 ms
// leave 10000 * 6 / 4 = 15000 ms. There is no estimate in the first two seconds, when it would
// jump about, nor once the count has reached the total. The check for measured < 1 also guards the
// division.
std::optional<qint64> LoudnessReportDialog::_time_left(qint64 elapsed_ms, int measured, int total) {
    if (measured < 1 || measured >= total || elapsed_ms < 2000) return std::nullopt;
    return elapsed_ms * (total - measured) / measured;
}

QString LoudnessReportDialog::_duration_text(qint64 ms) {
    // Rounded to the nearest second, but never below 1: 300 ms gives "1 s", and 59600 ms rounds to
    // 60 and gives "1 min 00 s". The seconds after a minute are padded to two digits, so 65000 ms
    // reads "1 min 05 s".
    const qint64 seconds = std::max<qint64>(1, (ms + 500) / 1000);
    if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
    return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void LoudnessReportDialog::_stop_analysis() {
    if (closed_ || stopping_ || finished_ || !worker_ || !worker_->running()) return;
    // Set before the worker is told, so that _on_progress is already silent and _on_finished words
    // its summary as a stopped run. It also makes a second click do nothing.
    stopping_ = true;
    stop_btn_->setEnabled(false);
    status_->setText(QStringLiteral("Stopping\u2026"));
    worker_->stop();  // what is finished still arrives, as the analysis's result
}

// The save buttons stay disabled here, since it is _fill_table that enables them. The status is
// set before the message box opens, so the dialog behind it already shows the outcome.
void LoudnessReportDialog::_on_worker_error(QString message) {
    if (closed_) return;
    log(QStringLiteral("Loudness analysis failed: %1").arg(message), QStringLiteral("error"));
    status_->setText(QStringLiteral("Analysis failed."));
    stop_btn_->hide();  // nothing is running any more
    prompter_.critical(QStringLiteral("Analysis Error"), message);
}

void LoudnessReportDialog::_on_finished(std::vector<LoudnessResult> results) {
    // The worker can still deliver while a closing dialog waits for it; those results are dropped.
    if (closed_) return;
    stop_btn_->hide();
    // Stopped, the worker delivers the clips finished before the stop (the ones
    // cut short it leaves out).
    finished_ = true;
    model_->set_results(std::move(results));
    // The model owns the results from here on; this and results() only refer to them.
    const std::vector<LoudnessResult>& rs = model_->results();
    bar_->setRange(0, std::max(bar_->maximum(), 1));  // a 0..0 bar would show as busy
    bar_->setValue(bar_->maximum());
    const auto n = static_cast<int>(rs.size());
    const auto errors = static_cast<int>(
        std::count_if(rs.begin(), rs.end(), [](const LoudnessResult& r) { return r.is_error(); }));
    done_text_ = errors > 0 ? QStringLiteral("Done \u2014 %1 clips analysed, %2 error(s).").arg(n).arg(errors)
                            : QStringLiteral("Done \u2014 %1 clip(s) analysed.").arg(n);
    // bar_->maximum() still holds the number of clips asked for, as set in _build_ui, so stopping
    // after 3 of 10 clips reads "Stopped — 3 of 10 clip(s) analysed".
    if (stopping_)
        done_text_ = QStringLiteral("Stopped \u2014 %1 of %2 clip(s) analysed, %3 error(s).")
                         .arg(n)
                         .arg(bar_->maximum())
                         .arg(errors);
    status_->setText(done_text_);
    log(QStringLiteral("Loudness analysis complete: %1 clip(s), %2 error(s).").arg(n).arg(errors));
    // The table is filled and measured first, because _resize_to_table works from the column
    // widths and the row height found there.
    _fill_table();
    _resize_to_table();
}

const std::vector<LoudnessResult>& LoudnessReportDialog::results() const { return model_->results(); }

QString LoudnessReportDialog::_legend_html() const {
    // The fixed limits of the coloured columns that are shown.
    const auto number = [](double v) {
        return QString::fromStdString(format_decimal(v, 1)).replace(QLatin1Char('-'), QChar(0x2212));
    };
    QStringList limits;
    // Goes through the shown columns only, so a measurement that was not run leaves no limit in
    // the legend. The limits follow the order of the columns.
    for (const ColumnSpec& c : columns_) {
        switch (c.column) {
        case Column::Lufs:
            limits << QStringLiteral("LUFS I %1 to %2").arg(number(LUFS_LOW), number(LUFS_HIGH));
            break;
        case Column::DialogLufs:
            limits << QStringLiteral("DG LUFS %1 to %2").arg(number(DIALOG_LUFS_LOW), number(DIALOG_LUFS_HIGH));
            break;
        case Column::TruePeak: limits << QStringLiteral("dBTP \u2264 %1").arg(number(TRUE_PEAK_MAX)); break;
        case Column::Leqm: limits << QStringLiteral("Leq(m) \u2264 %1").arg(number(LEQM_MAX)); break;
        default: break;
        }
    }
    return look_sheet("<span style=\"color: @pass;\">Green</span>: within %1. "
                          "<span style=\"color: @fail;\">Red</span>: outside, or digital clips.")
        .arg(limits.join(QStringLiteral(", ")).toHtmlEscaped());
}

void LoudnessReportDialog::_fill_table() {
    // Comes first because it also sets the row height that the minimum height below multiplies by
    // three.
    _size_columns();
    // At its smallest the table still shows its heading and three rows.
    table_->setMinimumHeight(table_->horizontalHeader()->sizeHint().height() +
                             3 * table_->verticalHeader()->defaultSectionSize() + 2 * table_->frameWidth());
    // The filler gives its room to the table. A layout does not notice a changed spacer by itself,
    // so it is invalidated afterwards.
    filler_->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout()->invalidate();
    table_->show();
    legend_->show();
    failures_only_->show();
    // The legend wraps: at the dialog's narrowest it needs more than one line, and a
    // layout does not count wrapped height into the window's minimum by itself.
    const QMargins m = layout()->contentsMargins();
    // Asked for after the widgets are shown, as a layout leaves hidden ones out of its minimum.
    // The margins come off because the legend only gets the width between them.
    const int narrowest = layout()->minimumSize().width() - m.left() - m.right();
    legend_->setMinimumHeight(legend_->heightForWidth(narrowest));
    _set_save_enabled(true);
}

void LoudnessReportDialog::_size_columns() {
    // Each column as wide as its widest text (found by the font's measure, each
    // distinct text measured once, then sized by the delegate like Qt's own
    // sizing would) or its heading; every row one line high.
    auto* view = static_cast<ResultsView*>(table_);
    // Applies the style sheet's font now; the table is still hidden the first time, and the widths
    // would otherwise be measured with another font.
    table_->ensurePolished();
    const QFontMetrics fm(table_->font());
    const int rows = model_->rowCount();
    QHeaderView* header = table_->horizontalHeader();
    const int columns = model_->columnCount();
    natural_widths_.assign(static_cast<std::size_t>(columns), 0);
    for (int col = 0; col < columns; ++col) {
        QHash<QString, int> measured;
        // Starting at -1 lets even an empty text, which is 0 wide, become the widest row.
        // widest_row stays -1 only if no row was measured, and then the heading alone sets the
        // width.
        int widest = -1, widest_row = -1;
        for (int row = 0; row < rows; ++row) {
            // An error's message runs over the figures' columns: it sets no width.
            if (col == 2 && model_->is_error(row)) continue;
            const QString text = model_->text(row, col);
            auto it = measured.constFind(text);
            if (it == measured.constEnd()) it = measured.insert(text, fm.horizontalAdvance(text));
            if (*it > widest) {
                widest = *it;
                widest_row = row;
            }
        }
        int width = header->sectionSizeHint(col);
        // Only the widest row's cell is sized by the delegate, which adds its margins, so the
        // costly call is made once per column instead of once per cell.
        if (widest_row >= 0) width = std::max(width, view->cell_size(model_->index(widest_row, col)).width());
        natural_widths_[static_cast<std::size_t>(col)] = width;
    }
    if (rows > 0) table_->verticalHeader()->setDefaultSectionSize(view->cell_size(model_->index(0, 0)).height());
    _fit_columns();
}

void LoudnessReportDialog::_fit_columns() {
    // natural_widths_ is empty until _size_columns has run, so resize events that come before the
    // results end here.
    if (static_cast<int>(natural_widths_.size()) != model_->columnCount() || columns_.size() < 2) return;
    // Always starts from the natural widths, so repeated resizing neither piles up extra width nor
    // loses any. If the columns don't fit, they keep these widths and the table scrolls.
    std::vector<int> widths = natural_widths_;
    int total = 0;
    for (int w : widths) total += w;
    const int spare = table_->viewport()->width() - total;
    if (spare > 0 && table_->isVisible()) {
        // Clip and Track are the first two columns.
        const int clip = widths[0], track = widths[1];
        // The spare width is shared in proportion: with 100 pixels to spare, a Clip of 150 and a
        // Track of 50, Clip gets 100 * 150 / 200 = 75. Track takes the remaining 25 by
        // subtraction, so rounding never leaves a gap at the right edge. The product is formed in
        // 64 bits to keep it from overflowing.
        const int to_clip = static_cast<int>(static_cast<long long>(spare) * clip / std::max(1, clip + track));
        widths[0] += to_clip;
        widths[1] += spare - to_clip;
    }
    QHeaderView* header = table_->horizontalHeader();
    for (int col = 0; col < static_cast<int>(widths.size()); ++col)
        if (header->sectionSize(col) != widths[static_cast<std::size_t>(col)])
            header->resizeSection(col, widths[static_cast<std::size_t>(col)]);
}

bool LoudnessReportDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        _fit_columns();
        // When the scroll bars go away as the table grows, the corner where they
        // met is not repainted by itself and leaves a notch in the frame.
        table_->update();
    }
    // The event is only observed; passing it on lets the viewport handle it as usual.
    return QDialog::eventFilter(watched, event);
}

void LoudnessReportDialog::_resize_to_table() {
    int natural = 0;
    for (int w : natural_widths_) natural += w;
    QSize size = _dialog_size(table_->horizontalHeader()->sizeHint().height(),
                              table_->verticalHeader()->defaultSectionSize(),
                              static_cast<int>(model_->rowCount()), natural);
    // The legend's line comes on top of what the table needs.
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        size.rheight() += legend_->heightForWidth(size.width() - 32) + box->spacing();
    const QRect screen = available_geometry_for(this);
    size = bounded_to_screen(this, size);
    resize(size);
    // Grown at the end of the analysis: centred on the window it belongs to
    // (or where it stood), and kept on the screen.
    const QPoint centre = parentWidget() ? parentWidget()->window()->frameGeometry().center() : geometry().center();
    // Uses the size with the window's frame, since move() places the frame's corner and not the
    // content's.
    QRect frame(QPoint(0, 0), frameGeometry().size());
    frame.moveCenter(centre);
    // Right and bottom are corrected before left and top. If the frame is larger than the screen
    // the later corrections win, and the title bar and the left edge stay in view.
    if (frame.right() > screen.right()) frame.moveRight(screen.right());
    if (frame.bottom() > screen.bottom()) frame.moveBottom(screen.bottom());
    if (frame.left() < screen.left()) frame.moveLeft(screen.left());
    if (frame.top() < screen.top()) frame.moveTop(screen.top());
    move(frame.topLeft());
}

// Makes a session name fit for a file name. Control characters and those that file systems refuse
// become underscores, and leading dots go, since they would hide the file on some systems: "..A/B:
// mix" becomes "A_B_ mix". A name with nothing left, such as "...", becomes "Session".
QString LoudnessReportDialog::_suggested_file_name(const QString& session_name, const QString& suffix) {
    QString name;
    for (const QChar c : session_name.trimmed()) {
        const bool refused = c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c);
        name += refused ? QLatin1Char('_') : c;
    }
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    name = name.trimmed();
    if (name.isEmpty()) name = QStringLiteral("Session");
    return name + suffix;
}

// ---- Table -----------------------------------------------------------------------

void LoudnessReportDialog::_copy_selection() {
    std::vector<int> rows;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());  // in the order the table shows them
    if (rows.empty()) return;
    // The model knows records by their own row, not by their place in the sorted and filtered
    // view. Sorting has to come before this mapping, or the text would follow the model's order
    // instead of the one on screen.
    for (int& r : rows) r = sorted_->mapToSource(sorted_->index(r, 0)).row();
    QGuiApplication::clipboard()->setText(model_->rows_as_text(rows));
}

void LoudnessReportDialog::_span_error_rows() {
    // An error's whole message runs from "Dur" over the figures' columns.
    table_->clearSpans();
    const int columns = sorted_->columnCount();
    if (columns <= 3) return;
    for (int row = 0; row < sorted_->rowCount(); ++row)
        if (model_->is_error(sorted_->mapToSource(sorted_->index(row, 0)).row()))
            table_->setSpan(row, 2, 1, columns - 2);
}

QString LoudnessReportDialog::_saved_text(const QString& what, const QString& path) const {
    // The counts stay in view, with where the file went.
    QString counts = done_text_;
    if (counts.endsWith(QLatin1Char('.'))) counts.chop(1);
    // Both values go into one arg() call, which fills the places in a single pass. A path that
    // happens to contain "%1" is therefore left as it is.
    return QStringLiteral("%1 \u00b7 %2").arg(counts, what.arg(QDir::toNativeSeparators(path)));
}

// ---- Saving ----------------------------------------------------------------------

void LoudnessReportDialog::_save_pdf() {
    if (saving_) return;
    ReportOptions ropts;
    {
        ReportSettingsDialog settings(prompter_, this);
        if (settings.exec() != QDialog::Accepted) return;
        ropts = settings.get_opts();
        // Saved before the analysis's own standards and measurements are written over the options
        // below, so those overrides do not end up in the stored settings.
        ReportSettingsDialog::save_opts(ropts);
    }
    if (analysis_opts_) {
        // The report has to match what was measured, so the analysis's choices replace the ones
        // from the settings.
        ropts.enabled_standards = analysis_opts_->enabled_standards;
        ropts.run_voxa = analysis_opts_->run_voxa;
        ropts.run_leqm = analysis_opts_->run_leqm;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const std::optional<QString> chosen = prompter_.save_file(
        QStringLiteral("Save Loudness Report"),
        QDir(folder).filePath(_suggested_file_name(session_name_, QStringLiteral(" Loudness Report.pdf"))),
        QStringLiteral("PDF Files (*.pdf)"));
    if (!chosen || chosen->isEmpty()) return;
    const QString path = _with_extension(*chosen, QStringLiteral(".pdf"));

    // The graphs are drawn here, one per measured clip: show how far it got and
    // keep the window painted, letting no user input act meanwhile.
    ReportRenderers renderers = hooks_.renderers ? *hooks_.renderers : gui_report_renderers();
    // Clips with an error have no graph and are left out of the count; without graphs it is 0.
    const int graphs = ropts.include_graphs ? static_cast<int>(std::count_if(
                                                  results().begin(), results().end(),
                                                  [](const LoudnessResult& r) { return !r.is_error(); }))
                                            : 0;
    int drawn = 0;
    if (renderers.clip_graph) {
        // drawn is captured by reference and is a local of this method, so the wrapper must not be
        // called after the method returns. It counts up before drawing, so the first graph reads
        // "graph 1" while the bar stands at 0.
        renderers.clip_graph = [this, inner = renderers.clip_graph, &drawn, graphs](const LoudnessResult& r,
                                                                                     bool include_st) {
            ++drawn;
            status_->setText(QStringLiteral("Writing report: graph %1 of %2\u2026").arg(drawn).arg(graphs));
            bar_->setValue(drawn - 1);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return inner(r, include_st);
        };
    }

    // Set before the first processEvents below: a close that arrives in there must find it set, or
    // done() would close the dialog in the middle of the export.
    saving_ = true;
    _set_save_enabled(false);
    close_btn_->setEnabled(false);
    std::optional<QString> failure;
    {
        BlockingCallGuard guard;
        status_->setText(QStringLiteral("Writing report\u2026"));
        bar_->setRange(0, std::max(graphs, 1));
        bar_->setValue(0);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        try {
            generate_report_pdf(results(), path.toStdString(), session_name_.toStdString(), ropts, renderers);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("Unknown failure");
        }
    }
    // Has to be cleared before the deferred done() at the end, which would otherwise only be
    // deferred again.
    saving_ = false;
    bar_->setRange(0, std::max(model_->rowCount(), 1));
    bar_->setValue(bar_->maximum());
    _set_save_enabled(true);
    close_btn_->setEnabled(true);

    if (failure) {
        // Replaces the "Writing report" text with the counts. saved_ keeps its value, so results
        // that were unsaved before the attempt still cause the question at a close.
        status_->setText(done_text_);
        log(QStringLiteral("PDF export failed: %1").arg(*failure), QStringLiteral("error"));
        prompter_.critical(QStringLiteral("PDF Error"), *failure);
    } else {
        // Set as soon as the file is written; whether a viewer opens makes no difference to it.
        saved_ = true;
        status_->setText(_saved_text(QStringLiteral("Report saved: %1"), path));
        log(QStringLiteral("Loudness report saved: %1").arg(path));
        const bool opened = hooks_.open_document ? hooks_.open_document(path)
                                                 : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        if (!opened) {
            log(QStringLiteral("No PDF viewer could be started for %1").arg(path), QStringLiteral("warning"));
            prompter_.information(QStringLiteral("Report Saved"),
                                  QStringLiteral("The report was saved, but no PDF viewer could be started.\n\n"
                                                 "Open it yourself from:\n%1")
                                      .arg(QDir::toNativeSeparators(path)));
        }
    }
    if (pending_done_) {
        const int result = *pending_done_;
        // Cleared before the call, because the user can still choose "Keep Open" after a failed
        // export, and a leftover value would close the dialog after the next one.
        pending_done_.reset();
        done(result);
    }
}

void LoudnessReportDialog::_save_csv() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const std::optional<QString> chosen = prompter_.save_file(
        QStringLiteral("Save Loudness Log"),
        QDir(folder).filePath(_suggested_file_name(session_name_, QStringLiteral(" Loudness Log.csv"))),
        QStringLiteral("CSV Files (*.csv)"));
    if (!chosen || chosen->isEmpty()) return;
    const QString path = _with_extension(*chosen, QStringLiteral(".csv"));
    // The standards as in the PDF report: the analysis's, all when none were chosen.
    ReportOptions standards;
    if (analysis_opts_) standards.enabled_standards = analysis_opts_->enabled_standards;
    // Takes the results from the model, so the log holds every clip in the session's order,
    // whatever the table's sorting or filter.
    const std::string csv = loudness_results_csv(results(), _report_standards(standards));
    if (!write_file_atomically(path, QByteArray::fromStdString(csv))) {
        const QString message = QStringLiteral("Could not write %1").arg(QDir::toNativeSeparators(path));
        log(QStringLiteral("CSV export failed: %1").arg(message), QStringLiteral("error"));
        prompter_.critical(QStringLiteral("CSV Error"), message);
        // Returns with saved_ unchanged, so a failed log does not count as a save when the dialog
        // is closed.
        return;
    }
    saved_ = true;
    status_->setText(_saved_text(QStringLiteral("Log saved: %1"), path));
    log(QStringLiteral("Loudness log saved: %1").arg(path));
}

} // namespace mql
