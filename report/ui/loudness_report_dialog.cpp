#include "report/ui/loudness_report_dialog.h"

#include "base/atomic_file.h"
#include "base/diagnostics_log.h"
#include "base/number_format.h"
#include "base/orphan_threads.h"
#include "loudness/loudness_worker.h"
#include "loudness/result_csv.h"
#include "report/report_options.h"
#include "report/ui/report_renderers.h"
#include "report/ui/report_settings_dialog.h"
#include "ui/blocking_call_guard.h"
#include "ui/prompter.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QSpacerItem>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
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
constexpr int ERROR_CHARS = 40;      // of an error record's text in the table
constexpr int MAX_TABLE_HEIGHT = 420;

const char* const DASH = "\u2014";

const char* const PASS_BG = "#1a3a1a";
const char* const PASS_FG = "#55cc66";
const char* const FAIL_BG = "#3a1a1a";
const char* const FAIL_FG = "#cc5555";

const char* const STATUS_STYLE = "QLabel { color: #d4d4d4; font-size: 12px; }";
const char* const BAR_STYLE =
    "QProgressBar { background: #252525; border: 1px solid #3a3a3a; border-radius: 4px; text-align: center;"
    " color: #888; min-height: 18px; }"
    "QProgressBar::chunk { background: #2a6a9a; border-radius: 3px; }";
const char* const TABLE_STYLE =
    "QTableWidget { background: #1e1e1e; alternate-background-color: #252525; color: #d4d4d4;"
    " gridline-color: #333; font-size: 11px; border: 1px solid #333; selection-background-color: #2a4a6a;"
    " selection-color: #ffffff; }"
    "QHeaderView::section { background: #2a2a2a; color: #888; font-size: 10px; padding: 4px 6px; border: none;"
    " border-right: 1px solid #333; border-bottom: 1px solid #333; }"
    "QTableCornerButton::section { background: #2a2a2a; border: none; }";
const char* const GREEN_STYLE =
    "QPushButton { background: #2a6a2a; color: white; border: none; border-radius: 4px; padding: 6px 14px; }"
    "QPushButton:hover { background: #3a8a3a; }"
    "QPushButton:disabled { background: #2a2a2a; color: #555; }";
const char* const CLOSE_STYLE =
    "QPushButton { background: #333; color: #ccc; border: none; border-radius: 4px; padding: 6px 14px; }"
    "QPushButton:hover { background: #444; }"
    "QPushButton:disabled { background: #2a2a2a; color: #555; }";

QString q(const std::string& s) { return QString::fromStdString(s); }

QString one_decimal(double v) {
    return std::isfinite(v) ? QString::fromStdString(format_decimal(v, 1)) : QString::fromUtf8(DASH);
}

