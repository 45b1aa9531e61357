#include "sorting/ui/sort_dialog.h"

#include "base/diagnostics_log.h"
#include "sorting/ui/folder_tree.h"
#include "timeline/session_export.h"
#include "ui/flow_layout.h"
#include "ui/naming_chip.h"
#include "ui/prompter.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QThread>
#include <QVBoxLayout>

#include <exception>

namespace mql {

namespace {

const QString SECTION_STYLE = QStringLiteral("color: #888; font-size: 10px; font-weight: bold;");
const QString HINT_STYLE = QStringLiteral("color: #999; font-size: 10px;");
const QString BOX_STYLE = QStringLiteral("QScrollArea { border: 1px solid #3a3a3a; border-radius: 4px; }");
const QString DISPLAY_STYLE = QStringLiteral(
    "color: %1; font-size: 10px; background: #252525; border: 1px solid #3a3a3a; border-radius: 4px;"
    " padding: 4px 6px;");
const QString ACTION_STYLE = QStringLiteral(
    "QPushButton { background: %1; color: white; font-size: 13px; padding: 8px 18px; border-radius: 6px; }"
    "QPushButton:disabled { color: #999; }");
const QString ARROW_STYLE = QStringLiteral(
    "QPushButton { color: #888; background: #2d2d2d; border: 1px solid #444; border-radius: 3px; font-size: 11px;"
    " padding: 0px; }");
const QString REMOVE_STYLE = QStringLiteral(
    "QPushButton { color: #cc6666; background: #2d2d2d; border: 1px solid #553333; border-radius: 3px;"
    " font-size: 13px; padding: 0px; }");
const QString CLEAR_STYLE = QStringLiteral(
    "QPushButton { color: #cc6666; background: #2d2d2d; border: 1px solid #553333; padding: 0px;"
    " font-size: 14px; }"
    "QPushButton:disabled { color: #7a4d4d; border: 1px solid #4a3535; }");

QLabel* section_label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(SECTION_STYLE);
    l->setAccessibleName(text);
    return l;
}

QLabel* hint_label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(HINT_STYLE);
    l->setWordWrap(true);
    l->setAccessibleName(text);
    return l;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

QString error_text(const std::exception& e) { return QString::fromStdString(e.what()); }

} // namespace

// ---- The dialog ------------------------------------------------------------------

SortToFoldersDialog::SortToFoldersDialog(SortDialogHost host, Prompter& prompter, ElementDefs element_defs,
                                         NamingInputs naming_inputs, QWidget* parent)
    : QDialog(parent), host_(std::move(host)), prompter_(prompter), element_defs_(std::move(element_defs)),
      naming_inputs_(std::move(naming_inputs))
{
    register_scan_types();
    setWindowTitle(QStringLiteral("Sort Files to Folders"));
    setAccessibleName(QStringLiteral("Sort Files to Folders"));
    resize(960, 900);
    setModal(true);
    _build_ui();
    _on_mode_changed();
    _start_session_scan();
}

SortToFoldersDialog::~SortToFoldersDialog()
{
    // Never destroy a running scan thread: park whatever still runs.
    QObject* owner = host_.parking ? host_.parking : parent();
    for (QThread* t : findChildren<QThread*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!t->isRunning()) continue;
        if (t == transfer_thread_) {
            t->wait();
            continue;
        }
        t->quit();
        if (owner) OrphanThreads::on(owner)->park(t);
        else t->wait();
    }
}

