#pragma once
// "Sort Files to Folders": the window of the media sort. The user stacks naming
// elements as folder levels or loads a template folder, picks a destination
// root, adjusts the plan in the destination tree and the unsorted panel, and
// copies or moves the files. The scan, the Pro Tools sequence around a move and
// the transfer itself run in SortRunner; the planning in sort_plan. This window
// asks the questions, shows the plan, the progress and the results.
#include "naming/composer.h"
#include "naming/element_defs.h"
#include "sorting/sort_plan.h"
#include "sorting/sort_preview.h"
#include "sorting/sort_runner.h"
#include "sorting/ui/transfer_progress_dialog.h"

#include <QDialog>

#include <functional>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace mql {

class DestinationSection;
class FileDragSession;
class FolderTree;
class LevelsEditor;
class Prompter;
class UnassignedPanel;

using SortDialogHost = SortHost;

class SortToFoldersDialog : public QDialog {
    Q_OBJECT
public:
    SortToFoldersDialog(SortDialogHost host, Prompter& prompter, ElementDefs element_defs,
                        NamingInputs naming_inputs, QWidget* parent = nullptr);
    ~SortToFoldersDialog() override;

    // State, for the window's own tests.
    const std::vector<std::string>& levels() const;
    const QString& dest_root() const;
    const QString& template_root() const;
    bool scanning() const { return scanning_; }
    bool transferring() const { return transferring_; }
    bool closed() const { return closed_; }
    const std::optional<QString>& mode() const { return mode_; }
    const ScanStats& scan_stats() const { return scan_stats_; }
    const QString& scan_error() const { return scan_error_; }
    ResolvedMap _resolve_files() const;
    SortRunner* runner() const { return runner_; }
    FileDragSession* drag_session() const { return drag_; }
    // Test seam for the transfer (see TransferOptions).
    void set_transfer_options(const TransferOptions& options) { transfer_options_ = options; }
    // Opens a folder in the desktop's file manager ("Show Folder"); false when
    // nothing could. The default asks the desktop.
    void set_folder_opener(std::function<bool(const QString&)> open) { open_folder_ = std::move(open); }
    // The session the levels, template and destination are remembered for.
    const QString& session_name() const { return session_name_; }

    DestinationSection* destination() const { return destination_; }
    QProgressDialog* progress_dialog() const { return progress_; }

public slots:
    void _rescan();
    void _on_destination_chosen(const QString& path);
    void _on_mode_changed();
    void _on_scan_done(const mql::ScanOutcome& outcome);
    void _on_tree_changed();
    void _do_transfer();
    void _refresh_preview();
    void _populate_template_tree();
    void _update_move_btn();

public:
    void done(int result) override;

private:
    LevelsEditor* levels_editor_ = nullptr;
    FolderTree* tree_ = nullptr;
    UnassignedPanel* panel_ = nullptr;
    QLabel* status_label_ = nullptr;
    QLabel* legend_label_ = nullptr;
    QPushButton* rescan_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
    QPushButton* move_btn_ = nullptr;
    QRadioButton* copy_radio_ = nullptr;
    QRadioButton* move_radio_ = nullptr;
    void _build_ui();
    QWidget* _build_left_panel();
    QWidget* _build_right_panel();
    QLayout* _build_bottom_row();
    void _refresh_preview_impl();
    void _show_model(const PreviewModel& model);
    void _overlay_existing_dest();
    void _start_session_scan();
    void _set_scanning(bool on);
    void _set_inputs_enabled(bool on);
    void _maybe_report_scan_error();
    void _set_status(const QString& text, const QString& colour);
    void _on_transfer_progress(int index, int total, const QString& file_name);
    void _on_transfer_finished(const TransferOutcome& outcome);
    void _show(const UserMessage& message);
    // The completion box, with "Show Folder" for the destination.
    void _show_result(const UserMessage& message);
    void _restore_remembered();
    void _remember();

    Prompter& prompter_;
    ElementDefs element_defs_;
    SortPreviewer previewer_;
    SortRunner* runner_ = nullptr;
    FileDragSession* drag_ = nullptr;
    DestinationSection* destination_ = nullptr;

    QString scan_error_;
    bool scan_error_shown_ = false;
    ScanStats scan_stats_;
    bool scanning_ = false;
    bool closed_ = false;
    bool transferring_ = false;
    std::optional<QString> mode_;
    TransferOptions transfer_options_;
    TransferProgressDialog* progress_ = nullptr;
    QButtonGroup* mode_group_ = nullptr;
    QString session_name_;
    std::function<bool(const QString&)> open_folder_;
    std::function<void(const QString& message, const QString& level)> log_;
};

// Opens the dialog modally on `parent` and returns its result.
int open_sort_dialog(QWidget* parent, Prompter& prompter, SortDialogHost host, const ElementDefs& element_defs,
                     const NamingInputs& naming_inputs);

} // namespace mql
