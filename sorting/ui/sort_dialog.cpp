/*
 * Takes one sort from the session scan to the file transfer. The scan's result goes to previewer_,
 * which builds a model from the folder levels or, when a template is loaded, from the template;
 * the tree shows its folders and the panel its unsorted files. The user may then edit both by
 * hand, and the plan read back from the tree is what gets transferred. scanning_ and transferring_
 * lock the inputs while work runs, closed_ makes late scan results harmless, and _update_move_btn
 * derives the action button and the status line from the current state after each change.
 */
#include "sorting/ui/sort_dialog.h"

#include "ui/look.h"

#include "sorting/sort_memory.h"
#include "sorting/ui/destination_section.h"
#include "sorting/ui/folder_tree.h"
#include "sorting/ui/levels_editor.h"
#include "sorting/ui/sort_labels.h"
#include "ui/look.h"
#include "ui/wait_for_pro_tools.h"
#include "ui/prompter.h"
#include "ui/screen.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace mql {

namespace {

// Disabled, the action button loses its colour: it must not look ready.
const QString ACTION_STYLE = look_sheet("QPushButton { background: %1; color: white; font-size: 13px; padding: 8px 18px; border-radius: 6px;"
    " border: 1px solid %1; }"
    "QPushButton:disabled { background: @hover; color: @text_low; border: 1px solid @border_strong; }"
    "QPushButton:focus { border: 2px solid @focus; padding: 7px 17px; }");
// Radio circles that show on the dark background, greyed when disabled.
const QString RADIO_STYLE = look_sheet("QRadioButton { color: @text; spacing: 6px; }"
    "QRadioButton:disabled { color: @text_faint; }"
    "QRadioButton::indicator { width: 12px; height: 12px; border-radius: 7px; border: 1px solid @text_muted;"
    " background: @button; }"
    "QRadioButton::indicator:hover { border-color: @text_mid; }"
    "QRadioButton::indicator:checked { image: url(:/look/radio-dot.png); border-color: @text; }"
    "QRadioButton::indicator:disabled { border-color: @border_mid; background: @base; }"
    "QRadioButton::indicator:checked:disabled { image: url(:/look/radio-dot-disabled.png); }"
    "QRadioButton::indicator:focus { border: 2px solid @focus; }"
    "QRadioButton:focus { color: @white; }");

} // namespace

// ---- The dialog ------------------------------------------------------------------------

SortToFoldersDialog::SortToFoldersDialog(SortDialogHost host, Prompter& prompter, ElementDefs element_defs,
                                         NamingInputs naming_inputs, QWidget* parent)
    : QDialog(parent), prompter_(prompter), element_defs_(std::move(element_defs)),
      previewer_(element_defs_, std::move(naming_inputs))
{
    // The gaps in the host are filled first because run_sequence below already uses it. The
    // fallback holds the prompter by reference and goes with the host into the runner, so the
    // prompter must outlive the dialog.
    if (!host.wait)
        host.wait = [&prompter](const QString& what, const std::function<void(StopToken)>& sequence) {
            wait_for_pro_tools(prompter, what, sequence);
        };
    if (!host.prompter) host.prompter = &prompter;
    if (!host.parking) host.parking = parent;
    if (host.session_name)
        run_sequence(host, QStringLiteral("reading the session's name"),
                     [&](StopToken) { session_name_ = host.session_name(); });
    // Copied out now, because the next line moves the host away and it must not be read after
    // that.
    log_ = host.log;
    runner_ = new SortRunner(std::move(host), this);
    drag_ = new FileDragSession(this);
    connect(runner_, &SortRunner::scan_finished, this, &SortToFoldersDialog::_on_scan_done);
    connect(runner_, &SortRunner::transfer_progress, this, &SortToFoldersDialog::_on_transfer_progress);
    connect(runner_, &SortRunner::transfer_finished, this, &SortToFoldersDialog::_on_transfer_finished);

    setWindowTitle(QStringLiteral("Sort Files to Folders"));
    setAccessibleName(QStringLiteral("Sort Files to Folders"));
    setModal(true);
    // The buttons in the application's look show where the keyboard is.
    setStyleSheet(focus_ring_rule(QStringLiteral("QPushButton"), QStringLiteral("5px 11px")));
    // From here the order matters: restoring works through the widgets and their signals, so they
    // must exist, and the scan comes last because its result may arrive before start_scan returns.
    _build_ui();
    // Never larger than the screen it opens on: the left column scrolls instead.
    resize(bounded_to_screen(this, QSize(960, 900)));
    _restore_remembered();
    // Neither radio button is checked yet, so this leaves mode_ empty and shows the neutral label.
    _on_mode_changed();
    _start_session_scan();
}

