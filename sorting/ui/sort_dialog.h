#pragma once
// "Sort Files to Folders": scans the selected tracks in the background, plans
// folders from stacked naming elements or a template folder, lets the user
// adjust the plan in the destination tree and the unsorted panel, and copies
// or moves the files (saving, closing and reopening the session around a move).
#include "base/orphan_threads.h"
#include "naming/composer.h"
#include "naming/element_defs.h"
#include "sorting/file_transfer.h"
#include "sorting/session_scan_worker.h"
#include "sorting/sort_plan.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QThread;
class QVBoxLayout;

namespace mql {

class FlowLayout;
class FolderTree;
class NamingChip;
class Prompter;
class UnassignedPanel;

// What the dialog needs of the application window, as plain callables.
struct SortDialogHost {
    ClientSource client;                        // the current PTSL client (thread-safe)
    std::function<bool()> ensure_connection;    // one attempt when not connected; connected afterwards?
    std::function<void(bool)> apply_pt_status;  // record a connection state
    std::function<void(const QString& message, const QString& level)> log;
    // Where a scan still running when the dialog goes away waits until it ends
    // (the main window). Null: the dialog's parent.
    QObject* parking = nullptr;
    // The session-info file of the scan; empty: the temporary folder's sort file.
    std::string edl_path;
};

inline constexpr const char* SORT_NOT_CONNECTED_ERROR = "Pro Tools is not connected.";

class SortToFoldersDialog : public QDialog {
    Q_OBJECT
public:
    SortToFoldersDialog(SortDialogHost host, Prompter& prompter, ElementDefs element_defs,
                        NamingInputs naming_inputs, QWidget* parent = nullptr);
    ~SortToFoldersDialog() override;

    // State, for the window's own tests.
    const std::vector<std::string>& levels() const { return levels_; }
    const QString& dest_root() const { return dest_root_; }
    const QString& template_root() const { return template_root_; }
    bool scanning() const { return scanning_; }
    bool closed() const { return closed_; }
    const std::optional<QString>& mode() const { return mode_; }
    const ScanStats& scan_stats() const { return scan_stats_; }
    const QString& scan_error() const { return scan_error_; }
    ResolvedMap _resolve_files() const;
    QThread* scan_thread() const { return scan_thread_; }
    // Test seam for the transfer (see TransferOptions).
    void set_transfer_options(const TransferOptions& options) { transfer_options_ = options; }

    // The widgets.
    FolderTree* tree = nullptr;
    UnassignedPanel* panel = nullptr;
    QLabel* status_label = nullptr;
    QLabel* dest_label = nullptr;
    QLabel* template_label = nullptr;
    QPushButton* dest_browse_btn = nullptr;
    QPushButton* template_browse_btn = nullptr;
    QPushButton* template_clear_btn = nullptr;
    QPushButton* rescan_btn = nullptr;
    QPushButton* cancel_btn = nullptr;
    QPushButton* move_btn = nullptr;
    QRadioButton* copy_radio = nullptr;
    QRadioButton* move_radio = nullptr;
    QScrollArea* levels_scroll = nullptr;
    QScrollArea* palette_scroll = nullptr;
    QWidget* levels_container = nullptr;
    QWidget* palette_container = nullptr;
    QProgressDialog* progress_dialog() const { return progress_; }

public slots:
    void _add_level(const QString& element_id);
    void _remove_level(const QString& element_id);
    void _move_level(const QString& element_id, int direction);
    void _pick_dest();
    void _load_template();
    void _clear_template();
    void _rescan();
    void _on_mode_changed();
    void _on_scan_done(const mql::ClipData& clip_data, const mql::ResolvedMap& resolved,
                       const mql::ScanStats& stats, const QString& error);
    void _on_tree_changed();
    void _do_transfer();
    void _on_transfer_progress(int index, int total, const QString& file_name);
    void _on_transfer_done(const QStringList& errors, const QStringList& skipped, const QStringList& renamed,
                           const QStringList& refused = {});

    void _refresh_preview();
    void _populate_template_tree();
    void _update_move_btn();

public:
    void done(int result) override;

private:
    void _build_ui();
    QWidget* _build_left_panel();
    QWidget* _build_right_panel();
    void _populate_palette();
    void _rebuild_level_rows();
    void _refresh_preview_impl();
    void _show_model(const PreviewModel& model);
    void _overlay_existing_dest();
    void _start_session_scan();
    void _set_scanning(bool on);
    void _maybe_report_scan_error();
    void _set_status(const QString& text, const QString& colour);
    void _set_dest(const QString& path);
    ElementValueFn _value_fn() const;
    std::vector<std::string> _element_ids() const;
    void _log(const QString& message, const QString& level = QStringLiteral("info"));

    SortDialogHost host_;
    Prompter& prompter_;
    ElementDefs element_defs_;
    NamingInputs naming_inputs_;

    std::vector<std::string> levels_;
    QString dest_root_;
    QString template_root_;
    ClipData clip_data_;
    std::optional<ResolvedMap> resolve_cache_;
    QString scan_error_;
    bool scan_error_shown_ = false;
    ScanStats scan_stats_;
    bool scanning_ = false;
    bool closed_ = false;
    std::optional<QString> mode_;

    QThread* scan_thread_ = nullptr;
    QPointer<QObject> scan_worker_;
    QThread* transfer_thread_ = nullptr;
    QProgressDialog* progress_ = nullptr;
    QString session_path_;
    bool transfer_copy_ = true;
    int transfer_total_ = 0;
    TransferOptions transfer_options_;

    QVBoxLayout* levels_layout_ = nullptr;
    FlowLayout* palette_layout_ = nullptr;
    QButtonGroup* mode_group_ = nullptr;
};

// Opens the dialog modally on `parent` and returns its result.
int open_sort_dialog(QWidget* parent, Prompter& prompter, SortDialogHost host, const ElementDefs& element_defs,
                     const NamingInputs& naming_inputs);

} // namespace mql
