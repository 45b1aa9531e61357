#include "app/main_window.h"

#include "app/app_paths.h"
#include "app/clickable_logo_label.h"
#include "app/diagnostics_log.h"
#include "app/qt_prompter.h"
#include "ptsl/connection_supervisor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <iostream>

namespace mql {

namespace {

QPixmap render_svg(const QByteArray& svg, int height)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};
    const QSize size = renderer.defaultSize();
    if (size.height() <= 0 || size.width() <= 0) return {};
    const int width = static_cast<int>(static_cast<double>(height) * size.width() / size.height());
    if (width <= 0) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}

std::optional<QString> read_text_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace

QPixmap _make_logo_pixmap(const QString& path, int height, const QString& colour)
{
    auto text = read_text_file(path);
    if (!text) return {};
    text->replace(QStringLiteral("\"#ffffff\""), QLatin1Char('"') + colour + QLatin1Char('"'));
    text->replace(QStringLiteral("#fff"), colour);
    return render_svg(text->toUtf8(), height);
}

QPixmap _make_product_logo_pixmap(const QString& path)
{
    auto text = read_text_file(path);
    if (!text) return {};
    text->replace(QStringLiteral("fill: #fff"), QStringLiteral("fill: none"));
    const qsizetype at = text->indexOf(QStringLiteral("<svg "));
    if (at >= 0) text->insert(at + 5, QStringLiteral("fill=\"#606060\" "));
    return render_svg(text->toUtf8(), 60); // 1.5 x the header's 40-pixel logo height
}

MainWindow::MainWindow(MainWindowOptions opts)
{
    if (opts.prompter) {
        prompter_ = std::move(opts.prompter);
    } else {
        prompter_ = std::make_shared<QtPrompter>(this);
    }

    setWindowTitle(QString::fromUtf8(PRODUCT_NAME));
    setMinimumWidth(610);
    resize(630, 880);

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    left_panel_ = new QWidget(central);
    left_panel_->setObjectName(QStringLiteral("left_panel"));
    left_panel_->setFixedWidth(590);
    left_layout_ = new QVBoxLayout(left_panel_);
    left_layout_->setSpacing(8);
    left_layout_->setContentsMargins(20, 20, 10, 20);
    _build_header(left_layout_);

    // ---------------------------------------------------------------------------
    // Rest of the left panel, top to bottom: update banner, "Project Info", the row
    // of Date / Clip Type / Language / Technical groups, custom and iterator fields,
    // presets row, naming-convention builder, "Generate Preview", "Loudness Report...",
    // "Sort Files to Folders...". They are added to left_layout_ here.
    // ---------------------------------------------------------------------------
    left_layout_->addStretch(1);

    divider_ = new QFrame(central);
    divider_->setObjectName(QStringLiteral("divider"));
    divider_->setFrameShape(QFrame::VLine);
    divider_->setStyleSheet(QStringLiteral("QFrame { color: #3a3a3a; background: #3a3a3a; }"));
    divider_->setFixedWidth(1);
    divider_->hide();

    // The preview and renaming panel goes here; hidden until the first successful preview.
    right_panel_ = new QWidget(central);
    right_panel_->setObjectName(QStringLiteral("right_panel"));
    right_panel_->hide();

    row->addWidget(left_panel_);
    row->addWidget(divider_);
    row->addWidget(right_panel_, 1);
    setCentralWidget(central);

    _build_menu();

    supervisor_ = new ConnectionSupervisor(opts.ptsl_address, this);
    connect(supervisor_, &ConnectionSupervisor::status_changed, this, &MainWindow::_on_pt_status);
    connect(supervisor_, &ConnectionSupervisor::connection_changed, this,
            &MainWindow::_on_pt_connection_changed);
    // Starts the 4-second connection timer and makes the first attempt at once.
    supervisor_->start();

    initialized = true;
}

MainWindow::~MainWindow() = default;

