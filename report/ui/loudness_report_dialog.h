#pragma once
// "Loudness Report": measures the clips of a clip file map on a worker thread
// as soon as it opens, shows the progress, then one table row per clip with the
// key figures coloured against fixed thresholds, and saves the PDF report or a
// CSV log. Closing it at any moment cancels the analysis.
#include "loudness/analysis_options.h"
#include "loudness/clip_file_map.h"
#include "loudness/loudness_result.h"
#include "report/report_pdf.h"
#include "report/result_texts.h"
#include "timeline/clip_data.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpacerItem;
class QTableView;

namespace mql {

class LoudnessRun;
class Prompter;
class ResultsModel;
class ResultsTable;
struct VoxaLib;

// What the dialog uses from outside; the defaults are the application's.
struct ReportDialogHooks {
    const VoxaLib* voxa = nullptr;  // null: libvoxa from the resource folder
    // Opens a saved file; false when nothing could open it. Empty: the desktop's default application.
    std::function<bool(const QString&)> open_document;
    std::optional<ReportRenderers> renderers;  // empty: gui_report_renderers()
};

class LoudnessReportDialog : public QDialog {
    Q_OBJECT
public:
    // Starts the analysis at once. `prompter` shows every box and picker; it
    // must outlive the dialog.
    LoudnessReportDialog(ClipFileMap clip_file_map, QString session_name, std::optional<SessionMeta> session_meta,
                         std::optional<AnalysisOptions> opts, Prompter& prompter, QWidget* parent = nullptr,
                         ReportDialogHooks hooks = {});
    // Destroyed without done() (its parent went away): the same rules as closing.
    ~LoudnessReportDialog() override;

    // One table column.
    using Column = ResultColumn;
    using ColumnSpec = ResultColumnSpec;
    // Every column, in table order; DG LUFS and Leq(m) drop out when not measured.
    static const std::vector<ColumnSpec>& _COLS() { return result_columns(); }
    const std::vector<ColumnSpec>& active_columns() const { return columns_; }

    // The dialog's size once the table shows `records` rows: the table is the
    // header plus `records` rows of `row_height` plus 4, at most 420 high, and
    // its sections plus 40 wide; the dialog is at least 680 wide and 180 higher.
    static QSize _dialog_size(int header_height, int row_height, int records, int sections_width);

    // The file name the save dialogs suggest for `session_name`: the name with
    // the characters that file systems refuse replaced, then `suffix`.
    static QString _suggested_file_name(const QString& session_name, const QString& suffix);

    // The time the rest of the analysis takes at the pace so far, once a clip is
    // in and two seconds have passed; nothing before, and nothing when all are in.
    static std::optional<qint64> _time_left(qint64 elapsed_ms, int measured, int total);
    // "45 s", "1 min 05 s" (whole seconds, at least one).
    static QString _duration_text(qint64 ms);

    // For tests and the window around it.
    QTableView* table() const { return table_; }
    ResultsModel* model() const { return model_; }
    // The rows as the table shows them: sorted by the clicked heading, filtered.
    ResultsTable* sorted_model() const { return sorted_; }
    QCheckBox* failures_only_box() const { return failures_only_; }
    QPushButton* stop_button() const { return stop_btn_; }
    // The line under the table that says what green and red mean.
    QLabel* legend_label() const { return legend_; }
    // The columns' widths before the clip and track columns take the spare room.
    const std::vector<int>& natural_column_widths() const { return natural_widths_; }
    QLabel* status_label() const { return status_; }
    QProgressBar* progress_bar() const { return bar_; }
    QPushButton* save_pdf_button() const { return save_pdf_btn_; }
    QPushButton* save_csv_button() const { return save_csv_btn_; }
    QPushButton* close_button() const { return close_btn_; }
    const std::vector<LoudnessResult>& results() const;
    // The name the report is titled with.
    const QString& session_name() const { return session_name_; }

public slots:
    void _on_progress(int current, int total);
    void _on_worker_error(QString message);
    void _on_finished(std::vector<mql::LoudnessResult> results);
    void _save_pdf();
    void _save_csv();
    // Ends the analysis; the clips finished so far become the results.
    void _stop_analysis();
    // Copies the selected rows, with the headings, as tab-separated text.
    void _copy_selection();
    // Every way of closing ends here: the worker is cancelled and its thread
    // stopped (or let go when it does not stop in time) before the dialog closes.
    void done(int result) override;

private:
    void _build_ui(int clips);
    void _start_worker(ClipFileMap clip_file_map, std::optional<SessionMeta> session_meta);
    void _stop_worker();
    void _fill_table();
    void _size_columns();
    void _resize_to_table();
    QString _legend_html() const;
    void _span_error_rows();
    bool _may_close();
    QString _saved_text(const QString& what, const QString& path) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // Gives the spare width of the table to the clip and track columns, in
    // proportion to their own widths; with no spare width every column keeps
    // its natural width and the table scrolls sideways.
    void _fit_columns();

private:
    void _set_save_enabled(bool enabled);

    QString session_name_;
    std::optional<AnalysisOptions> analysis_opts_;
    Prompter& prompter_;
    ReportDialogHooks hooks_;
    std::vector<ColumnSpec> columns_;
    std::vector<int> natural_widths_;
    QString done_text_;  // the status once the results are in
    bool closed_ = false;
    bool saving_ = false;
    bool stopping_ = false;
    bool finished_ = false;
    bool saved_ = false;  // a PDF or CSV of these results was written
    int measured_ = 0;    // clips finished so far
    QElapsedTimer started_;
    std::optional<int> pending_done_;  // a close asked for while a report was written

    LoudnessRun* worker_ = nullptr;  // the measurement

    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    ResultsModel* model_ = nullptr;
    ResultsTable* sorted_ = nullptr;
    QCheckBox* failures_only_ = nullptr;
    QPushButton* stop_btn_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* legend_ = nullptr;
    QSpacerItem* filler_ = nullptr;
    QPushButton* save_pdf_btn_ = nullptr;
    QPushButton* save_csv_btn_ = nullptr;
    QPushButton* close_btn_ = nullptr;
};

// `path` with `extension` (".pdf") appended unless it already ends in it,
// compared without regard to case.
QString _with_extension(const QString& path, const QString& extension);

} // namespace mql