void SortToFoldersDialog::_build_ui()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(8);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(_build_left_panel());
    splitter->addWidget(_build_right_panel());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    outer->addWidget(splitter, 1);

    auto* bottom = new QHBoxLayout;
    status_label = new QLabel(this);
    // Labels whose text changes are read by their text; what they are for is their description.
    status_label->setAccessibleDescription(QStringLiteral("Outcome of the scan and of the transfer"));
    _set_status(QString(), QStringLiteral("#888"));
    bottom->addWidget(status_label, 1);

    copy_radio = new QRadioButton(QStringLiteral("Copy"), this);
    copy_radio->setToolTip(QStringLiteral("Copy files to the destination. The Pro Tools session is not touched."));
    copy_radio->setAccessibleName(QStringLiteral("Copy"));
    move_radio = new QRadioButton(QStringLiteral("Move"), this);
    move_radio->setToolTip(
        QStringLiteral("Move files. Pro Tools saves, closes, and reopens the session; you relink the media once."));
    move_radio->setAccessibleName(QStringLiteral("Move"));
    mode_group_ = new QButtonGroup(this);
    mode_group_->setExclusive(true);
    mode_group_->addButton(copy_radio);
    mode_group_->addButton(move_radio);
    connect(mode_group_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton*) { _on_mode_changed(); });
    bottom->addWidget(copy_radio);
    bottom->addWidget(move_radio);

    rescan_btn = new QPushButton(QStringLiteral("Rescan"), this);
    rescan_btn->setToolTip(
        QStringLiteral("Re-read the Pro Tools session (e.g. after changing which tracks are selected)."));
    rescan_btn->setAccessibleName(QStringLiteral("Rescan"));
    connect(rescan_btn, &QPushButton::clicked, this, &SortToFoldersDialog::_rescan);
    bottom->addWidget(rescan_btn);

    cancel_btn = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_btn->setAccessibleName(QStringLiteral("Cancel"));
    connect(cancel_btn, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(cancel_btn);

    move_btn = new QPushButton(QStringLiteral("Choose Copy or Move"), this);
    move_btn->setAccessibleName(QStringLiteral("Choose Copy or Move"));
    move_btn->setStyleSheet(ACTION_STYLE.arg(QStringLiteral("#004488")));
    move_btn->setEnabled(false);
    move_btn->setAutoDefault(false);
    connect(move_btn, &QPushButton::clicked, this, &SortToFoldersDialog::_do_transfer);
    bottom->addWidget(move_btn);
    outer->addLayout(bottom);
}

QWidget* SortToFoldersDialog::_build_left_panel()
{
    auto* left = new QWidget(this);
    left->setMinimumWidth(260);
    left->setMaximumWidth(320);
    auto* col = new QVBoxLayout(left);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);

    col->addWidget(section_label(QStringLiteral("Folder Levels"), left));
    levels_scroll = new QScrollArea(left);
    levels_scroll->setWidgetResizable(true);
    levels_scroll->setMinimumHeight(320);
    levels_scroll->setStyleSheet(BOX_STYLE);
    levels_scroll->setAccessibleName(QStringLiteral("Folder Levels"));
    levels_container = new QWidget(levels_scroll);
    levels_layout_ = new QVBoxLayout(levels_container);
    levels_layout_->setContentsMargins(6, 6, 6, 6);
    levels_layout_->setSpacing(4);
    levels_layout_->addStretch(1);
    levels_scroll->setWidget(levels_container);
    col->addWidget(levels_scroll);

    col->addWidget(hint_label(
        QStringLiteral("Click an element below to add as a folder level.\nChanging levels resets manual edits."), left));

    col->addWidget(section_label(QStringLiteral("Available Elements"), left));
    palette_scroll = new QScrollArea(left);
    palette_scroll->setWidgetResizable(true);
    palette_scroll->setMaximumHeight(140);
    palette_scroll->setStyleSheet(BOX_STYLE);
    palette_scroll->setAccessibleName(QStringLiteral("Available Elements"));
    palette_container = new QWidget(palette_scroll);
    palette_layout_ = new FlowLayout(palette_container, 6, 4, 4);
    palette_scroll->setWidget(palette_container);
    col->addWidget(palette_scroll);
    _populate_palette();

    col->addSpacing(6);
    col->addWidget(section_label(QStringLiteral("Destination Root"), left));
    auto* dest_row = new QHBoxLayout;
    dest_label = new QLabel(QStringLiteral("(not set)"), left);
    dest_label->setStyleSheet(DISPLAY_STYLE.arg(QStringLiteral("#888")));
    dest_label->setWordWrap(true);
    dest_label->setAccessibleDescription(QStringLiteral("Destination root"));
    dest_row->addWidget(dest_label, 1);
    dest_browse_btn = new QPushButton(QStringLiteral("Browse…"), left);
    dest_browse_btn->setAccessibleName(QStringLiteral("Browse for the destination root"));
    connect(dest_browse_btn, &QPushButton::clicked, this, &SortToFoldersDialog::_pick_dest);
    dest_row->addWidget(dest_browse_btn);
    col->addLayout(dest_row);

    auto* line = new QFrame(left);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #3a3a3a; background: #3a3a3a;"));
    line->setFixedHeight(1);
    col->addWidget(line);

    col->addWidget(section_label(QStringLiteral("Folder Template"), left));
    col->addWidget(hint_label(QStringLiteral("Load an existing folder to use its subfolder structure as\nthe target "
                                             "layout. Drag clips into the folders on the right."),
                              left));
    auto* tpl_row = new QHBoxLayout;
    template_label = new QLabel(QStringLiteral("(none)"), left);
    template_label->setStyleSheet(DISPLAY_STYLE.arg(QStringLiteral("#888")));
    template_label->setWordWrap(true);
    template_label->setAccessibleDescription(QStringLiteral("Folder template"));
    tpl_row->addWidget(template_label, 1);
    template_browse_btn = new QPushButton(QStringLiteral("Browse…"), left);
    template_browse_btn->setAccessibleName(QStringLiteral("Browse for a folder template"));
    connect(template_browse_btn, &QPushButton::clicked, this, &SortToFoldersDialog::_load_template);
    tpl_row->addWidget(template_browse_btn);
    template_clear_btn = new QPushButton(QStringLiteral("×"), left);
    template_clear_btn->setFixedSize(24, 24);
    template_clear_btn->setFlat(true);
    template_clear_btn->setEnabled(false);
    template_clear_btn->setToolTip(QStringLiteral("Clear template — return to chip mode"));
    template_clear_btn->setAccessibleName(QStringLiteral("Clear template"));
    template_clear_btn->setStyleSheet(CLEAR_STYLE);
    connect(template_clear_btn, &QPushButton::clicked, this, &SortToFoldersDialog::_clear_template);
    tpl_row->addWidget(template_clear_btn);
    col->addLayout(tpl_row);
    col->addStretch(1);
    return left;
}

