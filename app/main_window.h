#pragma once
// The application's only top-level window: header with the Pro Tools status,
// the application menu, and (to the left) the panel that hosts every feature.
#include "app/prompter.h"
#include "ptsl/ptsl_client.h"

#include <QMainWindow>
#include <QPixmap>
#include <QString>

#include <memory>
#include <string>

class QAction;
class QFrame;
class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace mql {

class ClickableLogoLabel;
class ConnectionSupervisor;

inline constexpr const char* MAKER_WEB_SITE = "https://brackwater.com";

struct MainWindowOptions {
    // Where Pro Tools' scripting service listens; tests point this at a stand-in.
    std::string ptsl_address = PTSL_DEFAULT_ADDRESS;
    // Every message box goes through it; null means a QtPrompter on this window.
    std::shared_ptr<Prompter> prompter;
};

// Renders an SVG file `height` pixels high (width in proportion, truncated) onto a
// transparent image, with its white ("#ffffff", then "#fff") replaced by `colour`.
// Null pixmap when the file is missing or not a drawing.
QPixmap _make_logo_pixmap(const QString& path, int height, const QString& colour);
// The product logo: text "fill: #fff" becomes "fill: none", the drawing's own fill
// #606060, rendered 60 pixels high. Null pixmap when missing.
QPixmap _make_product_logo_pixmap(const QString& path);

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

public slots:
    void copy_diagnostics_to_clipboard();
    void show_diagnostics_log();
    void _show_about();
    void _show_eula();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void _on_pt_status(const QString& text, const QString& colour);
    void _on_pt_connection_changed(bool connected);

private:
    void _build_menu();
    void _build_header(QVBoxLayout* left_layout);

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