SortToFoldersDialog::~SortToFoldersDialog() = default;

void SortToFoldersDialog::_build_ui()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(8);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(_build_left_panel());
    splitter->addWidget(_build_right_panel());
    // Extra width goes to the right panel; the left column keeps its own.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    outer->addWidget(splitter, 1);
    outer->addLayout(_build_bottom_row());
}

QLayout* SortToFoldersDialog::_build_bottom_row()
{
    auto* bottom = new QHBoxLayout;
    status_label_ = new QLabel(this);
    // Labels whose text changes are read by their text; what they are for is their description.
    status_label_->setAccessibleDescription(QStringLiteral("Outcome of the scan and of the transfer"));
    status_label_->setWordWrap(true);  // a narrow window wraps it rather than cutting it
    _set_status(QString(), look_sheet("@text_dim"));
    bottom->addWidget(status_label_, 1);

    copy_radio_ = new QRadioButton(QStringLiteral("Copy"), this);
    copy_radio_->setToolTip(QStringLiteral("Copy files to the destination. The Pro Tools session is not touched."));
    move_radio_ = new QRadioButton(QStringLiteral("Move"), this);
    move_radio_->setToolTip(
        QStringLiteral("Move files. Pro Tools saves, closes, and reopens the session; you relink the media once."));
    mode_group_ = new QButtonGroup(this);
    // The group starts with nothing checked, so the user has to make the choice between Copy and
    // Move; after that exactly one is on.
    mode_group_->setExclusive(true);
    for (QRadioButton* r : {copy_radio_, move_radio_}) {
        r->setAccessibleName(r->text());
        r->setStyleSheet(RADIO_STYLE);
        mode_group_->addButton(r);
        bottom->addWidget(r);
    }
    // Toggled, not clicked: the keyboard and assistive technology choose a mode too.
    for (QRadioButton* r : {copy_radio_, move_radio_})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // Switching modes toggles both buttons, one off and one on. Reacting only to the one
            // turned on gives a single update per switch.
            if (on) _on_mode_changed();
        });

    rescan_btn_ = new QPushButton(QStringLiteral("Rescan"), this);
    rescan_btn_->setToolTip(
        QStringLiteral("Re-read the Pro Tools session (e.g. after changing which tracks are selected)."));
    rescan_btn_->setAccessibleName(QStringLiteral("Rescan"));
    connect(rescan_btn_, &QPushButton::clicked, this, &SortToFoldersDialog::_rescan);
    bottom->addWidget(rescan_btn_);

    cancel_btn_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_btn_->setAccessibleName(QStringLiteral("Cancel"));
    // reject ends in done(), which refuses it while a transfer runs.
    connect(cancel_btn_, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(cancel_btn_);

    move_btn_ = new QPushButton(QStringLiteral("Choose Copy or Move"), this);
    move_btn_->setObjectName(QStringLiteral("transfer_button"));  // its name follows its label
    move_btn_->setAccessibleName(QStringLiteral("Choose Copy or Move"));
    move_btn_->setStyleSheet(ACTION_STYLE.arg(look_sheet("@accent_deep")));
    move_btn_->setEnabled(false);
    // Keeps Enter pressed elsewhere in the dialog from starting a transfer.
    move_btn_->setAutoDefault(false);
    // As wide as its longest label, so the row does not shift when the label changes.
    int widest = 0;
    for (const QString& text : {QStringLiteral("Choose Copy or Move"), QStringLiteral("Copy Files"),
                                QStringLiteral("Move Files")}) {
        move_btn_->setText(text);
        move_btn_->ensurePolished();
        widest = std::max(widest, move_btn_->sizeHint().width());
    }
    // Puts the first label back after the measuring loop, which leaves "Move Files" on the button.
    move_btn_->setText(QStringLiteral("Choose Copy or Move"));
    move_btn_->setMinimumWidth(widest);
    connect(move_btn_, &QPushButton::clicked, this, &SortToFoldersDialog::_do_transfer);
    bottom->addWidget(move_btn_);
    return bottom;
}