QWidget* SortToFoldersDialog::_build_right_panel()
{
    auto* split = new QSplitter(Qt::Vertical, this);

    auto* top = new QWidget(split);
    auto* top_col = new QVBoxLayout(top);
    top_col->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->addWidget(section_label(QStringLiteral("Destination"), top));
    header->addStretch(1);
    header->addWidget(hint_label(QStringLiteral("drag clips in  ·  right-click folder for options"), top));
    top_col->addLayout(header);
    tree = new FolderTree(prompter_, top);
    connect(tree, &FolderTree::changed, this, &SortToFoldersDialog::_on_tree_changed);
    top_col->addWidget(tree, 1);

    auto* bottom = new QWidget(split);
    auto* bottom_col = new QVBoxLayout(bottom);
    bottom_col->setContentsMargins(0, 0, 0, 0);
    bottom_col->addWidget(section_label(QStringLiteral("Unsorted Clips"), bottom));
    panel = new UnassignedPanel(bottom);
    connect(panel, &UnassignedPanel::changed, this, &SortToFoldersDialog::_on_tree_changed);
    bottom_col->addWidget(panel, 1);

    split->addWidget(top);
    split->addWidget(bottom);
    split->setSizes({500, 200});
    return split;
}

// ---- Palette and levels -------------------------------------------------------------

void SortToFoldersDialog::_populate_palette()
{
    while (QLayoutItem* item = palette_layout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (const auto& [id, def] : element_defs_) {
        if (std::find(levels_.begin(), levels_.end(), id) != levels_.end()) continue;
        auto* chip = new NamingChip(id, q(def.label), q(def.color), palette_container);
        chip->setAccessibleName(q(def.label));
        connect(chip, &NamingChip::clicked, this, &SortToFoldersDialog::_add_level);
        palette_layout_->addWidget(chip);
    }
}

void SortToFoldersDialog::_rebuild_level_rows()
{
    // Everything above the final stretch is a row.
    while (levels_layout_->count() > 1) {
        QLayoutItem* item = levels_layout_->takeAt(0);
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    QFont mono(QStringLiteral("Menlo"));
    mono.setFamilies({QStringLiteral("Menlo"), QStringLiteral("Courier New")});
    mono.setStyleHint(QFont::Monospace);
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        const std::string& id = levels_[i];
        const QString label = q(element_label(element_defs_, id));
        const QString qid = q(id);
        auto* row = new QWidget(levels_container);
        row->setAccessibleName(QStringLiteral("Level %1: %2").arg(i + 1).arg(label));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);

        auto* depth = new QLabel(i == 0 ? QStringLiteral("├─") : QString(static_cast<int>(2 * i), QLatin1Char(' ')) +
                                                                      QStringLiteral("└─"),
                                 row);
        depth->setFixedWidth(24);
        depth->setFont(mono);
        depth->setStyleSheet(QStringLiteral("font-size: 10px; color: #888;"));
        depth->setAccessibleName(QStringLiteral("Depth %1").arg(i + 1));
        h->addWidget(depth);

        auto* chip = new NamingChip(id, label, q(element_color(element_defs_, id)), row);
        chip->setCursor(Qt::ArrowCursor);
        chip->setAccessibleName(label);
        h->addWidget(chip);
        h->addStretch(1);

        auto make = [&](const QString& text, const QString& style, const QString& name) {
            auto* b = new QPushButton(text, row);
            b->setFixedSize(22, 22);
            b->setStyleSheet(style);
            b->setAccessibleName(name);
            b->setAutoDefault(false);
            h->addWidget(b);
            return b;
        };
        QPushButton* up = make(QStringLiteral("↑"), ARROW_STYLE, QStringLiteral("Move %1 up").arg(label));
        QPushButton* down = make(QStringLiteral("↓"), ARROW_STYLE, QStringLiteral("Move %1 down").arg(label));
        QPushButton* remove = make(QStringLiteral("×"), REMOVE_STYLE, QStringLiteral("Remove %1").arg(label));
        connect(up, &QPushButton::clicked, this, [this, qid] { _move_level(qid, -1); });
        connect(down, &QPushButton::clicked, this, [this, qid] { _move_level(qid, +1); });
        connect(remove, &QPushButton::clicked, this, [this, qid] { _remove_level(qid); });
        levels_layout_->insertWidget(levels_layout_->count() - 1, row);
    }
}

