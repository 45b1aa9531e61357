/*
 * Builds the main window and wires the features to each other. The constructor creates the
 * registry, the connection supervision and the shared host first, then the panels that use them,
 * and finally the menu, whose entries click the panels' buttons. Features reach Pro Tools, the
 * prompter and the log through host_, a set of callbacks around the supervisor. Widths flow from
 * the naming form outwards: a layout change refits the left panel, which then sets the window's
 * minimum. Naming inputs and window geometry are written on close and read back at the next start.
 */
#include "app/main_window.h"

#include "ui/look.h"

#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "base/diagnostics_log.h"
#include "naming/element_registry.h"
#include "naming/ui/naming_form.h"
#include "naming/ui/preset_row.h"
#include "naming/ui/preview_panel.h"
#include "naming/ui/rename_flow.h"
#include "ptsl/connection_supervisor.h"
#include "ptsl/pt_commands.h"
#include "sorting/move_journal.h"
#include "sorting/ui/sort_dialog.h"
#include "support/update_checker.h"
#include "support/ui/about_dialog.h"
#include "support/ui/eula_dialog.h"
#include "support/ui/update_banner.h"
#include "ui/blocking_call_guard.h"
#include "ui/clickable_logo_label.h"
#include "ui/failure_report.h"
#include "ui/fitting_scroll_area.h"
#include "ui/qt_prompter.h"
#include "ui/logo_pixmap.h"
#include "ui/wait_for_pro_tools.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace mql {