QWidget* SortToFoldersDialog::_build_left_panel()
{
    // The column scrolls when the window is lower than its content (a small
    // screen, or a large display scale).
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("left_column"));
    scroll->setAccessibleName(QStringLiteral("Folder levels and destination"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the controls inside (the area scrolls to the focused one), not to the area.
    scroll->setFocusPolicy(Qt::NoFocus);
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    // The scroll bar's width is added to both limits so that the content keeps its 260 to 320
    // pixels with the bar showing. With a 14 pixel bar the column ranges from 274 to 334.
    scroll->setMinimumWidth(LevelsEditor::NARROWEST + bar);
    scroll->setMaximumWidth(320 + bar);
    auto* left = new QWidget(scroll);
    left->setMinimumWidth(LevelsEditor::NARROWEST);
    auto* col = new QVBoxLayout(left);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);

    levels_editor_ = new LevelsEditor(element_defs_, left);
    // While a template is loaded this does not rebuild the plan: _refresh_preview_impl returns
    // early then.
    connect(levels_editor_, &LevelsEditor::levels_changed, this, &SortToFoldersDialog::_refresh_preview);
    col->addWidget(levels_editor_);

    col->addSpacing(6);
    destination_ = new DestinationSection(prompter_, left);
    connect(destination_, &DestinationSection::destination_chosen, this, &SortToFoldersDialog::_on_destination_chosen);
    // The tree's root takes the template's folder name here; choosing a destination later replaces
    // it through _on_destination_chosen.
    connect(destination_, &DestinationSection::template_loaded, this, [this](const QString& path) {
        tree_->set_root_name(path);
        _populate_template_tree();
    });
    // template_root() must already be empty when this signal comes, or the refresh would return
    // early and leave the template's folders on show.
    connect(destination_, &DestinationSection::template_cleared, this, &SortToFoldersDialog::_refresh_preview);
    col->addWidget(destination_);
    col->addStretch(1);
    scroll->setWidget(left);
    return scroll;
}

QWidget* SortToFoldersDialog::_build_right_panel()
{
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);

    auto* top = new QWidget(split);
    auto* top_col = new QVBoxLayout(top);
    top_col->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->addWidget(section_label(QStringLiteral("Destination"), top));
    header->addStretch(1);
    QLabel* drag_hint = hint_label(QStringLiteral("drag clips in  ·  right-click folder for options"), top);
    drag_hint->setWordWrap(false);
    header->addWidget(drag_hint);
    top_col->addLayout(header);
    // The tree and the panel share one drag session, so files can be dragged between them.
    tree_ = new FolderTree(prompter_, *drag_, top);
    tree_->setMinimumHeight(120);
    connect(tree_, &FolderTree::changed, this, &SortToFoldersDialog::_on_tree_changed);
    top_col->addWidget(tree_, 1);
    legend_label_ = new QLabel(top);
    legend_label_->setTextFormat(Qt::RichText);
    // look_sheet works on the text first, with %1 still in it; the colour for files already at the
    // destination is filled in afterwards.
    legend_label_->setText(look_sheet("<span style=\"color:%1;\">■ Blue</span>"
                                         "<span style=\"color:@text_quiet;\">: already at the destination</span>")
                              .arg(tone_colour_name(Tone::Existing)));
    legend_label_->setStyleSheet(QStringLiteral("font-size: 10px;"));
    legend_label_->setAccessibleName(QStringLiteral("Blue: already at the destination"));
    top_col->addWidget(legend_label_);

    auto* bottom = new QWidget(split);
    auto* bottom_col = new QVBoxLayout(bottom);
    bottom_col->setContentsMargins(0, 0, 0, 0);
    bottom_col->addWidget(section_label(QStringLiteral("Unsorted Clips"), bottom));
    panel_ = new UnassignedPanel(*drag_, bottom);
    panel_->setMinimumHeight(72);
    // The tree is built before the panel exists, so the link between them is made here rather than
    // in its constructor.
    tree_->set_panel(panel_);
    connect(panel_, &UnassignedPanel::changed, this, &SortToFoldersDialog::_on_tree_changed);
    bottom_col->addWidget(panel_, 1);

    split->addWidget(top);
    split->addWidget(bottom);
    split->setSizes({500, 200});
    return split;
}

// ---- Levels ------------------------------------------------------------------------------

const std::vector<std::string>& SortToFoldersDialog::levels() const { return levels_editor_->levels(); }