void SortToFoldersDialog::_add_level(const QString& element_id)
{
    const std::string id = element_id.toStdString();
    if (std::find(levels_.begin(), levels_.end(), id) != levels_.end()) return;
    levels_.push_back(id);
    _rebuild_level_rows();
    _populate_palette();
    _refresh_preview();
}

void SortToFoldersDialog::_remove_level(const QString& element_id)
{
    std::erase(levels_, element_id.toStdString());
    _rebuild_level_rows();
    _populate_palette();
    _refresh_preview();
}

void SortToFoldersDialog::_move_level(const QString& element_id, int direction)
{
    auto it = std::find(levels_.begin(), levels_.end(), element_id.toStdString());
    if (it != levels_.end()) {
        const auto i = static_cast<std::ptrdiff_t>(it - levels_.begin());
        const auto j = i + direction;
        if (j >= 0 && j < static_cast<std::ptrdiff_t>(levels_.size())) std::swap(levels_[i], levels_[j]);
    }
    _rebuild_level_rows();
    _refresh_preview();
}

// ---- Destination and template ----------------------------------------------------

void SortToFoldersDialog::_set_dest(const QString& path)
{
    dest_root_ = path;
    dest_label->setText(path);
    dest_label->setStyleSheet(DISPLAY_STYLE.arg(QStringLiteral("#d4d4d4")));
}

void SortToFoldersDialog::_pick_dest()
{
    const std::optional<QString> dir =
        prompter_.choose_directory(QStringLiteral("Select Destination Root"), QDir::homePath());
    if (!dir || dir->isEmpty()) return;
    _set_dest(*dir);
    if (!template_root_.isEmpty()) {
        _overlay_existing_dest();
        _update_move_btn();
    } else {
        _refresh_preview();
    }
}

void SortToFoldersDialog::_load_template()
{
    const QString start = !template_root_.isEmpty() ? template_root_
                          : !dest_root_.isEmpty()   ? dest_root_
                                                    : QDir::homePath();
    const std::optional<QString> dir = prompter_.choose_directory(QStringLiteral("Select Template Folder"), start);
    if (!dir || dir->isEmpty()) return;
    template_root_ = *dir;
    template_label->setText(QFileInfo(*dir).fileName());
    template_label->setStyleSheet(DISPLAY_STYLE.arg(QStringLiteral("#d4d4d4")));
    template_clear_btn->setEnabled(true);
    _set_dest(*dir);
    _populate_template_tree();
}

void SortToFoldersDialog::_clear_template()
{
    template_root_.clear();
    template_label->setText(QStringLiteral("(none)"));
    template_label->setStyleSheet(DISPLAY_STYLE.arg(QStringLiteral("#888")));
    template_clear_btn->setEnabled(false);
    _refresh_preview();
}

// ---- Preview --------------------------------------------------------------------------

ResolvedMap SortToFoldersDialog::_resolve_files() const { return resolve_cache_ ? *resolve_cache_ : ResolvedMap{}; }

ElementValueFn SortToFoldersDialog::_value_fn() const
{
    return [inputs = naming_inputs_](const std::string& id, const std::string& track, std::int64_t index) {
        return get_element_value(inputs, id, track, index);
    };
}

std::vector<std::string> SortToFoldersDialog::_element_ids() const
{
    std::vector<std::string> ids;
    for (const auto& [id, def] : element_defs_) ids.push_back(id);
    return ids;
}

void SortToFoldersDialog::_show_model(const PreviewModel& model)
{
    tree->fill(model);
    panel->clear();
    panel->add_files(model.unsorted);
}

void SortToFoldersDialog::_refresh_preview()
{
    _refresh_preview_impl();
    _maybe_report_scan_error();
}