// The scroll-bar width comes from the current style, so the result is known only at run time. With
// a 16 pixel scroll bar it is 590 + 16 = 606.
int left_panel_width()
{
    return LEFT_PANEL_WIDTH + QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// Adds the same scroll-bar room to the window's minimum: with 16 pixels, 610 + 606 - 590 = 626.
int min_window_width() { return MIN_WINDOW_WIDTH + left_panel_width() - LEFT_PANEL_WIDTH; }

MainWindow::MainWindow(MainWindowOptions opts)
{
    if (opts.prompter) {
        prompter_ = std::move(opts.prompter);
    } else {
        prompter_ = std::make_shared<QtPrompter>(this);
    }
    loudness_hooks_ = std::move(opts.loudness_report);
    file_manager_command_ = std::move(opts.file_manager_command);
    // Filled in here so that show_diagnostics_log() can call it without a test.
    if (!file_manager_command_) file_manager_command_ = &file_manager_command;
    registry_ = new ElementRegistry(this);
    supervisor_ = new ConnectionSupervisor(opts.ptsl_address, this);
    // The supervision's calls block this thread too: input made meanwhile is dropped.
    supervisor_->set_call_wrapper([](const std::function<void()>& call) {
        BlockingCallGuard guard;
        call();
    });
    // Connected before start() below, so the first status is not missed. The slot writes to
    // pt_status_label_, which _build_header() must have made by then.
    connect(supervisor_, &ConnectionSupervisor::status_changed, this, &MainWindow::_on_pt_status);
    // Needs prompter_ and supervisor_, whose pointers the callbacks capture, and must come before
    // RenameFlow and the other users of host_.
    _build_host();

    setWindowTitle(QString::fromUtf8(PRODUCT_NAME));
    setMinimumWidth(min_window_width());
    // Qt holds this to the minimum width set above: with a 30 pixel scroll bar the minimum is 640,
    // and the window opens 640 wide instead of 630.
    resize(630, 880);

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    // Left panel, top to bottom: header, update banner, the naming form (project
    // info, the Date / Clip Type / Language / Technical groups, fields, presets,
    // naming-convention builder), then the feature buttons.
    left_panel_ = new QWidget(central);
    left_panel_->setObjectName(QStringLiteral("left_panel"));
    // Wider by a scroll bar: the form keeps its width while it scrolls on a short screen.
    left_panel_->setFixedWidth(left_panel_width());
    auto* left_layout = new QVBoxLayout(left_panel_);
    left_layout->setSpacing(8);
    left_layout->setContentsMargins(20, 20, 10, 20);
    _build_header(left_layout);
    update_banner_ = new UpdateBanner(left_panel_);
    update_banner_->set_prompter(prompter_.get());
    left_layout->addWidget(update_banner_);
    // The form scrolls inside the window when the screen is too short for all of it;
    // the header and the feature buttons stay in view.
    form_area_ = new FittingScrollArea(left_panel_);
    form_area_->setObjectName(QStringLiteral("form_area"));
    form_area_->setAccessibleName(QStringLiteral("Naming settings"));
    // Maximum lets the area shrink below its size hint but not grow past it. Spare height goes to
    // the stretch at the end of the panel, so the feature buttons stay directly under the form.
    form_area_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    form_area_->setMinimumHeight(FORM_AREA_MIN_HEIGHT);
    form_area_->viewport()->setAutoFillBackground(false);
    naming_form_ = new NamingForm(*registry_, this);
    naming_form_->set_prompter(prompter_.get());
    form_area_->setWidget(naming_form_);
    left_layout->addWidget(form_area_);
    preset_row_ = new PresetRow(*prompter_, *naming_form_);
    naming_form_->set_presets_row(preset_row_);
    // Must run before the generate button is connected below and before _build_menu(), which both
    // use the buttons made here.
    _build_feature_buttons(left_layout);
    left_layout->addStretch(1);

    divider_ = new QFrame(central);
    divider_->setObjectName(QStringLiteral("divider"));
    divider_->setFrameShape(QFrame::VLine);
    divider_->setStyleSheet(look_sheet("QFrame { color: @border; background: @border; }"));
    divider_->setFixedWidth(1);
    divider_->hide();

    // The preview and renaming panel; hidden until the first successful preview.
    right_panel_ = new QWidget(central);
    right_panel_->setObjectName(QStringLiteral("right_panel"));
    right_panel_->hide();
    auto* right_layout = new QVBoxLayout(right_panel_);
    right_layout->setContentsMargins(0, 0, 0, 0);
    preview_panel_ = new PreviewPanel(*registry_, right_panel_);
    right_layout->addWidget(preview_panel_);
    // The width is passed as a function because _fit_left_panel() can change the panel later; the
    // flow then gets the current value whenever it asks.
    rename_flow_ = new RenameFlow(
        {this, &host_, naming_form_, preview_panel_, [this] { return left_panel_->width() + divider_->width(); }},
        this);
    connect(generate_btn_, &QPushButton::clicked, rename_flow_, &RenameFlow::generate_preview);
    connect(rename_flow_, &RenameFlow::preview_opened, this, [this] {
        // Shown before the minimum is worked out, because _update_minimum_width() counts the right
        // panel only when it is not hidden.
        right_panel_->show();
        divider_->show();
        _update_minimum_width();
    });

    // Held to the left edge: a window wider than the panel (its minimum width, or
    // before the preview first opens) must not centre it.
    row->addWidget(left_panel_, 0, Qt::AlignLeft);
    row->addWidget(divider_);
    // The stretch of 1 gives this panel the extra width when the window is widened; the left panel
    // keeps its fixed width.
    row->addWidget(right_panel_, 1);
    setCentralWidget(central);
    _build_menu();

    // Starts the 4-second connection timer and makes the first attempt at once.
    supervisor_->start();
    naming_form_->finish_setup();
    if (const std::optional<RememberedInputs> kept = load_remembered_inputs(remembered_inputs_path()))
        naming_form_->restore_inputs(*kept);
    preset_row_->refresh_preset_combo();
    // The filter is installed only after this first fit; from then on eventFilter() repeats the
    // fit when the form's layout changes.
    _fit_left_panel();
    naming_form_->installEventFilter(this);
    // The window opens with the cursor in "Project Name:", the first input.
    naming_form_->setFocus(Qt::OtherFocusReason);
    // The update check, on its own thread; it stops with this window's close (at most 3000 ms).
    auto* update_check = new UpdateCheckRunner(this);
    connect(update_check, &UpdateCheckRunner::update_available, this, &MainWindow::show_update_banner);
    update_check->start();
    // A zero timer fires from the event loop, after the constructor has returned. The form's base
    // height is captured before the saved window height is applied.
    QTimer::singleShot(0, this, [this] {
        naming_form_->_capture_base_height();
        _restore_geometry();
    });
    // A move cut short last time (a crash, a kill, a power cut) is told once.
    QTimer::singleShot(0, this, [this] {
        // Waiting for the event loop also keeps a message box from holding up the constructor.
        if (const std::optional<InterruptedMove> move = recover_interrupted_move())
            prompter_->warning(QStringLiteral("Move Interrupted"), move->message);
    });
}

MainWindow::~MainWindow() = default;

// Lays out the two logos with the status label between them. An image that cannot be loaded leaves
// its logo pointer null and its place empty, while the label is always made because
// _on_pt_status() writes to it unconditionally.
void MainWindow::_build_header(QVBoxLayout* left_layout)
{
    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);

    // The logos are loaded for the screen's pixel density, so they stay sharp on high-resolution
    // displays.
    const double ratio = devicePixelRatioF();
    const QPixmap product = load_logo_pixmap(resource_path({QStringLiteral("bkw_marquell_header.png")}), ratio);
    if (!product.isNull()) {
        product_logo_ = new QLabel(left_panel_);
        product_logo_->setObjectName(QStringLiteral("product_logo"));
        product_logo_->setAccessibleName(QStringLiteral("Marquell logo"));
        product_logo_->setPixmap(product);
        header->addWidget(product_logo_, 0, Qt::AlignVCenter | Qt::AlignLeft);
    }
    // Equal stretches on both sides of the label share the free width between the logos.
    header->addStretch(1);

    pt_status_label_ = new QLabel(QString::fromUtf8(PT_STATUS_CONNECTING), left_panel_);
    pt_status_label_->setObjectName(QStringLiteral("pt_status_label"));
    pt_status_label_->setAccessibleDescription(QStringLiteral("Pro Tools connection"));
    pt_status_label_->setAlignment(Qt::AlignCenter);
    pt_status_label_->setStyleSheet(look_sheet(QStringLiteral("font-size: 10px; color: @%1;").arg(PT_COLOUR_WAIT)));
    header->addWidget(pt_status_label_, 0, Qt::AlignCenter);
    header->addStretch(1);

    const QPixmap maker = load_logo_pixmap(resource_path({QStringLiteral("bkwLogo.png")}), ratio);
    if (!maker.isNull()) {
        const QPixmap maker_hover = load_logo_pixmap(resource_path({QStringLiteral("bkwLogo_hover.png")}), ratio);
        maker_logo_ = new ClickableLogoLabel(maker, maker_hover, QUrl(QString::fromUtf8(MAKER_WEB_SITE)),
                                             left_panel_);
        maker_logo_->setObjectName(QStringLiteral("maker_logo"));
        maker_logo_->setAccessibleName(QStringLiteral("Brackwater logo: opens brackwater.com"));
        header->addWidget(maker_logo_, 0, Qt::AlignVCenter | Qt::AlignRight);
    }
    left_layout->addLayout(header);
}