QString duration_text(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return QString::fromUtf8(DASH);
    const auto whole = static_cast<long long>(std::floor(seconds));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString positive_or_unknown(long long v) { return v > 0 ? QString::number(v) : QStringLiteral("?"); }

QString format_text(const LoudnessResult& r) {
    return QStringLiteral("%1 / %2b / %3ch")
        .arg(positive_or_unknown(r.sample_rate), positive_or_unknown(r.bit_depth), positive_or_unknown(r.channels));
}

// The pass verdict of a coloured column; nullopt: no colour.
std::optional<bool> column_pass(LoudnessReportDialog::Column c, const LoudnessResult& r) {
    using C = LoudnessReportDialog::Column;
    const auto within = [](double v, double lo, double hi) -> std::optional<bool> {
        if (std::isnan(v)) return std::nullopt;
        return lo <= v && v <= hi;
    };
    switch (c) {
    case C::Lufs: return within(r.lufs, -24.0, -22.0);
    case C::DialogLufs: return within(r.dialog_lufs, -29.0, -25.0);
    case C::TruePeak: return within(r.true_peak, -INFINITY, -1.0);
    case C::Leqm: return within(r.leqm, -INFINITY, 85.0);
    case C::Clips: return r.clip_count > 0 ? std::optional<bool>(false) : std::nullopt;
    default: return std::nullopt;
    }
}

QString cell_text(LoudnessReportDialog::Column c, const LoudnessResult& r) {
    using C = LoudnessReportDialog::Column;
    switch (c) {
    case C::Clip: return q(r.name);
    case C::Track: return q(r.track);
    case C::Dur: return duration_text(r.duration);
    case C::Format: return format_text(r);
    case C::Lufs: return one_decimal(r.lufs);
    case C::DialogLufs: return one_decimal(r.dialog_lufs);
    case C::TruePeak: return one_decimal(r.true_peak);
    case C::Lra: return one_decimal(r.lra);
    case C::Leqm: return one_decimal(r.leqm);
    case C::Dialnorm: return r.dialnorm ? QString::number(*r.dialnorm) : QString::fromUtf8(DASH);
    case C::Clips: return QString::number(r.clip_count);
    }
    return QString::fromUtf8(DASH);
}

QPushButton* make_button(const QString& text, const char* style, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setStyleSheet(QString::fromLatin1(style));
    b->setAccessibleName(text);
    b->setAutoDefault(false);
    return b;
}

} // namespace

QString _with_extension(const QString& path, const QString& extension) {
    return path.endsWith(extension, Qt::CaseInsensitive) ? path : path + extension;
}

const std::vector<LoudnessReportDialog::ColumnSpec>& LoudnessReportDialog::_COLS() {
    static const std::vector<ColumnSpec> cols = {
        {Column::Clip, "Clip", true},          {Column::Track, "Track", true},
        {Column::Dur, "Dur", false},           {Column::Format, "SR / Bit / Ch", false},
        {Column::Lufs, "LUFS I", false},       {Column::DialogLufs, "DG LUFS", false},
        {Column::TruePeak, "dBTP", false},     {Column::Lra, "LRA", false},
        {Column::Leqm, "Leq(m)", false},       {Column::Dialnorm, "Dialnorm", false},
        {Column::Clips, "Clips", false},
    };
    return cols;
}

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
    const bool run_voxa = !analysis_opts_ || analysis_opts_->run_voxa;
    const bool run_leqm = !analysis_opts_ || analysis_opts_->run_leqm;
    for (const ColumnSpec& c : _COLS()) {
        if (c.column == Column::DialogLufs && !run_voxa) continue;
        if (c.column == Column::Leqm && !run_leqm) continue;
        columns_.push_back(c);
    }
    setWindowTitle(QStringLiteral("Loudness Report"));
    setAccessibleName(QStringLiteral("Loudness Report"));
    setModal(true);
    resize(520, 160);
    _build_ui(static_cast<int>(clip_file_map.size()));
    _start_worker(std::move(clip_file_map), std::move(session_meta));
}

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
    status_->setStyleSheet(QString::fromLatin1(STATUS_STYLE));
    // Its changing text is what assistive technology reads: no fixed name.
    status_->setAccessibleDescription(QStringLiteral("Progress and outcome of the analysis and of saving"));
    layout->addWidget(status_);

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progress"));
    bar_->setRange(0, clips);
    bar_->setValue(0);
    bar_->setStyleSheet(QString::fromLatin1(BAR_STYLE));
    bar_->setAccessibleName(QStringLiteral("Analysis progress"));
    layout->addWidget(bar_);

    table_ = new QTableWidget(0, static_cast<int>(columns_.size()), this);
    table_->setObjectName(QStringLiteral("results"));
    QStringList headings;
    for (const ColumnSpec& c : columns_) headings << QString::fromUtf8(c.heading);
    table_->setHorizontalHeaderLabels(headings);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAlternatingRowColors(true);
    table_->setStyleSheet(QString::fromLatin1(TABLE_STYLE));
    table_->setAccessibleName(QStringLiteral("Loudness results"));
    table_->horizontalHeader()->setAccessibleName(QStringLiteral("Result columns"));
    table_->verticalHeader()->setAccessibleName(QStringLiteral("Result rows"));
    table_->setCornerButtonEnabled(false);
    if (auto* corner = table_->findChild<QAbstractButton*>()) corner->setAccessibleName(QStringLiteral("Corner"));
    table_->hide();
    layout->addWidget(table_, 1);
    // Until the table shows, the room it will take stays below the bar.
    filler_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    layout->addSpacerItem(filler_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    save_pdf_btn_ = make_button(QStringLiteral("Save PDF Report\u2026"), GREEN_STYLE, this);
    save_csv_btn_ = make_button(QStringLiteral("Save CSV\u2026"), GREEN_STYLE, this);
    close_btn_ = make_button(QStringLiteral("Close"), CLOSE_STYLE, this);
    save_pdf_btn_->setAccessibleDescription(QStringLiteral("Save the loudness report as a PDF file"));
    save_csv_btn_->setAccessibleDescription(QStringLiteral("Save the measurements as a CSV log"));
    _set_save_enabled(false);
    connect(save_pdf_btn_, &QPushButton::clicked, this, &LoudnessReportDialog::_save_pdf);
    connect(save_csv_btn_, &QPushButton::clicked, this, &LoudnessReportDialog::_save_csv);
    connect(close_btn_, &QPushButton::clicked, this, &QDialog::reject);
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
    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("loudness_worker"));
    worker_ = new LoudnessWorker;
    worker_->clip_file_map = std::move(clip_file_map);
    worker_->session_meta = std::move(session_meta);
    if (analysis_opts_) worker_->analysis_opts = *analysis_opts_;
    worker_->ffmpeg_executable = hooks_.ffmpeg_executable;
    worker_->voxa = hooks_.voxa;
    worker_->moveToThread(thread_);
    connect(thread_, &QThread::started, worker_, &LoudnessWorker::run);
    // The worker goes with its thread, also when the thread outlives the dialog.
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &LoudnessWorker::progress, this, &LoudnessReportDialog::_on_progress);
    connect(worker_, &LoudnessWorker::finished, this, &LoudnessReportDialog::_on_finished);
    connect(worker_, &LoudnessWorker::error, this, &LoudnessReportDialog::_on_worker_error);
    thread_->start();
}