// ---- Destination and template ----------------------------------------------------------

const QString& SortToFoldersDialog::dest_root() const { return destination_->destination(); }
// An empty path means no template is loaded. Several methods below test this to decide whether the
// plan comes from the template or from the folder levels.
const QString& SortToFoldersDialog::template_root() const { return destination_->template_root(); }

// With a template loaded, only what exists at the new destination is laid over the current tree,
// so manual edits stay. Without one the plan is rebuilt from the levels, which discards them.
void SortToFoldersDialog::_on_destination_chosen(const QString& path)
{
    tree_->set_root_name(path);
    if (!template_root().isEmpty()) {
        _overlay_existing_dest();
        _update_move_btn();
    } else {
        _refresh_preview();
    }
}

// ---- Preview ----------------------------------------------------------------------------

ResolvedMap SortToFoldersDialog::_resolve_files() const { return previewer_.resolved(); }

void SortToFoldersDialog::_show_model(const PreviewModel& model)
{
    // The tree leaves the model's unsorted list aside, so the panel has to be filled from the same
    // model; filling just one would show files twice or not at all.
    tree_->fill(model);
    panel_->fill(model.unsorted);
}

void SortToFoldersDialog::_refresh_preview()
{
    _refresh_preview_impl();
    // Comes after the rebuild, which rewrites the status line through _update_move_btn and would
    // otherwise cover the error.
    _maybe_report_scan_error();
}

void SortToFoldersDialog::_refresh_preview_impl()
{
    // A loaded template decides the plan, so a change to the levels must not replace it.
    if (!template_root().isEmpty()) return;
    _show_model(previewer_.from_levels(levels(), dest_root().toStdString()));
    _update_move_btn();
}

void SortToFoldersDialog::_overlay_existing_dest()
{
    // Starts from what the tree shows now rather than from a fresh model, so that files the user
    // has moved stay where they were put.
    PreviewModel model = tree_->to_model();
    // to_model returns an empty unsorted list. Without the panel's own paths put in here, showing
    // the model would empty the panel.
    model.unsorted = panel_->paths();
    // The widgets are refilled only if the overlay reports true; otherwise the tree and the panel
    // stay untouched.
    if (previewer_.overlay_destination(model, dest_root().toStdString())) _show_model(model);
}

void SortToFoldersDialog::_populate_template_tree()
{
    _show_model(previewer_.from_template(template_root().toStdString(), dest_root().toStdString()));
    _update_move_btn();
    _maybe_report_scan_error();
}

// Only the button and status follow a manual edit. Rebuilding the preview here would undo the edit
// that caused the signal.
void SortToFoldersDialog::_on_tree_changed() { _update_move_btn(); }

// ---- Scan ---------------------------------------------------------------------------------

void SortToFoldersDialog::_start_session_scan()
{
    // Must come before start_scan: when the result arrives within that call, _on_scan_done has
    // already unlocked the dialog, and setting the flag afterwards would lock it for good.
    _set_scanning(true);
    runner_->start_scan();  // without a connection the result comes at once
}

void SortToFoldersDialog::_set_inputs_enabled(bool on)
{
    // Everything that could start a scan or a transfer or change the plan's inputs;
    // the two lists included, so that no drag is under way when their content changes.
    for (QWidget* w : std::initializer_list<QWidget*>{levels_editor_, rescan_btn_, copy_radio_, move_radio_, tree_, panel_})
        w->setEnabled(on);
    // Only browsing is switched here; _do_transfer switches clearing separately, so a scan does
    // not affect it.
    destination_->set_browsing_enabled(on);
}

void SortToFoldersDialog::_set_scanning(bool on)
{
    // Set before the update below, which reads it. While it is true _update_move_btn disables the
    // button and returns, so the scanning text stays in the status line.
    scanning_ = on;
    _set_inputs_enabled(!on);
    if (on) _set_status(QStringLiteral("Scanning session files…"), look_sheet("@orange"));
    _update_move_btn();
}