namespace {

// "Text (Ctrl+L)": a button's tooltip names its shortcut as the platform writes it.
QString with_shortcut(const QString& text, const QKeySequence& keys)
{
    return QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText));
}

} // namespace

// The entry holds no logic of its own: it goes through the button's click, so whatever is
// connected to the button serves the menu and the shortcut as well.
QAction* MainWindow::_add_button_action(QMenu* menu, const QString& text, QAbstractButton* button,
                                        const QList<QKeySequence>& keys)
{
    auto* action = menu->addAction(text);
    action->setShortcuts(keys);
    // Without this Qt may, on macOS, move an entry to the application menu because of its wording.
    action->setMenuRole(QAction::NoRole);
    // The button decides: a disabled or hidden button's shortcut does nothing.
    connect(action, &QAction::triggered, button, [button] {
        // isVisibleTo() also looks at the parents up to the window. The apply and undo buttons sit
        // in right_panel_, so their entries do nothing until the first preview has opened it.
        if (button->isEnabled() && button->isVisibleTo(button->window())) button->click();
    });
    // The test also guards keys.first(), which needs a non-empty list. A button without a tooltip
    // gets its own text, for example "Loudness Report... (Ctrl+L)".
    if (!keys.isEmpty())
        button->setToolTip(with_shortcut(button->toolTip().isEmpty() ? button->text() : button->toolTip(), keys.first()));
    return action;
}