void SortToFoldersDialog::_refresh_preview_impl()
{
    if (!template_root_.isEmpty()) return;
    const ResolvedMap resolved = _resolve_files();
    PreviewModel model = chip_preview(levels_, resolved, clip_data_, _value_fn());
    if (overlay_existing_dest(model, dest_root_.toStdString()))
        auto_assign(model, resolved, clip_data_, _element_ids(), _value_fn());
    _show_model(model);
    _update_move_btn();
}

void SortToFoldersDialog::_overlay_existing_dest()
{
    PreviewModel model = tree->to_model();
    model.unsorted = panel->paths();
    if (!overlay_existing_dest(model, dest_root_.toStdString())) return;
    auto_assign(model, _resolve_files(), clip_data_, _element_ids(), _value_fn());
    _show_model(model);
}

void SortToFoldersDialog::_populate_template_tree()
{
    const ResolvedMap resolved = _resolve_files();
    PreviewModel model = template_tree(template_root_.toStdString(), resolved);
    if (overlay_existing_dest(model, dest_root_.toStdString()))
        auto_assign(model, resolved, clip_data_, _element_ids(), _value_fn());
    auto_assign(model, resolved, clip_data_, _element_ids(), _value_fn());
    _show_model(model);
    _update_move_btn();
    _maybe_report_scan_error();
}

void SortToFoldersDialog::_on_tree_changed() { _update_move_btn(); }

// ---- Scan -------------------------------------------------------------------------------

