#pragma once
// The application's only top-level window: header with the Pro Tools status,
// the application menu, and (to the left) the panel that hosts every feature.
#include "base/ordered_map.h"
#include "ui/prompter.h"
#include "naming/composer.h"
#include "ptsl/ptsl_client.h"
#include "timeline/clip_data.h"

#include <QDate>
#include <QMainWindow>
#include <QPixmap>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace mql {

class AutoWidthComboBox;
class ClickableLogoLabel;
class ConnectionSupervisor;
class NamingConventionBuilder;
class PreviewPanel;

inline constexpr const char* MAKER_WEB_SITE = "https://brackwater.com";

struct MainWindowOptions {
    // Where Pro Tools' scripting service listens; tests point this at a stand-in.
    std::string ptsl_address = PTSL_DEFAULT_ADDRESS;
    // Every message box goes through it; null means a QtPrompter on this window.
    std::shared_ptr<Prompter> prompter;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowOptions opts = {});
    ~MainWindow() override;

    // The current Pro Tools client (replaced whole by the supervision). Take a copy
    // and keep it for the duration of a call.
    std::shared_ptr<PTSLClient> client() const;
    ConnectionSupervisor* supervisor() const { return supervisor_; }
    Prompter& prompter() const { return *prompter_; }
    bool _pt_connected() const;

    // One supervision step (timer tick).
    void try_connect();
    // One immediate attempt when not connected; whether connected afterwards.
    bool _ensure_pt_connection();
    // Records a new connection state; features call it with false after a connection error.
    void _apply_pt_status(bool connected);
    // Writes to standard output, then to the diagnostics log.
    void _log(const QString& msg, const QString& level = QStringLiteral("info"));

    QLabel* pt_status_label() const { return pt_status_label_; }

    // false while the constructor runs; settings handlers do nothing until true.
    bool initialized = false;

    // ---- Naming inputs, highlighting and window height -------------------------
    // Style text of an input tied to `element_id`: its colour at `alpha` (0: #2d2d2d).
    QString _widget_style(const std::string& element_id, double alpha, QWidget* widget) const;
    void _add_element_row(QGridLayout* grid, int row, const std::string& element_id, const QString& label,
                          QWidget* input);
    void _register_widgets(const std::string& element_id, const std::vector<QWidget*>& widgets);
    void _unregister_widgets(const std::string& element_id);
    void _style_group(QGroupBox* group, const std::string& element_id, double alpha);
    void _apply_highlight(const std::optional<std::string>& element_id);
    const std::optional<std::string>& _highlighted() const { return _highlighted_element; }
    // Everything the composer reads, from the current state of the inputs and bars.
    NamingInputs naming_inputs() const;
    void _capture_base_height();
    void _update_scroll_height();
    void _fit_window_height();
    std::optional<int> base_window_height() const { return _base_window_h; }
    QDate selected_date() const { return _selected_date; }
    // Takes a date as the calendar does (button text, settings change).
    void _set_selected_date(const QDate& date);

    // ---- Preview, renaming and undo --------------------------------------------
    const ClipData& clip_data() const { return clip_data_; }
    PreviewPanel* preview_panel() const { return preview_panel_; }
    bool _check_duplicate_names();
    bool _check_duplicate_original_names();
    void set_apply_btn_state(bool enabled);

    // The widgets (public for the window's own tests and helpers).
    NamingConventionBuilder* naming_builder = nullptr;
    QFrame* update_banner = nullptr;
    QLabel* update_label = nullptr;
    QPushButton* update_download_btn = nullptr;
    QLineEdit* project_input = nullptr;
    QLineEdit* version_input = nullptr;
    AutoWidthComboBox* format_combo = nullptr;
    QCheckBox* today_check = nullptr;
    AutoWidthComboBox* date_format_combo = nullptr;
    QPushButton* date_btn = nullptr;
    AutoWidthComboBox* clip_type_combo = nullptr;
    QLabel* season_label = nullptr;
    QLineEdit* season_input = nullptr;
    QLabel* reel_order_label = nullptr;
    QLineEdit* reel_order_input = nullptr;
    AutoWidthComboBox* ov_dub_combo = nullptr;
    QLineEdit* language_input = nullptr;
    AutoWidthComboBox* fps_combo = nullptr;
    AutoWidthComboBox* sample_rate_combo = nullptr;
    AutoWidthComboBox* bit_depth_combo = nullptr;
    QGroupBox* project_group = nullptr;
    QGroupBox* date_group = nullptr;
    QGroupBox* clip_type_group = nullptr;
    QGroupBox* language_group = nullptr;
    QGroupBox* technical_group = nullptr;
    QWidget* fields_section = nullptr;
    QScrollArea* fields_scroll = nullptr;
    QWidget* fields_container = nullptr;
    QVBoxLayout* fields_layout = nullptr;
    QWidget* presets_row = nullptr;
    QPushButton* generate_btn = nullptr;
    QPushButton* loudness_btn = nullptr;
    QPushButton* sort_btn = nullptr;

public slots:
    void copy_diagnostics_to_clipboard();
    void show_diagnostics_log();
    void _show_about();
    void _show_eula();
    void _show_update_banner(const QString& version, const QString& url);
    void on_chip_clicked(const QString& element_id);
    void on_settings_changed();
    void generate_preview();
    void build_preview_widgets();
    void apply_renaming();
    void undo_renaming();
    void open_loudness_report();
    void open_sort_dialog();
    void _open_calendar();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void _on_pt_status(const QString& text, const QString& colour);
    void _on_pt_connection_changed(bool connected);

private:
    void _build_menu();
    void _build_header(QVBoxLayout* left_layout);
    void _build_naming_inputs(QVBoxLayout* left_layout);
    void _build_update_banner(QVBoxLayout* left_layout);
    void _build_preview_panel();
    void _on_naming_changed();
    void _update_input_states();
    void _update_sample_name();
    void _on_today_toggled(bool checked);
    void _on_date_format_changed();
    void _on_clip_type_changed();
    void _on_skip_toggled();
    void _widen_for_preview();
    int _field_count() const;

    struct ElementWidget {
        QWidget* widget;
        QString normal_style;
        QString highlight_style;
    };
    OrderedMap<std::string, std::vector<ElementWidget>> _element_widgets;
    std::optional<std::string> _highlighted_element;
    QDate _selected_date;
    std::optional<int> _base_window_h;
    ClipData clip_data_;
    // A generated preview that may still be applied (no settings change, no
    // connection loss and no Apply since it was generated).
    bool preview_applicable_ = false;
    PreviewPanel* preview_panel_ = nullptr;
    QString update_url_;

    std::shared_ptr<Prompter> prompter_;
    ConnectionSupervisor* supervisor_ = nullptr;

    QWidget* left_panel_ = nullptr;
    QVBoxLayout* left_layout_ = nullptr;
    QFrame* divider_ = nullptr;
    QWidget* right_panel_ = nullptr;
    QLabel* product_logo_ = nullptr;
    QLabel* pt_status_label_ = nullptr;
    ClickableLogoLabel* maker_logo_ = nullptr;

    QAction* about_action_ = nullptr;
    QAction* eula_action_ = nullptr;
    QAction* copy_diag_action_ = nullptr;
    QAction* show_diag_action_ = nullptr;
};

} // namespace mql