void LoudnessReportDialog::_stop_worker() {
    if (!thread_) return;
    QThread* thread = thread_;
    thread_ = nullptr;
    if (thread->isRunning() && worker_) {
        // The worker is deleted only when its thread finishes, which cannot
        // happen before quit(): it is still there to be cut off and cancelled.
        // Nothing it still emits may reach the dialog.
        disconnect(worker_, &LoudnessWorker::progress, this, &LoudnessReportDialog::_on_progress);
        disconnect(worker_, &LoudnessWorker::finished, this, &LoudnessReportDialog::_on_finished);
        disconnect(worker_, &LoudnessWorker::error, this, &LoudnessReportDialog::_on_worker_error);
        worker_->cancel();  // kills its FFmpeg children
    }
    if (thread->isRunning()) {
        thread->quit();  // takes effect once run() has returned
        if (!thread->wait(WAIT_MS)) thread->wait(WAIT_MORE_MS);
    }
    worker_ = nullptr;
    if (thread->isRunning()) {
        // Clips still being decoded finish on their own; the thread and its
        // worker are deleted when it ends, never while it runs.
        log(QStringLiteral("Loudness analysis still ending after the report closed; left to finish on its own."),
            QStringLiteral("warning"));
        release_thread(thread);
    }
}

void LoudnessReportDialog::done(int result) {
    if (saving_) {
        // A report is being written (user input is held back, but a window
        // close can still come): close once it is done.
        pending_done_ = result;
        return;
    }
    closed_ = true;
    _stop_worker();
    QDialog::done(result);
}

