#pragma once
// The application's only top-level window: the frame that composes the features.
// It holds the header with the Pro Tools status, the application menu, the update
// banner, the naming form, the feature buttons and the preview panel, owns the
// element registry and the connection supervision, and forwards the operations
// the features offer.
#include "app/loudness_report_launch.h"
#include "base/app_paths.h"
#include "ptsl/feature_host.h"
#include "ptsl/ptsl_client.h"
#include "ui/prompter.h"

#include <QMainWindow>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAbstractButton;
class QAction;
class QKeySequence;
class QMenu;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mql {

class ClickableLogoLabel;
class FittingScrollArea;
class ConnectionSupervisor;
class ElementRegistry;
class NamingForm;
class PresetRow;
class PreviewPanel;
class RenameFlow;
class UpdateBanner;

inline constexpr const char* MAKER_WEB_SITE = "https://brackwater.com";
// The main window's minimum width while the preview is closed, and the left
// panel's width, each without the room kept for the form's scroll bar. The
// panel is wider where the naming form needs more (wider text in another
// font), and the window's minimum with it.
inline constexpr int MIN_WINDOW_WIDTH = 610;
inline constexpr int LEFT_PANEL_WIDTH = 590;
// With that room (the style's scroll-bar width).
int left_panel_width();
int min_window_width();
// The least height of the scrolling naming form on a short screen.
inline constexpr int FORM_AREA_MIN_HEIGHT = 120;

struct MainWindowOptions {
    // Where Pro Tools' scripting service listens; tests point this at a stand-in.
    std::string ptsl_address = PTSL_DEFAULT_ADDRESS;
    // Every message box goes through it; null means a QtPrompter on this window.
    std::shared_ptr<Prompter> prompter;
    // Seams of the loudness report; empty members use the application's own.
    LoudnessReportHooks loudness_report;
    // What shows the diagnostics log in the file manager; empty: the platform's
    // own (file_manager_command).
    std::function<FileManagerCommand(const QString& path)> file_manager_command;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowOptions opts = {});
    ~MainWindow() override;

    // ---- Pro Tools connection --------------------------------------------------
    // The current client (replaced whole by the supervision). Take a copy and keep
    // it for the duration of a call.
    std::shared_ptr<PTSLClient> client() const;
    ConnectionSupervisor* supervisor() const { return supervisor_; }
    QLabel* pt_status_label() const { return pt_status_label_; }

    Prompter& prompter() const { return *prompter_; }
    // What every feature gets from this window (built once): the connection, the
    // prompter, the log (standard output, then the diagnostics log), the waiting
    // for a Pro Tools sequence off the interface thread.
    const FeatureHost& feature_host() const { return host_; }

    // ---- The composed parts ----------------------------------------------------
    ElementRegistry& registry() const { return *registry_; }
    NamingForm* naming_form() const { return naming_form_; }
    PresetRow* preset_row() const { return preset_row_; }
    RenameFlow* rename_flow() const { return rename_flow_; }
    PreviewPanel* preview_panel() const { return preview_panel_; }
    UpdateBanner* update_banner() const { return update_banner_; }


public slots:
    void copy_diagnostics_to_clipboard();
    void show_diagnostics_log();
    void show_update_banner(const QString& version, const QString& url);
    void on_chip_clicked(const QString& element_id);
    void open_loudness_report();
    void open_sort_dialog();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Tab and Shift+Tab go through the controls in the order they are laid out on
    // screen (left panel top to bottom, then the preview), also for the field rows,
    // chips and presets made after the window; the form scrolls to the control.
    bool focusNextPrevChild(bool next) override;
    // A change in the naming form's layout may change the width it needs.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void _on_pt_status(const QString& text, const QString& colour);
    void _show_about();
    void _show_eula();

private:
    void _build_menu();
    // A menu entry with shortcuts that clicks `button`; the button's tooltip names the first.
    QAction* _add_button_action(QMenu* menu, const QString& text, QAbstractButton* button,
                                const QList<QKeySequence>& keys);
    void _build_header(QVBoxLayout* left_layout);
    void _build_feature_buttons(QVBoxLayout* left_layout);
    // The left panel as wide as the naming form needs (never narrower than
    // left_panel_width()): the form keeps its least width while it scrolls.
    void _fit_left_panel();
    // The window's minimum width: the left panel, and the preview panel once it is open.
    void _update_minimum_width();
    // The naming inputs and the window's place and height, kept for the next start.
    void _save_state() const;
    void _restore_geometry();

    void _build_host();

    std::shared_ptr<Prompter> prompter_;
    FeatureHost host_;
    // The feature buttons below the naming form.
    QPushButton* generate_btn_ = nullptr;
    QPushButton* loudness_btn_ = nullptr;
    QPushButton* sort_btn_ = nullptr;
    LoudnessReportHooks loudness_hooks_;
    std::function<FileManagerCommand(const QString& path)> file_manager_command_;
    ElementRegistry* registry_ = nullptr;
    ConnectionSupervisor* supervisor_ = nullptr;
    UpdateBanner* update_banner_ = nullptr;
    NamingForm* naming_form_ = nullptr;
    PresetRow* preset_row_ = nullptr;
    PreviewPanel* preview_panel_ = nullptr;
    RenameFlow* rename_flow_ = nullptr;

    QWidget* left_panel_ = nullptr;
    FittingScrollArea* form_area_ = nullptr;
    QFrame* divider_ = nullptr;
    QWidget* right_panel_ = nullptr;
    QLabel* product_logo_ = nullptr;
    QLabel* pt_status_label_ = nullptr;
    ClickableLogoLabel* maker_logo_ = nullptr;

    QAction* about_action_ = nullptr;
    QAction* eula_action_ = nullptr;
    QAction* copy_diag_action_ = nullptr;
    QAction* show_diag_action_ = nullptr;
    QAction* generate_action_ = nullptr;
    QAction* apply_action_ = nullptr;
    QAction* undo_action_ = nullptr;
    QAction* loudness_action_ = nullptr;
    QAction* sort_action_ = nullptr;
    QAction* quit_action_ = nullptr;
};

} // namespace mql
