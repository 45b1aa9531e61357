#include "app/main_window.h"
#include "ui/svg_pixmap.h"

#include "base/app_paths.h"
#include "ui/clickable_logo_label.h"
#include "base/diagnostics_log.h"
#include "ui/qt_prompter.h"
#include "ui/auto_width_combo_box.h"
#include "ui/date_picker_dialog.h"
#include "naming/element_defs.h"
#include "naming/ui/naming_convention_builder.h"
#include "naming/ui/preview_panel.h"
#include "naming/registry_access.h"
#include "naming/rename_ops.h"
#include "ptsl/connection_supervisor.h"
#include "sorting/ui/sort_dialog.h"
#include "timeline/edl_parser.h"
#include "timeline/session_export.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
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

#include <cstdlib>
#include <iostream>

namespace mql {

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

    // The rest of the left panel, top to bottom: update banner, "Project Info", the
    // row of Date / Clip Type / Language / Technical groups, custom and iterator
    // fields, presets row, naming-convention builder, "Generate Preview",
    // "Loudness Report...", "Sort Files to Folders...".
    element_registry() = default_element_defs();
    _selected_date = QDate::currentDate();
    _build_update_banner(left_layout_);
    _build_naming_inputs(left_layout_);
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
    _build_preview_panel();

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
    _update_input_states();
    _update_sample_name();
    // Presets (filled here) and the update check (started here) arrive with their own features.
    QTimer::singleShot(0, this, &MainWindow::_capture_base_height);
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
    // A lost connection disables Apply while the preview panel is visible.
    if (!connected && !right_panel_->isHidden()) {
        preview_applicable_ = false;
        set_apply_btn_state(false);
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

// ---- Naming inputs -------------------------------------------------------------

namespace {

const char* const GROUP_TITLE_STYLE = "QGroupBox::title { color: #A88DB1; padding: 0 4px; }";

QLineEdit* make_line_edit(const char* placeholder, const QString& tooltip, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(QString::fromUtf8(placeholder));
    edit->setToolTip(tooltip);
    return edit;
}

AutoWidthComboBox* make_combo(const std::vector<std::string>& items, int current, const QString& tooltip,
                              QWidget* parent)
{
    auto* combo = new AutoWidthComboBox(parent);
    for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
    combo->setCurrentIndex(current);
    combo->setToolTip(tooltip);
    return combo;
}

QString rgba_text(const std::string& element_id, double alpha) { return chip_rgba(element_id, alpha); }

} // namespace

QString MainWindow::_widget_style(const std::string& element_id, double alpha, QWidget* widget) const
{
    const QString bg = alpha > 0 ? rgba_text(element_id, alpha) : QStringLiteral("#2d2d2d");
    if (qobject_cast<QLabel*>(widget))
        return QStringLiteral("background: %1; border-radius: 3px; padding: 2px 4px; color: #d4d4d4;").arg(bg);
    // Disabled inputs keep the application's disabled look.
    if (qobject_cast<QComboBox*>(widget))
        return QStringLiteral("QComboBox { background: %1; border: 1px solid #696969; border-radius: 4px; "
                              "padding: 4px 8px; color: #d4d4d4; } "
                              "QComboBox:disabled { background: #252525; color: #555; border-color: #333; }")
            .arg(bg);
    if (qobject_cast<QLineEdit*>(widget))
        return QStringLiteral("QLineEdit { background: %1; border: 1px solid #696969; border-radius: 4px; "
                              "padding: 4px; color: #d4d4d4; } "
                              "QLineEdit:disabled { background: #252525; color: #555; border-color: #333; }")
            .arg(bg);
    return QStringLiteral("color: #d4d4d4;");
}

void MainWindow::_register_widgets(const std::string& element_id, const std::vector<QWidget*>& widgets)
{
    std::vector<ElementWidget>& list = _element_widgets[element_id];
    for (QWidget* w : widgets) {
        const QString normal = _widget_style(element_id, 0, w);
        const QString lit = _widget_style(element_id, 0.8, w);
        w->setStyleSheet(_highlighted_element == element_id ? lit : normal);
        list.push_back(ElementWidget{w, normal, lit});
    }
}

void MainWindow::_unregister_widgets(const std::string& element_id) { _element_widgets.erase(element_id); }

void MainWindow::_add_element_row(QGridLayout* grid, int row, const std::string& element_id, const QString& label,
                                  QWidget* input)
{
    auto* text = new QLabel(label, input->parentWidget());
    grid->addWidget(text, row, 0);
    grid->addWidget(input, row, 1);
    _register_widgets(element_id, {text, input});
}

void MainWindow::_style_group(QGroupBox* group, const std::string& element_id, double alpha)
{
    group->setStyleSheet(QStringLiteral("QGroupBox { background: %1; border: 1px solid #3a3a3a; border-radius: 6px; "
                                        "margin-top: 6px; padding-top: 10px; } ")
                             .arg(rgba_text(element_id, alpha))
                         + QString::fromLatin1(GROUP_TITLE_STYLE));
}

void MainWindow::_build_update_banner(QVBoxLayout* left_layout)
{
    update_banner = new QFrame(left_panel_);
    update_banner->setObjectName(QStringLiteral("update_banner"));
    update_banner->setStyleSheet(
        QStringLiteral("QFrame { background: #1a3a1a; border: 1px solid #2a6a2a; border-radius: 4px; }"));
    auto* row = new QHBoxLayout(update_banner);
    row->setContentsMargins(8, 4, 8, 4);
    update_label = new QLabel(update_banner);
    update_label->setStyleSheet(QStringLiteral("color: #88cc88; font-size: 11px; border: none; background: transparent;"));
    update_download_btn = new QPushButton(QStringLiteral("Download"), update_banner);
    update_download_btn->setStyleSheet(QStringLiteral(
        "QPushButton { background: #2a6a2a; color: white; border: none; border-radius: 3px; padding: 3px 10px; "
        "font-size: 11px; } QPushButton:hover { background: #3a8a3a; }"));
    auto* dismiss = new QPushButton(QStringLiteral("✕"), update_banner);
    dismiss->setObjectName(QStringLiteral("update_dismiss"));
    dismiss->setFixedSize(22, 22);
    dismiss->setStyleSheet(QStringLiteral(
        "QPushButton { color: #aaffaa; background: transparent; border: 1px solid #3a8a3a; border-radius: 3px; "
        "font-size: 13px; padding: 0px; } QPushButton:hover { color: white; background: #2a6a2a; }"));
    row->addWidget(update_label, 1);
    row->addWidget(update_download_btn);
    row->addWidget(dismiss);
    connect(update_download_btn, &QPushButton::clicked, this, [this] {
        if (!update_url_.isEmpty()) QDesktopServices::openUrl(QUrl(update_url_));
    });
    connect(dismiss, &QPushButton::clicked, update_banner, &QWidget::hide);
    update_banner->hide();
    left_layout->addWidget(update_banner);
}

void MainWindow::_show_update_banner(const QString& version, const QString& url)
{
    const QString text = QStringLiteral("Update available: v%1").arg(version);
    _log(text, QStringLiteral("info"));
    update_label->setText(text);
    update_url_ = url;
    update_banner->show();
}

void MainWindow::_build_naming_inputs(QVBoxLayout* left_layout)
{
    QWidget* parent = left_panel_;

    // Project Info
    project_group = new QGroupBox(QStringLiteral("Project Info"), parent);
    project_group->setStyleSheet(
        QStringLiteral("QGroupBox { border: 1px solid #3a3a3a; border-radius: 6px; margin-top: 6px; "
                       "padding-top: 10px; } ")
        + QString::fromLatin1(GROUP_TITLE_STYLE));
    auto* project_grid = new QGridLayout(project_group);
    project_input = make_line_edit(PROJECT_PLACEHOLDER,
                                   QStringLiteral("The project or film title — used as the first segment in clip names"),
                                   project_group);
    version_input = make_line_edit(VERSION_PLACEHOLDER,
                                   QStringLiteral("Export/deliverable version label (e.g. V1, V2_RC1)"), project_group);
    format_combo = make_combo(FORMAT_ITEMS, FORMAT_DEFAULT_INDEX,
                              QStringLiteral("Delivery format / platform (e.g. Theatrical, NF=Netflix, "
                                             "HE=Home Entertainment)"),
                              project_group);
    _add_element_row(project_grid, 0, "project", QStringLiteral("Project Name:"), project_input);
    _add_element_row(project_grid, 1, "version", QStringLiteral("Export Version:"), version_input);
    _add_element_row(project_grid, 2, "format", QStringLiteral("Format:"), format_combo);
    left_layout->addWidget(project_group);

    // Date | Clip Type | Language | Technical
    auto* groups = new QHBoxLayout();
    groups->setSpacing(4);

    date_group = new QGroupBox(QStringLiteral("Date"), parent);
    auto* date_col = new QVBoxLayout(date_group);
    date_col->setSpacing(4);
    today_check = new QCheckBox(QStringLiteral("Today"), date_group);
    today_check->setChecked(USE_TODAY_DEFAULT);
    today_check->setToolTip(QStringLiteral("When checked, today's date is used automatically"));
    date_format_combo = make_combo(DATE_FORMAT_ITEMS, DATE_FORMAT_DEFAULT_INDEX, QStringLiteral("Date format"),
                                   date_group);
    date_format_combo->setFixedHeight(28);
    date_btn = new QPushButton(QDate::currentDate().toString(QStringLiteral("yyMMdd")), date_group);
    date_btn->setFixedHeight(28);
    date_btn->setEnabled(false);
    date_btn->setToolTip(QStringLiteral("Click to pick a custom date (enabled when 'Today' is unchecked)"));
    date_col->addWidget(today_check);
    date_col->addWidget(date_format_combo);
    date_col->addWidget(date_btn);
    _register_widgets("date", {today_check, date_format_combo, date_btn});

    clip_type_group = new QGroupBox(QStringLiteral("Clip Type"), parent);
    auto* clip_col = new QVBoxLayout(clip_type_group);
    clip_col->setSpacing(4);
    clip_type_combo = make_combo(CLIP_TYPE_ITEMS, CLIP_TYPE_DEFAULT_INDEX,
                                 QStringLiteral("LP=Long Play (feature), Reels=multi-reel, S_Ep=Series episode"),
                                 clip_type_group);
    clip_col->addWidget(clip_type_combo);
    auto* season_row = new QHBoxLayout();
    season_label = new QLabel(QStringLiteral("Season:"), clip_type_group);
    season_input = make_line_edit(SEASON_PLACEHOLDER, QStringLiteral("Season number (used when clip type is S_Ep)"),
                                  clip_type_group);
    season_row->addWidget(season_label);
    season_row->addWidget(season_input, 1);
    clip_col->addLayout(season_row);
    auto* order_row = new QHBoxLayout();
    reel_order_label = new QLabel(QStringLiteral("Order:"), clip_type_group);
    reel_order_input = make_line_edit(REEL_ORDER_PLACEHOLDER,
                                      QStringLiteral("Custom reel/episode numbering.\nRange: 4-6 → numbers 4, 5, 6\n"
                                                     "List: 2,3,5 → numbers 2, 3, 5\nEmpty: numbers from 1 upward"),
                                      clip_type_group);
    order_row->addWidget(reel_order_label);
    order_row->addWidget(reel_order_input, 1);
    clip_col->addLayout(order_row);
    clip_col->addStretch(1);
    for (QWidget* w : {static_cast<QWidget*>(season_label), static_cast<QWidget*>(season_input),
                       static_cast<QWidget*>(reel_order_label), static_cast<QWidget*>(reel_order_input)})
        w->hide();
    _register_widgets("clip_type", {clip_type_combo});

    language_group = new QGroupBox(QStringLiteral("Language"), parent);
    auto* lang_col = new QVBoxLayout(language_group);
    lang_col->setSpacing(4);
    ov_dub_combo = make_combo(OV_DUB_ITEMS, OV_DUB_DEFAULT_INDEX,
                              QStringLiteral("OV=Original Version, DUB=Dubbed version"), language_group);
    language_input = make_line_edit(LANGUAGE_PLACEHOLDER,
                                    QStringLiteral("Language code(s) for this deliverable (e.g. EN, DE, FR)"),
                                    language_group);
    lang_col->addWidget(ov_dub_combo);
    lang_col->addWidget(language_input);
    lang_col->addStretch(1);
    _register_widgets("ov_dub", {ov_dub_combo});
    _register_widgets("language", {language_input});

    technical_group = new QGroupBox(QStringLiteral("Technical"), parent);
    technical_group->setStyleSheet(project_group->styleSheet());
    auto* tech_grid = new QGridLayout(technical_group);
    tech_grid->setSpacing(3);
    tech_grid->setContentsMargins(4, 4, 4, 4);
    fps_combo = make_combo(FPS_ITEMS, FPS_DEFAULT_INDEX, QStringLiteral("Frame rate of the project/deliverable"),
                           technical_group);
    sample_rate_combo = make_combo(SAMPLE_RATE_ITEMS, SAMPLE_RATE_DEFAULT_INDEX,
                                   QStringLiteral("Sample rate in kHz (e.g. 48 = 48kHz)"), technical_group);
    bit_depth_combo = make_combo(BIT_DEPTH_ITEMS, BIT_DEPTH_DEFAULT_INDEX,
                                 QStringLiteral("Bit depth of the audio files"), technical_group);
    _add_element_row(tech_grid, 0, "fps", QStringLiteral("FPS:"), fps_combo);
    _add_element_row(tech_grid, 1, "sample_rate", QStringLiteral("SR:"), sample_rate_combo);
    _add_element_row(tech_grid, 2, "bit_depth", QStringLiteral("Bit:"), bit_depth_combo);

    _style_group(date_group, "date", 0);
    _style_group(clip_type_group, "clip_type", 0);
    _style_group(language_group, "language", 0);
    for (QGroupBox* g : {date_group, clip_type_group, language_group, technical_group}) groups->addWidget(g, 1);
    left_layout->addLayout(groups);

    // Custom and iterator fields: their rows stack in a scroll area that is hidden
    // while there are none (the "+  Custom field" / "+  Iterator" buttons arrive
    // with the fields themselves).
    fields_section = new QWidget(parent);
    auto* fields_col = new QVBoxLayout(fields_section);
    fields_col->setContentsMargins(0, 0, 0, 0);
    fields_col->setSpacing(4);
    fields_scroll = new QScrollArea(fields_section);
    fields_scroll->setWidgetResizable(true);
    fields_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fields_scroll->setFrameShape(QFrame::NoFrame);
    fields_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    fields_container = new QWidget;
    fields_container->setStyleSheet(QStringLiteral("background: transparent;"));
    fields_layout = new QVBoxLayout(fields_container);
    fields_layout->setSpacing(4);
    fields_layout->setContentsMargins(0, 0, 0, 0);
    fields_layout->addStretch(1);
    fields_scroll->setWidget(fields_container);
    fields_scroll->setMaximumHeight(0);
    fields_scroll->hide();
    fields_col->addWidget(fields_scroll);
    left_layout->addWidget(fields_section);

    // Presets row: filled by the presets feature.
    presets_row = new QWidget(parent);
    presets_row->setObjectName(QStringLiteral("presets_row"));
    presets_row->hide();
    left_layout->addWidget(presets_row);

    naming_builder = new NamingConventionBuilder(parent);
    left_layout->addWidget(naming_builder);

    generate_btn = new QPushButton(QStringLiteral("Generate Preview"), parent);
    generate_btn->setObjectName(QStringLiteral("generate_preview"));
    left_layout->addWidget(generate_btn);

    loudness_btn = new QPushButton(QStringLiteral("Loudness Report..."), parent);
    loudness_btn->setStyleSheet(QStringLiteral(
        "background: #1a2a1a; color: #66aa66; font-size: 12px; padding: 6px; border-radius: 6px; "
        "border: 1px solid #2a5a2a;"));
    left_layout->addWidget(loudness_btn);
    sort_btn = new QPushButton(QStringLiteral("Sort Files to Folders..."), parent);
    sort_btn->setStyleSheet(QStringLiteral(
        "background: #1a1a2a; color: #6688cc; font-size: 12px; padding: 6px; border-radius: 6px; "
        "border: 1px solid #2a3a6a;"));
    left_layout->addWidget(sort_btn);

    // Signals.
    for (QLineEdit* e : {project_input, version_input, reel_order_input, language_input})
        connect(e, &QLineEdit::textChanged, this, &MainWindow::on_settings_changed);
    for (AutoWidthComboBox* c : {format_combo, ov_dub_combo, fps_combo, sample_rate_combo, bit_depth_combo})
        connect(c, &QComboBox::currentIndexChanged, this, &MainWindow::on_settings_changed);
    connect(clip_type_combo, &QComboBox::currentIndexChanged, this, &MainWindow::_on_clip_type_changed);
    connect(today_check, &QCheckBox::toggled, this, &MainWindow::_on_today_toggled);
    connect(date_format_combo, &QComboBox::currentIndexChanged, this, &MainWindow::_on_date_format_changed);
    connect(date_btn, &QPushButton::clicked, this, &MainWindow::_open_calendar);
    connect(naming_builder, &NamingConventionBuilder::changed, this, &MainWindow::_on_naming_changed);
    connect(naming_builder, &NamingConventionBuilder::chip_clicked, this, &MainWindow::on_chip_clicked);
    connect(generate_btn, &QPushButton::clicked, this, &MainWindow::generate_preview);
    connect(loudness_btn, &QPushButton::clicked, this, &MainWindow::open_loudness_report);
    connect(sort_btn, &QPushButton::clicked, this, &MainWindow::open_sort_dialog);
}

NamingInputs MainWindow::naming_inputs() const
{
    NamingInputs in;
    in.active_elements = naming_builder->get_active_elements();
    in.project = project_input->text().toStdString();
    in.version = version_input->text().toStdString();
    in.format = format_combo->currentText().toStdString();
    in.use_today = today_check->isChecked();
    in.date_format = date_format_combo->currentText().toStdString();
    in.selected_date = _selected_date;
    in.clip_type = clip_type_combo->currentText().toStdString();
    in.season = season_input->text().toStdString();
    in.reel_order = reel_order_input->text().toStdString();
    in.ov_dub = ov_dub_combo->currentText().toStdString();
    in.language = language_input->text().toStdString();
    in.fps = fps_combo->currentText().toStdString();
    in.sample_rate = sample_rate_combo->currentText().toStdString();
    in.bit_depth = bit_depth_combo->currentText().toStdString();
    return in;
}

void MainWindow::_update_sample_name()
{
    naming_builder->update_preview(QString::fromStdString(sample_clip_name(naming_inputs())));
}

void MainWindow::_update_input_states()
{
    auto active = [this](const char* id) { return naming_builder->is_active(id); };
    today_check->setEnabled(active("date"));
    date_btn->setEnabled(active("date") && !today_check->isChecked());
    project_input->setEnabled(active("project"));
    version_input->setEnabled(active("version"));
    format_combo->setEnabled(active("format"));
    clip_type_combo->setEnabled(active("clip_type"));
    season_input->setEnabled(active("clip_type"));
    ov_dub_combo->setEnabled(active("ov_dub"));
    language_input->setEnabled(active("language"));
    fps_combo->setEnabled(active("fps"));
    bit_depth_combo->setEnabled(active("bit_depth"));
    sample_rate_combo->setEnabled(active("sample_rate"));
}

void MainWindow::_on_naming_changed()
{
    if (!initialized) return;
    // Rebuilt chips start plain: keep the highlighted element lit on them.
    naming_builder->set_highlighted_chip(_highlighted_element);
    _update_input_states();
    on_settings_changed();
}

void MainWindow::_on_today_toggled(bool checked)
{
    if (checked) {
        date_btn->setText(QDate::currentDate().toString(_date_qt_format(date_format_combo->currentText().toStdString())));
    }
    date_btn->setEnabled(naming_builder->is_active("date") && !checked);
    on_settings_changed();
}

void MainWindow::_on_date_format_changed()
{
    const QDate date = today_check->isChecked() ? QDate::currentDate() : _selected_date;
    date_btn->setText(date.toString(_date_qt_format(date_format_combo->currentText().toStdString())));
    if (initialized) _update_sample_name();
}

void MainWindow::_on_clip_type_changed()
{
    const QString type = clip_type_combo->currentText();
    const bool season = type == QLatin1String("S_Ep");
    const bool order = season || type == QLatin1String("Reels");
    season_label->setVisible(season);
    season_input->setVisible(season);
    reel_order_label->setVisible(order);
    reel_order_input->setVisible(order);
    on_settings_changed();
}

void MainWindow::_open_calendar()
{
    DatePickerDialog dialog(_selected_date, this);
    if (dialog.exec() == QDialog::Accepted && dialog.chosen_date().isValid()) _set_selected_date(dialog.chosen_date());
}

void MainWindow::_set_selected_date(const QDate& date)
{
    _selected_date = date;
    date_btn->setText(date.toString(_date_qt_format(date_format_combo->currentText().toStdString())));
    on_settings_changed();
}

void MainWindow::on_settings_changed()
{
    if (!initialized) return;
    if (!right_panel_->isHidden()) {
        preview_panel_->stale_warning->show();
        preview_applicable_ = false;
        set_apply_btn_state(false);
    }
    _update_sample_name();
}

// ---- Highlighting --------------------------------------------------------------

void MainWindow::on_chip_clicked(const QString& element_id)
{
    const std::string id = element_id.toStdString();
    if (_highlighted_element == id)
        _apply_highlight(std::nullopt);
    else
        _apply_highlight(id);
}

void MainWindow::_apply_highlight(const std::optional<std::string>& element_id)
{
    _highlighted_element = element_id;
    naming_builder->set_highlighted_chip(element_id);
    for (const auto& [id, widgets] : _element_widgets) {
        const bool lit = element_id && *element_id == id;
        for (const ElementWidget& ew : widgets) ew.widget->setStyleSheet(lit ? ew.highlight_style : ew.normal_style);
    }
    const auto is = [&](const char* id) { return element_id && *element_id == id; };
    _style_group(date_group, "date", is("date") ? 0.8 : 0);
    _style_group(clip_type_group, "clip_type", is("clip_type") ? 0.8 : 0);
    _style_group(language_group, "language", is("language") || is("ov_dub") ? 0.8 : 0);
    preview_panel_->set_highlighted_element(element_id);
}

// ---- Window height -------------------------------------------------------------

int MainWindow::_field_count() const { return fields_layout ? fields_layout->count() - 1 : 0; }

void MainWindow::_capture_base_height()
{
    if (_base_window_h) return;
    adjustSize();
    int available = 0;
    if (QScreen* screen = QGuiApplication::primaryScreen()) available = screen->availableGeometry().height();
    _base_window_h = std::max(height(), std::min(750, available - 60));
    resize(width(), *_base_window_h);
}

void MainWindow::_update_scroll_height()
{
    const bool any = _field_count() > 0;
    fields_scroll->setVisible(any);
    fields_scroll->setMaximumHeight(any ? QWIDGETSIZE_MAX : 0);
    QTimer::singleShot(0, this, &MainWindow::_fit_window_height);
}

void MainWindow::_fit_window_height()
{
    int available = 0;
    if (QScreen* screen = QGuiApplication::primaryScreen()) available = screen->availableGeometry().height();
    const int limit = available - 60;
    int target = 0;
    if (_field_count() == 0) {
        target = _base_window_h ? *_base_window_h : height();
        fields_scroll->setMaximumHeight(0);
    } else {
        const int scroll_h = std::min(fields_container->sizeHint().height(), limit / 2);
        fields_scroll->setMaximumHeight(scroll_h);
        target = std::min((_base_window_h ? *_base_window_h : height()) + scroll_h, limit);
    }
    resize(width(), target);
}

// ---- Preview, renaming and undo ------------------------------------------------

void MainWindow::_build_preview_panel()
{
    auto* layout = new QVBoxLayout(right_panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    preview_panel_ = new PreviewPanel(right_panel_);
    layout->addWidget(preview_panel_);
    connect(preview_panel_->apply_btn, &QPushButton::clicked, this, &MainWindow::apply_renaming);
    connect(preview_panel_->undo_btn, &QPushButton::clicked, this, &MainWindow::undo_renaming);
    connect(preview_panel_, &PreviewPanel::skip_toggled, this, &MainWindow::_on_skip_toggled);
}

void MainWindow::set_apply_btn_state(bool enabled) { preview_panel_->set_apply_btn_state(enabled); }
bool MainWindow::_check_duplicate_names() { return preview_panel_->_check_duplicate_names(); }
bool MainWindow::_check_duplicate_original_names() { return preview_panel_->_check_duplicate_original_names(); }

void MainWindow::build_preview_widgets()
{
    preview_panel_->build_rows(clip_data_, naming_inputs(), _highlighted_element);
}

void MainWindow::generate_preview()
{
    try {
        const std::string path = session_info_path();
        _ensure_pt_connection();
        const std::shared_ptr<PTSLClient> c = client();
        export_track_edl(*c, path);
        clip_data_ = parse_edl(path);
        build_preview_widgets();

        right_panel_->show();
        divider_->show();
        preview_panel_->stale_warning->hide();
        preview_panel_->dup_warning->hide();
        preview_panel_->orig_dup_warning->hide();
        preview_panel_->scroll->show();

        const bool dup_new = _check_duplicate_names();
        const bool dup_old = _check_duplicate_original_names();
        preview_applicable_ = true;
        if (!dup_new && !dup_old) set_apply_btn_state(true);

        QApplication::processEvents();
        _widen_for_preview();
    } catch (const std::exception& e) {
        const std::string err = e.what();
        if (qgetenv("MQL_DEBUG_EDL") == "1") std::cout << "[MQL_DEBUG_EDL] preview failed: " << err << std::endl;
        if (is_connection_error(err)) {
            _apply_pt_status(false);
            _log(QStringLiteral("Preview generation failed: Pro Tools not connected."), QStringLiteral("warning"));
            prompter_->critical(QStringLiteral("Pro Tools Not Connected"), not_connected_text());
        } else {
            _log(QStringLiteral("Preview generation failed: %1").arg(QString::fromStdString(err)),
                 QStringLiteral("error"));
            prompter_->critical(QStringLiteral("Error"), QString::fromStdString(err));
        }
    }
}

void MainWindow::_widen_for_preview()
{
    const int min_w = preview_panel_->required_width(fontMetrics());
    preview_panel_->setMinimumWidth(min_w);
    int available = 100000;
    if (QScreen* screen = QGuiApplication::primaryScreen()) available = screen->availableGeometry().width();
    resize(std::min(591 + min_w, available - 40), height());
}

void MainWindow::_on_skip_toggled()
{
    // Both checks run again so that skipping the clashing clips lets the user go on.
    const bool dup_new = _check_duplicate_names();
    const bool dup_old = _check_duplicate_original_names();
    if (!dup_new && !dup_old && preview_applicable_) set_apply_btn_state(true);
}

void MainWindow::apply_renaming()
{
    RenameRunResult result;
    try {
        _ensure_pt_connection();
        const std::shared_ptr<PTSLClient> c = client();
        result = apply_renames(*c, preview_panel_->rename_rows());
    } catch (const std::exception& e) {
        result.error = e.what();
    }

    // The renames made are recorded even when the run stopped on a failure. A run
    // that failed before renaming anything leaves the previous undo state alone.
    std::optional<std::string> write_error;
    if (!result.error || result.renamed > 0) write_error = write_undo_state(undo_state_path(), result.undo);
    if (result.renamed > 0) {
        // Clips were renamed: these rows no longer match Pro Tools.
        preview_applicable_ = false;
        set_apply_btn_state(false);
        if (!write_error) preview_panel_->set_undo_btn_state(true);
    }

    if (result.error) {
        const std::string& err = *result.error;
        switch (classify_apply_failure(err)) {
        case RenameFailure::Connection:
            _apply_pt_status(false);
            _log(QStringLiteral("Rename apply failed: Pro Tools not connected."), QStringLiteral("warning"));
            prompter_->critical(QStringLiteral("Pro Tools Not Connected"), not_connected_text());
            break;
        case RenameFailure::Duplicate:
            _log(QStringLiteral("Rename apply failed: duplicate clip name rejected by Pro Tools."),
                 QStringLiteral("warning"));
            prompter_->critical(QStringLiteral("Duplicate Clip Name"), duplicate_rejected_text());
            break;
        case RenameFailure::Other:
            _log(QStringLiteral("Rename apply failed: %1").arg(QString::fromStdString(err)), QStringLiteral("error"));
            prompter_->critical(QStringLiteral("Error"), QString::fromStdString(err));
            break;
        }
    }
    if (write_error) {
        _log(QStringLiteral("Rename apply failed: %1").arg(QString::fromStdString(*write_error)),
             QStringLiteral("error"));
        prompter_->critical(QStringLiteral("Error"), QString::fromStdString(*write_error));
    }
    if (result.error || write_error) return;

    _log(QStringLiteral("Renamed %1 clip(s).").arg(result.renamed), QStringLiteral("info"));
    if (!result.refused.empty()) {
        _log(QStringLiteral("Pro Tools refused to rename %1 clip(s) entirely (clip name and file both untouched): %2")
                 .arg(result.refused.size())
                 .arg(join_names(result.refused)),
             QStringLiteral("error"));
    }
    prompter_->information(QStringLiteral("Done!"), apply_done_text(result));
    preview_applicable_ = false;
    set_apply_btn_state(false);
    preview_panel_->set_undo_btn_state(true);
}

void MainWindow::undo_renaming()
{
    const std::optional<UndoState> state = read_undo_state(undo_state_path());
    if (!state) {
        prompter_->warning(QStringLiteral("Undo"), QStringLiteral("No undo state found."));
        return;
    }
    if (prompter_->question(QStringLiteral("Undo Rename"),
                            QStringLiteral("Restore all clips to their names before the last Apply?"),
                            Prompter::YesButton | Prompter::CancelButton, Prompter::Answer::Cancel)
        != Prompter::Answer::Yes)
        return;

    RenameRunResult result;
    try {
        _ensure_pt_connection();
        const std::shared_ptr<PTSLClient> c = client();
        result = undo_renames(*c, *state);
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    if (result.error) {
        const std::string& err = *result.error;
        if (is_undo_connection_error(err)) {
            _apply_pt_status(false);
            _log(QStringLiteral("Undo failed: Pro Tools not connected."), QStringLiteral("warning"));
            prompter_->critical(QStringLiteral("Pro Tools Not Connected"), not_connected_text());
        } else {
            _log(QStringLiteral("Undo failed: %1").arg(QString::fromStdString(err)), QStringLiteral("error"));
            prompter_->critical(QStringLiteral("Undo Error"), QString::fromStdString(err));
        }
        return;
    }
    _log(QStringLiteral("Undo restored %1 clip(s).").arg(result.renamed), QStringLiteral("info"));
    if (!result.refused.empty()) {
        _log(QStringLiteral("Undo could not restore %1 clip(s): %2")
                 .arg(result.refused.size())
                 .arg(join_names(result.refused)),
             QStringLiteral("error"));
    }
    prompter_->information(QStringLiteral("Undo Complete"), undo_done_text(result));
    preview_panel_->set_undo_btn_state(false);
}

void MainWindow::open_loudness_report()
{
    prompter_->information(QStringLiteral("Loudness Report"),
                           QStringLiteral("The loudness report is not available yet."));
}

void MainWindow::open_sort_dialog()
{
    SortDialogHost host{[this] { return client(); }, [this] { return _ensure_pt_connection(); },
                        [this](bool connected) { _apply_pt_status(connected); },
                        [this](const QString& msg, const QString& level) { _log(msg, level); }, this, {}};
    mql::open_sort_dialog(this, *prompter_, std::move(host), element_registry(), naming_inputs());
}

} // namespace mql