// ---- Worker signals ----------------------------------------------------------------

void LoudnessReportDialog::_on_progress(int current, int total) {
    if (closed_) return;
    bar_->setValue(current);
    status_->setText(QStringLiteral("Analysing clip %1 of %2\u2026").arg(current + 1).arg(total));
}

void LoudnessReportDialog::_on_worker_error(QString message) {
    if (closed_) return;
    log(QStringLiteral("Loudness analysis failed: %1").arg(message), QStringLiteral("error"));
    status_->setText(QStringLiteral("Analysis failed."));
    prompter_.critical(QStringLiteral("Analysis Error"), message);
}

void LoudnessReportDialog::_on_finished(std::vector<LoudnessResult> results) {
    if (closed_) return;
    results_ = std::move(results);
    bar_->setRange(0, std::max(bar_->maximum(), 1));  // a 0..0 bar would show as busy
    bar_->setValue(bar_->maximum());
    const auto n = static_cast<int>(results_.size());
    const auto errors = static_cast<int>(
        std::count_if(results_.begin(), results_.end(), [](const LoudnessResult& r) { return r.is_error(); }));
    done_text_ = errors > 0 ? QStringLiteral("Done \u2014 %1 clips analysed, %2 error(s).").arg(n).arg(errors)
                            : QStringLiteral("Done \u2014 %1 clip(s) analysed.").arg(n);
    status_->setText(done_text_);
    log(QStringLiteral("Loudness analysis complete: %1 clip(s), %2 error(s).").arg(n).arg(errors));
    _fill_table();
    _resize_to_table();
}