void SortToFoldersDialog::_start_session_scan()
{
    _set_scanning(true);
    bool connected = false;
    try {
        connected = host_.ensure_connection ? host_.ensure_connection() : static_cast<bool>(host_.client);
    } catch (...) {
        connected = false;
    }
    if (!connected) {
        _on_scan_done({}, {}, {}, QString::fromLatin1(SORT_NOT_CONNECTED_ERROR));
        return;
    }
    const std::string edl_path = host_.edl_path.empty() ? sort_session_info_path() : host_.edl_path;
    // The client is taken here, on the interface thread, so that a scan that outlives
    // the dialog never reaches back into the window.
    std::shared_ptr<PTSLClient> client;
    try {
        client = host_.client ? host_.client() : nullptr;
    } catch (...) {
    }
    auto* worker = new SessionScanWorker([client] { return client; }, edl_path, SORT_SCAN_TIMEOUT_S);
    auto* thread = new QThread(this);
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &SessionScanWorker::run);
    connect(worker, &SessionScanWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(worker, &SessionScanWorker::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(worker, &SessionScanWorker::finished, this, &SortToFoldersDialog::_on_scan_done, Qt::QueuedConnection);
    scan_thread_ = thread;
    scan_worker_ = worker;
    connect(thread, &QObject::destroyed, this, [this, thread] {
        if (scan_thread_ == thread) scan_thread_ = nullptr;
    });
    thread->start();
}

void SortToFoldersDialog::_set_scanning(bool on)
{
    scanning_ = on;
    for (QWidget* w : std::initializer_list<QWidget*>{levels_scroll, palette_scroll, dest_browse_btn,
                                                      template_browse_btn, rescan_btn, copy_radio, move_radio})
        w->setEnabled(!on);
    if (on) _set_status(QStringLiteral("Scanning session files…"), QStringLiteral("#cc8844"));
    _update_move_btn();
}

void SortToFoldersDialog::_on_scan_done(const ClipData& clip_data, const ResolvedMap& resolved,
                                        const ScanStats& stats, const QString& error)
{
    if (closed_) return;
    clip_data_ = clip_data;
    resolve_cache_ = resolved;
    scan_error_ = error;
    scan_stats_ = stats;
    if (!stats.empty) {
        _log(QStringLiteral("Sort-to-folders scan: %1 timeline files, %2 clips, %3 matched in %4s")
                 .arg(stats.files)
                 .arg(stats.clips)
                 .arg(stats.matched)
                 .arg(q(format_scan_seconds(stats.seconds))));
    }
    if (!error.isEmpty()) {
        _log(QStringLiteral("Sort-to-folders session scan failed: %1").arg(error), QStringLiteral("error"));
        try {
            if (host_.apply_pt_status) host_.apply_pt_status(false);
        } catch (...) {
        }
    }
    _set_scanning(false);
    if (!template_root_.isEmpty()) _populate_template_tree();
    else _refresh_preview();
    _maybe_report_scan_error();
}

void SortToFoldersDialog::_rescan()
{
    resolve_cache_.reset();
    scan_error_.clear();
    scan_error_shown_ = false;
    clip_data_.clear();
    _start_session_scan();
}

void SortToFoldersDialog::_maybe_report_scan_error()
{
    if (scan_error_.isEmpty()) return;
    _set_status(QStringLiteral("Session scan failed — see Diagnostics Log"), QStringLiteral("#cc5555"));
    if (scan_error_shown_) return;
    scan_error_shown_ = true;
    prompter_.warning(QStringLiteral("Session Scan Failed"),
                      QStringLiteral("Could not read session media from Pro Tools:\n\n%1\n\nCheck that Pro Tools is "
                                     "connected with a session open, then click Rescan.")
                          .arg(scan_error_));
}

// ---- Mode, button and status -----------------------------------------------------------

void SortToFoldersDialog::_set_status(const QString& text, const QString& colour)
{
    status_label->setText(text);
    status_label->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;").arg(colour));
}

void SortToFoldersDialog::_on_mode_changed()
{
    if (copy_radio->isChecked()) {
        mode_ = QStringLiteral("copy");
        move_btn->setText(QStringLiteral("Copy Files"));
        move_btn->setStyleSheet(ACTION_STYLE.arg(QStringLiteral("#2a6a2a")));
    } else if (move_radio->isChecked()) {
        mode_ = QStringLiteral("move");
        move_btn->setText(QStringLiteral("Move Files"));
        move_btn->setStyleSheet(ACTION_STYLE.arg(QStringLiteral("#004488")));
    } else {
        mode_.reset();
        move_btn->setText(QStringLiteral("Choose Copy or Move"));
    }
    move_btn->setAccessibleName(move_btn->text());
    _update_move_btn();
}

void SortToFoldersDialog::_update_move_btn()
{
    if (!move_btn || !status_label) return;
    if (scanning_) {
        move_btn->setEnabled(false);
        return;
    }
    std::size_t total = 0;
    for (const auto& [sub, sources] : tree->read_plan().plan) total += sources.size();
    const int unsorted = panel->file_count();
    move_btn->setEnabled(!dest_root_.isEmpty() && total > 0 && unsorted == 0 && mode_.has_value());
    if (unsorted > 0) {
        _set_status(QStringLiteral("%1 sorted · %2 unsorted — drag them into a folder above").arg(total).arg(unsorted),
                    QStringLiteral("#cc8844"));
    } else if (total > 0 && !mode_) {
        _set_status(QStringLiteral("%1 file(s) ready — pick Copy or Move").arg(total), QStringLiteral("#cc8844"));
    } else if (total > 0) {
        _set_status(QStringLiteral("%1 file(s) ready to %2").arg(total).arg(*mode_), QStringLiteral("#88aa88"));
    } else {
        _set_status(QString(), QStringLiteral("#888"));
    }
}

// ---- Transfer ---------------------------------------------------------------------------

void SortToFoldersDialog::_do_transfer()
{
    const ReadPlan read = tree->read_plan();
    if (read.plan.empty() || !read.orphans.empty() || !mode_) return;
    const bool copy = *mode_ == QLatin1String("copy");
    int total = 0;
    for (const auto& [sub, sources] : read.plan) total += static_cast<int>(sources.size());
    const std::string dest = dest_root_.toStdString();

    ConflictPolicy policy = ConflictPolicy::Overwrite;
    const int existing = count_existing_destinations(read.plan, dest);
    if (existing > 0) {
        const std::optional<int> choice = prompter_.choose(
            QStringLiteral("Files Already Exist"),
            QStringLiteral("%1 of %2 file(s) already exist in the destination.").arg(existing).arg(total),
            QStringLiteral("Overwrite them, or skip them and keep what's there?"),
            {{QStringLiteral("Overwrite All"), Prompter::ButtonRole::Destructive},
             {QStringLiteral("Skip All"), Prompter::ButtonRole::Accept},
             {QStringLiteral("Cancel"), Prompter::ButtonRole::Reject}});
        if (choice == 0) policy = ConflictPolicy::Overwrite;
        else if (choice == 1) policy = ConflictPolicy::Skip;
        else return;
    }

    const QString confirm_title = copy ? QStringLiteral("Copy Files") : QStringLiteral("Move Files");
    const QString confirm_text =
        copy ? QStringLiteral("Copy %1 audio file(s) to:\n%2\n\nThe Pro Tools session is not touched.\n\nContinue?")
                   .arg(total)
                   .arg(dest_root_)
             : QStringLiteral("This will:\n  1. Save and CLOSE the Pro Tools session\n  2. Move %1 audio file(s)\n  "
                              "3. Reopen the session\n\nAfter reopening, Pro Tools will show a missing media dialog.\n"
                              "Point it to the destination root folder once — PT relinks recursively.\n\n"
                              "Destination: %2\n\nContinue?")
                   .arg(total)
                   .arg(dest_root_);
    if (prompter_.question(confirm_title, confirm_text, Prompter::YesButton | Prompter::CancelButton,
                           Prompter::Answer::Yes) != Prompter::Answer::Yes)
        return;

    if (!copy) {
        // Save and close the session before any file moves; the first failure stops everything.
        std::shared_ptr<PTSLClient> client = host_.client ? host_.client() : nullptr;
        auto step = [&](const char* log_what, const char* box_what, const std::function<void()>& call) {
            try {
                if (!client) throw std::runtime_error(SORT_NOT_CONNECTED_ERROR);
                call();
                return true;
            } catch (const std::exception& e) {
                const QString err = error_text(e);
                _log(QStringLiteral("File move aborted: %1: %2").arg(QLatin1String(log_what), err),
                     QStringLiteral("error"));
                prompter_.critical(QStringLiteral("Error"), QStringLiteral("%1:\n%2").arg(QLatin1String(box_what), err));
                return false;
            }
        };
        QString session_path;
        if (!step("could not get session path", "Could not get session path", [&] {
                const ojson reply = client->send_command("CId_GetSessionPath");
                auto it = reply.find("session_path");
                if (it != reply.end()) {
                    if (it->is_object() && it->contains("path") && (*it)["path"].is_string())
                        session_path = QString::fromStdString((*it)["path"].get<std::string>());
                    else if (it->is_string())
                        session_path = QString::fromStdString(it->get<std::string>());
                }
                if (session_path.isEmpty()) throw std::runtime_error("Empty session path returned by Pro Tools");
            }))
            return;
        if (!step("failed to save session", "Failed to save session", [&] { client->send_command("CId_SaveSession"); }))
            return;
        if (!step("failed to close session", "Failed to close session", [&] {
                ojson body = ojson::object();
                body["save_on_close"] = false;
                client->send_command("CId_CloseSession", body);
            }))
            return;
        session_path_ = session_path;
    }

    transfer_copy_ = copy;
    transfer_total_ = total;
    progress_ = new QProgressDialog(QStringLiteral("Preparing…"), QString(), 0, total, this);
    progress_->setWindowTitle(copy ? QStringLiteral("Copying Files") : QStringLiteral("Moving Files"));
    progress_->setAccessibleName(progress_->windowTitle());
    progress_->setCancelButton(nullptr);
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setValue(0);
    progress_->show();

    auto* worker = new FileTransferWorker(read.plan, dest, copy, policy, transfer_options_);
    transfer_thread_ = new QThread(this);
    worker->moveToThread(transfer_thread_);
    connect(transfer_thread_, &QThread::started, worker, &FileTransferWorker::run);
    connect(worker, &FileTransferWorker::progress, this, &SortToFoldersDialog::_on_transfer_progress,
            Qt::QueuedConnection);
    connect(worker, &FileTransferWorker::finished, transfer_thread_, &QThread::quit, Qt::DirectConnection);
    connect(worker, &FileTransferWorker::finished, worker, &QObject::deleteLater);
    connect(worker, &FileTransferWorker::finished, this, &SortToFoldersDialog::_on_transfer_done,
            Qt::QueuedConnection);
    transfer_thread_->start();
}

void SortToFoldersDialog::_on_transfer_progress(int index, int total, const QString& file_name)
{
    if (!progress_) return;
    progress_->setLabelText(QStringLiteral("%1 %2\n(%3 of %4)")
                                .arg(transfer_copy_ ? QStringLiteral("Copying") : QStringLiteral("Moving"), file_name)
                                .arg(index + 1)
                                .arg(total));
    progress_->setValue(index + 1);
}

void SortToFoldersDialog::_on_transfer_done(const QStringList& errors, const QStringList& skipped,
                                            const QStringList& renamed, const QStringList& refused)
{
    if (transfer_thread_) {
        transfer_thread_->wait();
        transfer_thread_->deleteLater();
        transfer_thread_ = nullptr;
    }
    if (progress_) {
        progress_->setValue(progress_->maximum());
        progress_->close();
        progress_->deleteLater();
        progress_ = nullptr;
    }

    if (!transfer_copy_) {
        // Reopen whatever happened to the files.
        try {
            std::shared_ptr<PTSLClient> client = host_.client ? host_.client() : nullptr;
            if (!client) throw std::runtime_error(SORT_NOT_CONNECTED_ERROR);
            ojson body = ojson::object();
            body["session_path"] = session_path_.toStdString();
            client->send_command("CId_OpenSession", body);
        } catch (const std::exception& e) {
            const QString err = error_text(e);
            _log(QStringLiteral("Session reopen after file move failed: %1").arg(err), QStringLiteral("error"));
            prompter_.warning(QStringLiteral("Session Reopen Failed"),
                              QStringLiteral("Files were moved, but could not reopen the session automatically:\n%1\n\n"
                                             "Open it manually in Pro Tools:\n%2")
                                  .arg(err, session_path_));
        }
    }

    const QString verb = transfer_copy_ ? QStringLiteral("copied") : QStringLiteral("moved");
    const int done_count = transfer_total_ - static_cast<int>(errors.size()) - static_cast<int>(skipped.size()) -
                           static_cast<int>(refused.size());
    if (!errors.isEmpty() || !skipped.isEmpty() || !renamed.isEmpty() || !refused.isEmpty()) {
        QStringList sections;
        if (!skipped.isEmpty())
            sections << QStringLiteral("Skipped %1 (already present):\n").arg(skipped.size()) + skipped.join(u'\n');
        if (!refused.isEmpty())
            sections << QStringLiteral("Left in place %1 (not safe to %2):\n")
                                .arg(refused.size())
                                .arg(transfer_copy_ ? QStringLiteral("copy") : QStringLiteral("move")) +
                            refused.join(u'\n');
        if (!renamed.isEmpty())
            sections << QStringLiteral("Renamed %1 (the name was taken by another file of this sort; nothing was "
                                       "overwritten):\n")
                                .arg(renamed.size()) +
                            renamed.join(u'\n');
        if (!errors.isEmpty()) sections << QStringLiteral("Failed:\n") + errors.join(u'\n');
        _log(QStringLiteral("File %1 completed with issues: %2 %1, %3 skipped, %4 failed: %5")
                 .arg(verb)
                 .arg(done_count)
                 .arg(skipped.size())
                 .arg(errors.size())
                 .arg(errors.join(QStringLiteral("; "))),
             QStringLiteral("warning"));
        if (!refused.isEmpty())
            _log(QStringLiteral("Files left in place as not safe to %1: %2")
                     .arg(verb == QStringLiteral("copied") ? QStringLiteral("copy") : QStringLiteral("move"),
                          refused.join(QStringLiteral("; "))),
                 QStringLiteral("warning"));
        if (!renamed.isEmpty())
            _log(QStringLiteral("Files given a distinct name so that none was overwritten: %1")
                     .arg(renamed.join(QStringLiteral("; "))),
                 QStringLiteral("warning"));
        QString capital = verb;
        capital[0] = capital[0].toUpper();
        prompter_.warning(QStringLiteral("Completed with Issues"),
                          QStringLiteral("%1 %2 file(s).\n\n").arg(capital).arg(done_count) +
                              sections.join(QStringLiteral("\n\n")));
    } else if (transfer_copy_) {
        _log(QStringLiteral("File copy complete: %1 file(s) copied.").arg(done_count));
        prompter_.information(QStringLiteral("Copy Complete"),
                              QStringLiteral("Copied %1 file(s) to:\n%2").arg(done_count).arg(dest_root_));
    } else {
        _log(QStringLiteral("File move complete: %1 file(s) moved.").arg(done_count));
        prompter_.information(
            QStringLiteral("Move Complete"),
            QStringLiteral("Moved %1 file(s) successfully.\n\nPro Tools will show a missing media dialog.\nPoint it "
                           "to:\n%2\n\nIn the relink window, expand each destination folder — Pro Tools indexes "
                           "files on expand and will relink them immediately.")
                .arg(done_count)
                .arg(dest_root_));
    }
    accept();
}

// ---- Closing ----------------------------------------------------------------------------

void SortToFoldersDialog::done(int result)
{
    if (transfer_thread_ && transfer_thread_->isRunning()) return;  // no cancel once files move
    if (!closed_) {
        closed_ = true;
        QObject* owner = host_.parking ? host_.parking : parent();
        for (QThread* t : findChildren<QThread*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (t == transfer_thread_ || !t->isRunning()) continue;
            t->quit();  // takes effect when the scan's run returns
            if (owner) OrphanThreads::on(owner)->park(t);
        }
        scan_thread_ = nullptr;
    }
    QDialog::done(result);
}

void SortToFoldersDialog::_log(const QString& message, const QString& level)
{
    if (host_.log) host_.log(message, level);
    else log(message, level);
}

int open_sort_dialog(QWidget* parent, Prompter& prompter, SortDialogHost host, const ElementDefs& element_defs,
                     const NamingInputs& naming_inputs)
{
    if (!host.parking) host.parking = parent;
    SortToFoldersDialog dialog(std::move(host), prompter, element_defs, naming_inputs, parent);
    return dialog.exec();
}

} // namespace mql