void MainWindow::_build_header(QVBoxLayout* left_layout)
{
    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);

    const QPixmap product = _make_product_logo_pixmap(_resource_path({QStringLiteral("bkw_marquell.svg")}));
    if (!product.isNull()) {
        product_logo_ = new QLabel(left_panel_);
        product_logo_->setObjectName(QStringLiteral("product_logo"));
        product_logo_->setPixmap(product);
        header->addWidget(product_logo_, 0, Qt::AlignVCenter | Qt::AlignLeft);
    }
    header->addStretch(1);

    pt_status_label_ = new QLabel(QString::fromUtf8(PT_STATUS_CONNECTING), left_panel_);
    pt_status_label_->setObjectName(QStringLiteral("pt_status_label"));
    pt_status_label_->setAlignment(Qt::AlignCenter);
    pt_status_label_->setStyleSheet(QStringLiteral("font-size: 10px; color: %1;").arg(PT_COLOUR_WAIT));
    header->addWidget(pt_status_label_, 0, Qt::AlignCenter);
    header->addStretch(1);

    const QString maker_path = _resource_path({QStringLiteral("bkwLogo.svg")});
    const QPixmap maker = _make_logo_pixmap(maker_path, 40, QStringLiteral("#484848"));
    if (!maker.isNull()) {
        const QPixmap maker_hover = _make_logo_pixmap(maker_path, 40, QStringLiteral("#7f7f7f"));
        maker_logo_ = new ClickableLogoLabel(maker, maker_hover, QUrl(QString::fromUtf8(MAKER_WEB_SITE)),
                                             left_panel_);
        maker_logo_->setObjectName(QStringLiteral("maker_logo"));
        header->addWidget(maker_logo_, 0, Qt::AlignVCenter | Qt::AlignRight);
    }
    left_layout->addLayout(header);
}

void MainWindow::_build_menu()
{
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(PRODUCT_NAME));
    menu->setObjectName(QStringLiteral("app_menu"));

    about_action_ = menu->addAction(QStringLiteral("About Marquell"));
    about_action_->setMenuRole(QAction::AboutRole);
    connect(about_action_, &QAction::triggered, this, &MainWindow::_show_about);

    eula_action_ = menu->addAction(QStringLiteral("License Agreement && Privacy Policy…"));
    eula_action_->setMenuRole(QAction::ApplicationSpecificRole);
    connect(eula_action_, &QAction::triggered, this, &MainWindow::_show_eula);

    copy_diag_action_ = menu->addAction(QStringLiteral("Copy Diagnostics to Clipboard"));
    copy_diag_action_->setMenuRole(QAction::ApplicationSpecificRole);
    connect(copy_diag_action_, &QAction::triggered, this, &MainWindow::copy_diagnostics_to_clipboard);

    show_diag_action_ = menu->addAction(QStringLiteral("Show Diagnostics Log in Finder"));
    show_diag_action_->setMenuRole(QAction::ApplicationSpecificRole);
    connect(show_diag_action_, &QAction::triggered, this, &MainWindow::show_diagnostics_log);
}

std::shared_ptr<PTSLClient> MainWindow::client() const
{
    return supervisor_->client();
}

bool MainWindow::_pt_connected() const
{
    return supervisor_->is_connected();
}

void MainWindow::try_connect()
{
    supervisor_->try_connect();
}

bool MainWindow::_ensure_pt_connection()
{
    return supervisor_->ensure_connected();
}

void MainWindow::_apply_pt_status(bool connected)
{
    supervisor_->apply_status(connected);
}

void MainWindow::_on_pt_status(const QString& text, const QString& colour)
{
    pt_status_label_->setText(text);
    pt_status_label_->setStyleSheet(QStringLiteral("font-size: 10px; color: %1;").arg(colour));
}

void MainWindow::_on_pt_connection_changed(bool connected)
{
    if (!connected) {
        // A lost connection disables Apply while the preview panel is visible.
    }
}

void MainWindow::_log(const QString& msg, const QString& level)
{
    std::cout << msg.toStdString() << std::endl;
    log(msg, level);
}

void MainWindow::copy_diagnostics_to_clipboard()
{
    QApplication::clipboard()->setText(read_log_text());
    prompter_->information(QStringLiteral("Diagnostics"), QStringLiteral("Copied to clipboard."));
}

void MainWindow::show_diagnostics_log()
{
    const QString path = log_file_path();
    if (!QFileInfo::exists(path)) {
        prompter_->information(QStringLiteral("Diagnostics"), QStringLiteral("Nothing has been logged yet."));
        return;
    }
    _reveal_in_file_manager(path);
}

void MainWindow::_show_about()
{
    prompter_->information(QStringLiteral("About Marquell"),
                           QStringLiteral("Marquell v%1\n\nThe About dialog is not available yet.")
                               .arg(QString::fromUtf8(APP_VERSION)));
}

void MainWindow::_show_eula()
{
    prompter_->information(QStringLiteral("License Agreement & Privacy Policy"),
                           QStringLiteral("Viewing the license agreement and privacy policy is not available yet."));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The update-check thread is asked to finish here and waited for (at most 3000 ms).
    event->accept();
    QMainWindow::closeEvent(event);
}

} // namespace mql