void LoudnessReportDialog::_fill_table() {
    table_->setUpdatesEnabled(false);
    table_->clearContents();
    table_->setRowCount(static_cast<int>(results_.size()));
    const QColor pass_bg(QString::fromLatin1(PASS_BG)), pass_fg(QString::fromLatin1(PASS_FG));
    const QColor fail_bg(QString::fromLatin1(FAIL_BG)), fail_fg(QString::fromLatin1(FAIL_FG));
    const QString dash = QString::fromUtf8(DASH);
    for (int row = 0; row < static_cast<int>(results_.size()); ++row) {
        const LoudnessResult& r = results_[static_cast<std::size_t>(row)];
        for (int col = 0; col < static_cast<int>(columns_.size()); ++col) {
            const ColumnSpec& spec = columns_[static_cast<std::size_t>(col)];
            auto* item = new QTableWidgetItem;
            if (r.is_error()) {
                if (spec.column == Column::Clip || spec.column == Column::Track) {
                    item->setText(cell_text(spec.column, r));
                } else if (col == 2) {
                    item->setText(q(*r.error).left(ERROR_CHARS));
                    item->setToolTip(q(*r.error));
                } else {
                    item->setText(dash);
                }
            } else {
                item->setText(cell_text(spec.column, r));
                if (const std::optional<bool> pass = column_pass(spec.column, r)) {
                    item->setBackground(*pass ? pass_bg : fail_bg);
                    item->setForeground(*pass ? pass_fg : fail_fg);
                }
                if (spec.column == Column::DialogLufs && !r.dialog_info.empty()) item->setToolTip(q(r.dialog_info));
            }
            item->setTextAlignment(spec.left ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
            table_->setItem(row, col, item);
        }
    }
    table_->setUpdatesEnabled(true);
    table_->resizeColumnsToContents();
    filler_->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout()->invalidate();
    table_->show();
    _set_save_enabled(true);
    table_->resizeRowsToContents();
}

void LoudnessReportDialog::_resize_to_table() {
    const QSize size = _dialog_size(table_->horizontalHeader()->sizeHint().height(),
                                    table_->verticalHeader()->defaultSectionSize(),
                                    static_cast<int>(results_.size()), table_->horizontalHeader()->length());
    resize(size);
}

// ---- Saving ----------------------------------------------------------------------

void LoudnessReportDialog::_save_pdf() {
    if (saving_) return;
    ReportOptions ropts;
    {
        ReportSettingsDialog settings(prompter_, this);
        if (settings.exec() != QDialog::Accepted) return;
        ropts = settings.get_opts();
        ReportSettingsDialog::save_opts(ropts);
    }
    if (analysis_opts_) {
        ropts.enabled_standards = analysis_opts_->enabled_standards;
        ropts.run_voxa = analysis_opts_->run_voxa;
        ropts.run_leqm = analysis_opts_->run_leqm;
    }
    const std::optional<QString> chosen =
        prompter_.save_file(QStringLiteral("Save Loudness Report"), QString(), QStringLiteral("PDF Files (*.pdf)"));
    if (!chosen || chosen->isEmpty()) return;
    const QString path = _with_extension(*chosen, QStringLiteral(".pdf"));

    // The graphs are drawn here, one per measured clip: show how far it got and
    // keep the window painted, letting no user input act meanwhile.
    ReportRenderers renderers = hooks_.renderers ? *hooks_.renderers : gui_report_renderers();
    const int graphs = ropts.include_graphs ? static_cast<int>(std::count_if(
                                                  results_.begin(), results_.end(),
                                                  [](const LoudnessResult& r) { return !r.is_error(); }))
                                            : 0;
    int drawn = 0;
    if (renderers.clip_graph) {
        renderers.clip_graph = [this, inner = renderers.clip_graph, &drawn, graphs](const LoudnessResult& r,
                                                                                     bool include_st) {
            ++drawn;
            status_->setText(QStringLiteral("Writing report: graph %1 of %2\u2026").arg(drawn).arg(graphs));
            bar_->setValue(drawn - 1);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return inner(r, include_st);
        };
    }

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
            generate_report_pdf(results_, path.toStdString(), session_name_.toStdString(), ropts, renderers);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("Unknown failure");
        }
    }
    saving_ = false;
    bar_->setRange(0, std::max(static_cast<int>(results_.size()), 1));
    bar_->setValue(bar_->maximum());
    _set_save_enabled(true);
    close_btn_->setEnabled(true);

    if (failure) {
        status_->setText(done_text_);
        log(QStringLiteral("PDF export failed: %1").arg(*failure), QStringLiteral("error"));
        prompter_.critical(QStringLiteral("PDF Error"), *failure);
    } else {
        status_->setText(QStringLiteral("Report saved: %1").arg(QFileInfo(path).fileName()));
        log(QStringLiteral("Loudness report saved: %1").arg(path));
        if (hooks_.open_document) hooks_.open_document(path);
        else QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    if (pending_done_) {
        const int result = *pending_done_;
        pending_done_.reset();
        done(result);
    }
}

void LoudnessReportDialog::_save_csv() {
    const std::optional<QString> chosen =
        prompter_.save_file(QStringLiteral("Save Loudness Log"), QString(), QStringLiteral("CSV Files (*.csv)"));
    if (!chosen || chosen->isEmpty()) return;
    const QString path = _with_extension(*chosen, QStringLiteral(".csv"));
    // The standards as in the PDF report: the analysis's, all when none were chosen.
    ReportOptions standards;
    if (analysis_opts_) standards.enabled_standards = analysis_opts_->enabled_standards;
    const std::string csv = loudness_results_csv(results_, _report_standards(standards));
    if (!write_file_atomically(path, QByteArray::fromStdString(csv))) {
        const QString message = QStringLiteral("Could not write %1").arg(QDir::toNativeSeparators(path));
        log(QStringLiteral("CSV export failed: %1").arg(message), QStringLiteral("error"));
        prompter_.critical(QStringLiteral("CSV Error"), message);
        return;
    }
    status_->setText(QStringLiteral("Log saved: %1").arg(QFileInfo(path).fileName()));
    log(QStringLiteral("Loudness log saved: %1").arg(path));
}

} // namespace mql