void SortToFoldersDialog::_on_scan_done(const ScanOutcome& outcome)
{
    // The dialog may have been closed while the scan ran; its result is then dropped.
    if (closed_) return;
    previewer_.set_scan(outcome.clip_data, outcome.resolved);
    // Files the session plays that are not on disk are marked in the plan.
    QSet<QString> missing;
    for (const std::string& p : missing_on_disk(outcome.resolved)) missing.insert(QString::fromStdString(p));
    // The marks take effect when the items are next filled, so both sets are handed over before
    // the preview is rebuilt below.
    tree_->tree_model()->set_missing(missing);
    panel_->set_missing(missing);
    scan_error_ = outcome.error;
    scan_stats_ = outcome.stats;
    // Cleared before the preview is rebuilt, because _update_move_btn would otherwise return early
    // and never count the new plan.
    _set_scanning(false);
    if (!template_root().isEmpty()) _populate_template_tree();
    else _refresh_preview();
    _maybe_report_scan_error();
}

void SortToFoldersDialog::_rescan()
{
    // One scan or transfer at a time: a second scan would replace data that the first, or the
    // running transfer, depends on.
    if (scanning_ || transferring_) return;
    previewer_.clear_scan();
    scan_error_.clear();
    // Lets a failure of the new scan open its own box, even if the previous one already did.
    scan_error_shown_ = false;
    _start_session_scan();
}

void SortToFoldersDialog::_maybe_report_scan_error()
{
    if (scan_error_.isEmpty()) return;
    // Written on each call, not just the first, since each refresh has just replaced the status
    // text.
    _set_status(QStringLiteral("Session scan failed — see Diagnostics Log"), look_sheet("@fail"));
    if (scan_error_shown_) return;
    // Set before the box opens, so a refresh that happens while it is open does not open a second
    // one.
    scan_error_shown_ = true;
    _show(scan_failed_message(scan_error_));
}

// ---- Mode, button and status -----------------------------------------------------------

void SortToFoldersDialog::_set_status(const QString& text, const QString& colour)
{
    status_label_->setText(text);
    status_label_->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;").arg(colour));
}

void SortToFoldersDialog::_on_mode_changed()
{
    // The radio buttons are the source of truth: mode_, the label and the colour are derived from
    // them here, and nowhere else in this code is mode_ assigned.
    if (copy_radio_->isChecked()) {
        mode_ = QStringLiteral("copy");
        move_btn_->setText(QStringLiteral("Copy Files"));
        // The one argument fills both places marked %1 in the style, the background and the
        // border.
        move_btn_->setStyleSheet(ACTION_STYLE.arg(look_sheet("@go")));
    } else if (move_radio_->isChecked()) {
        mode_ = QStringLiteral("move");
        move_btn_->setText(QStringLiteral("Move Files"));
        move_btn_->setStyleSheet(ACTION_STYLE.arg(look_sheet("@accent_deep")));
    } else {
        mode_.reset();
        move_btn_->setText(QStringLiteral("Choose Copy or Move"));
    }
    move_btn_->setAccessibleName(move_btn_->text());
    _update_move_btn();
}

void SortToFoldersDialog::_update_move_btn()
{
    // _build_ui creates the two panels before the bottom row, so an update signalled in between
    // stops here.
    if (!move_btn_ || !status_label_) return;
    if (scanning_ || transferring_) {
        // The status line is left alone, so that the scan's own message stays visible.
        move_btn_->setEnabled(false);
        return;
    }
    std::size_t total = 0;
    for (const auto& [sub, sources] : tree_->read_plan().plan) total += sources.size();
    const int unsorted = panel_->file_count();
    // Four things are needed together: a destination, at least one planned file, an empty unsorted
    // panel and a chosen mode. Ten planned files with two still unsorted keep the button disabled,
    // whatever else is set.
    move_btn_->setEnabled(!dest_root().isEmpty() && total > 0 && unsorted == 0 && mode_.has_value());
    // The first matching case supplies the text, in the order the user has to act: sort the rest,
    // pick a mode, then take note of missing files.
    if (unsorted > 0) {
        _set_status(QStringLiteral("%1 sorted · %2 unsorted — drag them into a folder above").arg(total).arg(unsorted),
                    look_sheet("@orange"));
    } else if (total > 0 && !mode_) {
        _set_status(QStringLiteral("%1 file(s) ready — pick Copy or Move").arg(total), look_sheet("@orange"));
    } else if (const int missing = tree_->tree_model()->missing_count(); total > 0 && missing > 0) {
        // Missing files are a warning only and leave the button enabled. Reading *mode_ is valid
        // here and in the next case, because files without a mode were caught by the case above.
        _set_status(QStringLiteral("%1 file(s) ready to %2 · %3 missing on disk (they will fail)")
                        .arg(total)
                        .arg(*mode_)
                        .arg(missing),
                    look_sheet("@orange"));
    } else if (total > 0) {
        _set_status(QStringLiteral("%1 file(s) ready to %2").arg(total).arg(*mode_), look_sheet("@moss"));
    } else {
        // Nothing planned and nothing unsorted: an older message must not linger.
        _set_status(QString(), look_sheet("@text_dim"));
    }
}