// Must run after the feature buttons and the preview panel exist, since their button pointers are
// passed on and connected here.
void MainWindow::_build_menu()
{
    // Alt+M opens the menu.
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&") + QString::fromUtf8(PRODUCT_NAME));
    menu->setObjectName(QStringLiteral("app_menu"));

    about_action_ = menu->addAction(QStringLiteral("About Marquell"));
    about_action_->setMenuRole(QAction::AboutRole);
    connect(about_action_, &QAction::triggered, this, &MainWindow::_show_about);

    // The doubled ampersand shows as a single one; alone it would mark a keyboard mnemonic.
    eula_action_ = menu->addAction(QStringLiteral("License Agreement && Privacy Policy…"));
    eula_action_->setMenuRole(QAction::ApplicationSpecificRole);
    connect(eula_action_, &QAction::triggered, this, &MainWindow::_show_eula);

    copy_diag_action_ = menu->addAction(QStringLiteral("Copy Diagnostics to Clipboard"));
    copy_diag_action_->setMenuRole(QAction::ApplicationSpecificRole);
    connect(copy_diag_action_, &QAction::triggered, this, &MainWindow::copy_diagnostics_to_clipboard);

    show_diag_action_ = menu->addAction(QStringLiteral("Show Diagnostics Log in %1").arg(file_manager_name()));
    show_diag_action_->setMenuRole(QAction::ApplicationSpecificRole);
    connect(show_diag_action_, &QAction::triggered, this, &MainWindow::show_diagnostics_log);

    menu->addSeparator();
    // Qt tells the main Return key from the Enter key of the number pad, so both are listed. The
    // tooltip names the first.
    generate_action_ = _add_button_action(menu, QStringLiteral("Generate Preview"), generate_btn_,
                                          {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // No shortcut: renaming in Pro Tools is not asked about, so no stray keys start it.
    apply_action_ = _add_button_action(menu, QStringLiteral("Apply Renaming"), preview_panel_->apply_button(), {});
    // Asks first, as the button does. In a text field Ctrl+Z undoes typing instead.
    undo_action_ = _add_button_action(menu, QStringLiteral("Undo Last Rename"), preview_panel_->undo_button(),
                                      {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    loudness_action_ = _add_button_action(menu, QStringLiteral("Loudness Report..."), loudness_btn_,
                                          {QKeySequence(Qt::CTRL | Qt::Key_L)});
    sort_action_ = _add_button_action(menu, QStringLiteral("Sort Files to Folders..."), sort_btn_,
                                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    menu->addSeparator();
    // Ctrl+Q everywhere (Cmd+Q on macOS, where the entry moves into the application menu).
    quit_action_ = menu->addAction(QStringLiteral("Quit Marquell"));
    quit_action_->setMenuRole(QAction::QuitRole);
    quit_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Quitting goes through close(), so closeEvent() saves the state just as it does for the
    // window's own close button.
    connect(quit_action_, &QAction::triggered, this, &MainWindow::close);
}

// The colour arrives as a palette name, not a value. It is put behind the "@" that look_sheet()
// works on, as _build_header() does for the first status.
void MainWindow::_on_pt_status(const QString& text, const QString& colour)
{
    pt_status_label_->setText(text);
    pt_status_label_->setStyleSheet(look_sheet(QStringLiteral("font-size: 10px; color: @%1;").arg(colour)));
}

void MainWindow::copy_diagnostics_to_clipboard()
{
    QApplication::clipboard()->setText(read_log_text());
    prompter_->information(QStringLiteral("Diagnostics"), QStringLiteral("Copied to clipboard."));
}

void MainWindow::show_diagnostics_log()
{
    const QString path = log_file_path();
    // The log file may not exist yet, in which case the file manager would have nothing to show.
    if (!QFileInfo::exists(path)) {
        prompter_->information(QStringLiteral("Diagnostics"), QStringLiteral("Nothing has been logged yet."));
        return;
    }
    // If the file manager does not start, the message gives the path in the platform's own
    // notation, so the user can still find the log by hand.
    if (!start_detached(file_manager_command_(path))) {
        log_outcome(QStringLiteral("Could not start the %1 to show the diagnostics log.").arg(file_manager_name()),
                    QStringLiteral("warning"));
        prompter_->warning(QStringLiteral("Diagnostics"),
                           QStringLiteral("The %1 could not be opened. The diagnostics log is here:\n%2")
                               .arg(file_manager_name(), QDir::toNativeSeparators(path)));
    }
}

void MainWindow::_show_about()
{
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::_show_eula()
{
    EulaDialog dialog(true); // read-only, no parent window
    dialog.exec();
}

namespace {

QString window_state_path() { return app_data_path(QStringLiteral("window_state.json")); }

} // namespace

// Puts the window back where it was closed, when that is still possible. A file that is absent,
// too large or unreadable leaves the window as it opened.
void MainWindow::_restore_geometry()
{
    QFile file(window_state_path());
    // The limit of 65536 bytes keeps a damaged or foreign file from being read into memory; the
    // four numbers need far less.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) return;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    const QRect saved(o.value(QStringLiteral("x")).toInt(), o.value(QStringLiteral("y")).toInt(),
                      o.value(QStringLiteral("width")).toInt(), o.value(QStringLiteral("height")).toInt());
    // Broken JSON gives an empty object and missing keys read as 0. A width or height of 0 makes
    // the rectangle invalid, so such files end here.
    if (!saved.isValid()) return;
    // Only where it lies whole on one of the screens there are now (a screen since
    // unplugged, or a smaller one, leaves the window where it opened).
    bool fits = false;
    for (const QScreen* screen : QGuiApplication::screens()) fits = fits || screen->availableGeometry().contains(saved);
    if (!fits) return;
    // The width follows the preview (closed at start); the height and place are the user's.
    move(saved.topLeft());
    // The saved width serves only the screen test above. The height is raised to the current
    // minimum if the saved one is smaller.
    resize(width(), std::max(saved.height(), minimumHeight()));
}

// Writes two files independently of each other: a failure of one is logged and does not stop the
// other, nor the closing of the window.
void MainWindow::_save_state() const
{
    if (!save_remembered_inputs(naming_form_->remembered_inputs(), remembered_inputs_path()))
        log_outcome(QStringLiteral("Could not keep the naming inputs for the next start."), QStringLiteral("warning"));
    // The position includes the window frame because move() expects it that way, while resize()
    // expects the size without the frame. Mixing them up would make the window drift or grow with
    // each start.
    const QRect g = frameGeometry();
    QJsonObject o;
    o.insert(QStringLiteral("x"), g.x());
    o.insert(QStringLiteral("y"), g.y());
    o.insert(QStringLiteral("width"), geometry().width());
    o.insert(QStringLiteral("height"), geometry().height());
    if (!write_file_atomically(window_state_path(), QJsonDocument(o).toJson(QJsonDocument::Compact)))
        log_outcome(QStringLiteral("Could not keep the window's place for the next start."), QStringLiteral("warning"));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    _save_state();
    // The update-check thread is asked to finish here and waited for (at most 3000 ms).
    event->accept();
    QMainWindow::closeEvent(event);
}

// Connects the loudness and sorting buttons only. The generate button is connected in the
// constructor, because rename_flow_ does not exist yet when this runs.
void MainWindow::_build_feature_buttons(QVBoxLayout* left_layout)
{
    generate_btn_ = new QPushButton(QStringLiteral("Generate Preview"), left_panel_);
    generate_btn_->setObjectName(QStringLiteral("generate_preview"));
    loudness_btn_ = new QPushButton(QStringLiteral("Loudness Report..."), left_panel_);
    loudness_btn_->setStyleSheet(look_sheet("background: @go_ground; color: @go_text; font-size: 12px; padding: 6px; border-radius: 6px; "
        "border: 1px solid @go_border;"));
    sort_btn_ = new QPushButton(QStringLiteral("Sort Files to Folders..."), left_panel_);
    sort_btn_->setStyleSheet(look_sheet("background: @sort_ground; color: @sort_text; font-size: 12px; padding: 6px; border-radius: 6px; "
        "border: 1px solid @sort_border;"));
    for (QPushButton* b : {generate_btn_, loudness_btn_, sort_btn_}) {
        // The accessible name is copied from the label, so the two agree.
        b->setAccessibleName(b->text());
        left_layout->addWidget(b);
    }
    connect(loudness_btn_, &QPushButton::clicked, this, &MainWindow::open_loudness_report);
    connect(sort_btn_, &QPushButton::clicked, this, &MainWindow::open_sort_dialog);
}

// ---- Keyboard order ------------------------------------------------------------

namespace {

// Declared ahead because the widget and layout versions call each other.
void collect_in_layout_order(QLayout* layout, QList<QWidget*>& out);

void collect_in_layout_order(QWidget* w, QList<QWidget*>& out)
{
    // Leaves out the whole subtree: controls inside a closed panel cannot take the focus.
    if (w->isHidden()) return;
    if (w->focusPolicy() & Qt::TabFocus) out.append(w);
    // The walk continues with the content widget, which belongs to the scroll area and is not
    // found through a layout of the area itself.
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
        if (area->widget()) collect_in_layout_order(area->widget(), out);
        return;
    }
    if (w->layout()) collect_in_layout_order(w->layout(), out);
}

void collect_in_layout_order(QLayout* layout, QList<QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // Spacers and stretches are neither widget nor layout and are passed over.
        if (QWidget* w = item->widget())
            collect_in_layout_order(w, out);
        else if (QLayout* sub = item->layout())
            collect_in_layout_order(sub, out);
    }
}

} // namespace

// Collects the order afresh on each key press, so no tab order has to be maintained when rows or
// chips come and go.
bool MainWindow::focusNextPrevChild(bool next)
{
    QList<QWidget*> order;
    if (QWidget* central = centralWidget()) collect_in_layout_order(central, order);
    QWidget* current = QApplication::focusWidget();
    // Without a focused widget this is -1, and the search then starts at the first control going
    // forward or at the last going back.
    const qsizetype at = order.indexOf(current);
    // A focused widget outside the collected order has no known neighbours here, so Qt's own order
    // decides.
    if (order.isEmpty() || (current && at < 0)) return QMainWindow::focusNextPrevChild(next);
    const qsizetype n = order.size();
    // Going up to n rather than n - 1 ends on the starting control itself. If it is the only
    // usable one, it keeps the focus.
    for (qsizetype step = 1; step <= n; ++step) {
        // Wraps around at both ends; adding n keeps the sum from going negative. With n = 5,
        // forward from 4 gives (4 + 1 + 5) % 5 = 0, and back from 0 gives (0 - 1 + 5) % 5 = 4.
        const qsizetype i = ((at < 0 ? (next ? -1 : 0) : at) + (next ? step : -step) % n + n) % n;
        QWidget* w = order[i];
        if (!w->isEnabled() || !w->isVisibleTo(this)) continue;
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // Goes through all parents, so that nested scroll areas each bring the control into view,
        // with a margin of 8 pixels.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 8, 8);
        return true;
    }
    return QMainWindow::focusNextPrevChild(next);
}

// ---- Forwards ------------------------------------------------------------------

std::shared_ptr<PTSLClient> MainWindow::client() const { return supervisor_->client(); }
void MainWindow::show_update_banner(const QString& version, const QString& url)
{
    update_banner_->_show_update_banner(version, url);
}

void MainWindow::on_chip_clicked(const QString& element_id) { naming_form_->on_chip_clicked(element_id); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed and still passed on, so the form carries out its layout as usual.
    if (watched == naming_form_ && event->type() == QEvent::LayoutRequest) _fit_left_panel();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::_fit_left_panel()
{
    const QMargins margins = left_panel_->layout()->contentsMargins();
    // Takes the larger of the layout's least width and an explicitly set minimum, since either can
    // be the one that binds.
    const int form = naming_form_->minimumSizeHint().expandedTo(naming_form_->minimumSize()).width();
    // Room for the scroll bar is included even while it is hidden, so its appearance does not
    // squeeze the form. With a form of 600, no frame, margins of 20 and 10 and a 16 pixel bar,
    // this is 646.
    const int needed = form + 2 * form_area_->frameWidth() + margins.left() + margins.right()
                       + QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int width = std::max(left_panel_width(), needed);
    // Setting a width causes new layout requests, which come back here through eventFilter(). An
    // unchanged width ends that round.
    if (left_panel_->minimumWidth() == width && left_panel_->maximumWidth() == width) return;
    left_panel_->setFixedWidth(width);
    _update_minimum_width();
}

void MainWindow::_update_minimum_width()
{
    // Never narrower than the open panels: below that they would overlap. The
    // preview list scrolls sideways when its names are wider than the panel.
    int width = min_window_width() + left_panel_->minimumWidth() - left_panel_width();
    if (!right_panel_->isHidden())
        width = std::max(width, left_panel_->width() + divider_->width() + right_panel_->minimumSizeHint().width());
    setMinimumWidth(width);
}

// The mql:: is needed: inside the class the plain name would find this method, not the free
// function.
void MainWindow::open_loudness_report() { mql::open_loudness_report(this, host_, loudness_hooks_); }

void MainWindow::open_sort_dialog()
{
    // Definitions and inputs are fetched at the moment of opening, so the dialog works with what
    // the form holds now.
    mql::open_sort_dialog(this, *prompter_, host_, registry_->defs(), naming_form_->naming_inputs());
}

// Fills the host with callbacks that ask the supervisor at each call. Features therefore get the
// current client even after a reconnection has replaced it.
void MainWindow::_build_host()
{
    ConnectionSupervisor* supervisor = supervisor_;
    host_.client = [supervisor] { return supervisor->client(); };
    host_.ensure_connection = [supervisor] { return supervisor->ensure_connected(); };
    host_.apply_pt_status = [supervisor](bool connected) { supervisor->apply_status(connected); };
    host_.watch_connection = [supervisor](QObject* context, std::function<void(bool)> on_change) {
        // The context object bounds the connection: when it is destroyed, Qt drops the callback
        // with it.
        connect(supervisor, &ConnectionSupervisor::connection_changed, context, std::move(on_change));
    };
    host_.prompter = prompter_.get();
    host_.log = [](const QString& message, const QString& level) { log_outcome(message, level); };
    Prompter* prompter = prompter_.get();
    host_.wait = [supervisor, prompter](const QString& what, const std::function<void(StopToken)>& sequence) {
        // The sequence tells the connection's state itself; the supervision's own
        // calls wait until it is over.
        supervisor->set_paused(true);
        wait_for_pro_tools(*prompter, what, sequence);
        supervisor->set_paused(false);
    };
    host_.parking = this;
    host_.session_name = [supervisor]() -> QString {
        // The local shared pointer keeps this client alive during the call, even if the
        // supervision replaces it meanwhile.
        const std::shared_ptr<PTSLClient> client = supervisor->client();
        if (!client) return {};
        try {
            return QString::fromStdString(pt::session_name(*client));
        } catch (const std::exception&) {
            return {};  // nothing is remembered for a session without a name
        }
    };
}

} // namespace mql