// ---- Transfer ---------------------------------------------------------------------------

void SortToFoldersDialog::_do_transfer()
{
    if (transferring_ || scanning_) return;
    // The plan is read once, so the conflict count, the total in the questions and the files
    // transferred all come from the same snapshot.
    const ReadPlan read = tree_->read_plan();
    // Orphans are files without a folder parent. They have no target folder, so nothing is started
    // while there are any.
    if (read.plan.empty() || !read.orphans.empty() || !mode_) return;
    const bool copy = *mode_ == QLatin1String("copy");
    int total = 0;
    for (const auto& [sub, sources] : read.plan) total += static_cast<int>(sources.size());
    const std::string dest = dest_root().toStdString();

    // This default reaches the runner only when no target was found to exist; otherwise the user's
    // answer replaces it.
    ConflictPolicy policy = ConflictPolicy::Overwrite;
    if (const int existing = count_existing_destinations(read.plan, dest); existing > 0) {
        const std::optional<ConflictPolicy> chosen = ask_conflict_policy(prompter_, existing, total);
        // No answer means the user backed out. Nothing has been locked yet, so there is nothing to
        // undo.
        if (!chosen) return;
        policy = *chosen;
    }
    if (!confirm_transfer(prompter_, copy, total, dest_root())) return;

    // From here until the result box is answered nothing else may start or change.
    transferring_ = true;
    _set_inputs_enabled(false);
    cancel_btn_->setEnabled(false);
    // Clearing the destination or template would change the plan's inputs, and _set_inputs_enabled
    // does not cover it.
    destination_->set_clearing_enabled(false);
    move_btn_->setEnabled(false);
    if (const std::optional<UserMessage> failure =
            runner_->start_transfer({read.plan, dest, copy, policy, transfer_options_})) {
        _show(*failure);  // nothing moved: the dialog stays as it was
        // Reset after the message is answered, so nothing can start behind the box, and before
        // _update_move_btn, which would otherwise leave the button disabled.
        transferring_ = false;
        _set_inputs_enabled(true);
        cancel_btn_->setEnabled(true);
        destination_->set_clearing_enabled(true);
        _update_move_btn();
        return;
    }
    // Made only once the transfer has started, so a refused start never flashes a progress window.
    progress_ = new TransferProgressDialog(copy ? QStringLiteral("Copying Files") : QStringLiteral("Moving Files"),
                                           total, this);
    progress_->show();
}

void SortToFoldersDialog::_on_transfer_progress(int index, int total, const QString& file_name)
{
    // Progress can be reported when there is no window, before it is made or after it is gone; it
    // is then ignored.
    if (!progress_) return;
    // The mode cannot change during a transfer, as the radio buttons are disabled, so it still
    // tells what is running.
    progress_->setLabelText(transfer_progress_label(*mode_ == QLatin1String("copy"), index, total, file_name));
    // The index counts from 0 and the bar shows files reached: of ten files, index 0 sets 1 and
    // index 9 sets 10.
    progress_->setValue(index + 1);
}

void SortToFoldersDialog::_on_transfer_finished(const TransferOutcome& outcome)
{
    // The progress window goes first, so that it does not stand in the way of the message boxes
    // below.
    if (progress_) {
        progress_->finish();
        progress_->deleteLater();
        progress_ = nullptr;
    }
    // A failure to reopen the session is told separately and first, then the result of the files
    // themselves.
    if (outcome.reopen_failure) _show(*outcome.reopen_failure);
    _show_result(outcome.result);
    // Kept true until the result box is answered, so that done() refuses a cancel in the meantime.
    transferring_ = false;
    // The dialog closes as accepted whatever the result was; the box has already told the user
    // about failures.
    accept();
}

void SortToFoldersDialog::_show_result(const UserMessage& message)
{
    // The box reports how the transfer went: its icon is the message's, not a question's.
    // Enter acknowledges it (OK); opening the file manager is asked for by its own button.
    Prompter::Tone tone = Prompter::Tone::Information;
    // Information stands unless the message says otherwise.
    if (message.kind == UserMessage::Kind::Warning) tone = Prompter::Tone::Warning;
    else if (message.kind == UserMessage::Kind::Critical) tone = Prompter::Tone::Critical;
    const std::optional<int> choice =
        prompter_.choose(message.title, message.text, QString(),
                         {{QStringLiteral("Show Folder"), Prompter::ButtonRole::Accept},
                          {QStringLiteral("OK"), Prompter::ButtonRole::Reject, true}},
                         tone);
    // The answer is the position in the button list: 0 is Show Folder. OK gives 1 and a box closed
    // without a choice gives no value; both end here.
    if (choice != 0) return;
    const QString folder = dest_root();
    // A function set in open_folder_ takes the place of the desktop's own opener; both answer
    // whether the folder could be opened.
    const bool opened = open_folder_ ? open_folder_(folder) : QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    if (!opened)
        prompter_.information(QStringLiteral("Show Folder"),
                              QStringLiteral("No file manager could be started. The files are in:\n%1")
                                  .arg(QDir::toNativeSeparators(folder)));
}

// ---- Remembered per session --------------------------------------------------------------

void SortToFoldersDialog::_restore_remembered()
{
    const std::optional<SortMemory> memory = recall_sort_settings(session_name_);
    if (!memory) return;
    // Levels return in their stored order through add_level, which ignores repeats. Ids that
    // element_defs_ no longer knows are skipped, so the rest still come back.
    for (const std::string& id : memory->levels)
        if (element_defs_.find(id)) levels_editor_->add_level(QString::fromStdString(id));
    // Folders that are gone since are not brought back.
    if (!memory->template_root.isEmpty() && QFileInfo(memory->template_root).isDir())
        destination_->load_template(memory->template_root);
    // The destination comes after the template, so that with one loaded it is laid over the
    // template's tree. It is compared with dest_root() as it stands by then, and an equal path is
    // not set again.
    if (!memory->dest_root.isEmpty() && memory->dest_root != dest_root() && QFileInfo(memory->dest_root).isDir())
        destination_->set_destination(memory->dest_root);
}

void SortToFoldersDialog::_remember()
{
    // Settings are stored under the session's name; without one there is nothing to file them
    // under.
    if (session_name_.isEmpty()) return;
    // A dialog closed with nothing set does not overwrite what was remembered earlier.
    if (levels().empty() && dest_root().isEmpty() && template_root().isEmpty()) return;
    // A failed save is only logged, if the host gave a log, because it should not hold up closing
    // the dialog.
    if (!remember_sort_settings(session_name_, {levels(), template_root(), dest_root()}) && log_)
        log_(QStringLiteral("Could not keep the sort settings in %1").arg(sort_memory_path()),
             QStringLiteral("warning"));
}

void SortToFoldersDialog::_show(const UserMessage& message)
{
    switch (message.kind) {
    case UserMessage::Kind::Information: prompter_.information(message.title, message.text); break;
    case UserMessage::Kind::Warning: prompter_.warning(message.title, message.text); break;
    case UserMessage::Kind::Critical: prompter_.critical(message.title, message.text); break;
    }
}

// ---- Closing ----------------------------------------------------------------------------

void SortToFoldersDialog::done(int result)
{
    // Accept and reject both end in this method, so this one test also covers Escape and the
    // window's close button.
    if (transferring_ && result != QDialog::Accepted) return;  // no cancel once files move
    if (!closed_) {
        // Set first, so that a scan result arriving from here on is ignored, and so that a second
        // call does not save or abandon again.
        closed_ = true;
        // The settings are kept on cancel too, not just after a transfer.
        _remember();
        runner_->abandon_scan(parent());
    }
    QDialog::done(result);
}

int open_sort_dialog(QWidget* parent, Prompter& prompter, SortDialogHost host, const ElementDefs& element_defs,
                     const NamingInputs& naming_inputs)
{
    if (!host.parking) host.parking = parent;
    // The constructor already starts the scan; exec then runs the dialog until done() and returns
    // Accepted or Rejected. The dialog lives on the stack and is gone when this returns.
    SortToFoldersDialog dialog(std::move(host), prompter, element_defs, naming_inputs, parent);
    return dialog.exec();
}

} // namespace mql
