/*
 * Carries files between the folder tree and the unsorted list, and turns mouse, menu and keyboard
 * input into those moves. A drag runs as a nested event loop inside FileDragSession::run: the
 * source list stores its selection in the session, the target's dropEvent reads it back, and the
 * session is emptied when the loop returns. Menu commands skip the session and hand a captured
 * file list to the same move_to or back_to_unsorted. Both take files out of their old place before
 * adding them to the new one, so an entry that is no longer found is skipped. set_panel has to
 * link the two widgets before files can cross between them.
 */
#include "sorting/ui/folder_tree.h"

#include "ui/look.h"

#include "ui/prompter.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QBrush>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QItemSelection>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QSignalBlocker>

#include <algorithm>

namespace mql {

namespace {

// %1 is the background, which differs between the two lists; one arg() call fills both places
// where it appears.
const QString TREE_STYLE = look_sheet("QTreeView { background: %1; border: 1px solid @border; border-radius: 4px; color: @text; }"
    "QTreeView::item { padding: 2px 0px; }"
    "QTreeView::item:selected { background: @tree_selected; }"
    "QTreeView::item:hover { background: @base; }"
    "QTreeView::branch { background: %1; }"
    "QTreeView:focus { border: 2px solid @focus; }");

const QString MENU_STYLE = look_sheet("QMenu { background: @button; border: 1px solid @line; color: @text; }"
    "QMenu::item:selected { background: @menu_selected; }"
    "QMenu::item:disabled { color: @line; }");

const QString SEP = QString(QChar::fromLatin1(PATH_SEP));

QString name_of(const QString& path) { return QString::fromStdString(file_name_of(path.toStdString())); }

// The text only marks a drag as one of ours. The files themselves are read from the session, so
// the drop handlers check that as well.
bool payload_matches(const QMimeData* mime)
{
    return mime && mime->hasText() && mime->text() == QLatin1String(FILE_DRAG_PAYLOAD);
}

// Shift+F10 opens the context menu; on Windows the system already turns it into
// a context-menu event (as it does the Menu key everywhere).
bool is_menu_key(const QKeyEvent* event)
{
#ifdef Q_OS_WIN
    Q_UNUSED(event);
    return false;
#else
    // The keypad flag is masked out before the comparison, and the rest must be exactly Shift:
    // Ctrl+Shift+F10 does not open the menu.
    return event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
#endif
}

} // namespace

// ---- Drag session ---------------------------------------------------------------------

void FileDragSession::run(QWidget* source, const QList<DraggedFile>& files)
{
    if (files.isEmpty()) return;
    // Stored before the drag starts, because the enter, move and drop handlers read files() while
    // exec is still running.
    files_ = files;
    auto* drag = new QDrag(source);
    auto* mime = new QMimeData;
    mime->setText(QString::fromLatin1(FILE_DRAG_PAYLOAD));
    // The drag owns the mime data from here on, so only the drag has to be deleted below.
    drag->setMimeData(mime);
    if (exec) exec(*drag);
    else drag->exec(Qt::MoveAction);
    drag->deleteLater();
    // Reached after the drop has been handled. Clearing here keeps a later drop from picking up
    // the files of a finished drag.
    files_.clear();
}

// ---- FolderTree -------------------------------------------------------------------------

FolderTree::FolderTree(Prompter& prompter, FileDragSession& drag, QWidget* parent)
    : QTreeView(parent), prompter_(prompter), drag_(drag), model_(new FolderTreeModel(this))
{
    setModel(model_);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setAcceptDrops(true);
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setStyleSheet(TREE_STYLE.arg(look_sheet("@window")));
    setAccessibleName(QStringLiteral("Destination"));
    setAccessibleDescription(QStringLiteral("Folders under the destination root and the files planned for them. "
                                            "Menu key or Shift+F10: move a file or edit a folder."));
    // Expansion lives in the view, so it is copied to the nodes as it changes; that is how
    // to_model() can hand it on and a later fill can restore it.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) { model_->set_expanded(i, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) { model_->set_expanded(i, false); });
}

void FolderTree::fill(const PreviewModel& model)
{
    // Ends the running drag's claim before the nodes go away; its drop then finds an empty session
    // and is ignored.
    drag_.invalidate();
    model_->fill(model);
    // The model reset makes the view forget what was expanded, so this has to come after the fill.
    _apply_expansion();
}

void FolderTree::_apply_expansion()
{
    // setExpanded emits expanded, which writes the same true back to the node, so the loop does
    // not alter what it reads.
    for (const QModelIndex& f : model_->folders())
        if (model_->expanded(f)) setExpanded(f, true);
}

// A point over a file resolves to the folder holding it, so a drop on a file lands beside that
// file.
QModelIndex FolderTree::folder_at(const QPoint& pos) const { return model_->folder_of(indexAt(pos)); }

QList<DraggedFile> FolderTree::drag_files() const
{
    QList<DraggedFile> files;
    for (const QModelIndex& i : selectionModel()->selectedIndexes()) {
        // Folders can be selected too, but they are not draggable content: a mixed selection
        // carries just its files.
        if (model_->kind(i) != FolderTreeModel::Kind::File) continue;
        // The parent's subpath goes along because one source may be planned in several folders;
        // path and folder together tell find_file which entry is meant.
        files << DraggedFile{DraggedFile::From::Tree, model_->item_data(i), model_->item_data(i.parent())};
    }
    return files;
}

void FolderTree::set_panel(UnassignedPanel* panel)
{
    panel_ = panel;
    // Links the opposite direction as well, so one call is enough for the panel's menu and for
    // drops onto it.
    if (panel_) panel_->set_tree(this);
}

// Works on the session's own list, so it has to run while the drag is in progress.
bool FolderTree::drop_on(const QModelIndex& folder_index) { return move_to(drag_.files(), folder_index); }

bool FolderTree::move_to(const QList<DraggedFile>& files, const QModelIndex& folder_index)
{
    // Rejects a bad target before anything is removed; files taken out first would have nowhere to
    // go.
    if (!model_->is_folder(folder_index) || files.isEmpty()) return false;
    // Taking files out can shift the target's row. With a file at row 0 and the target at row 3
    // under the same parent, the target is at row 2 after the removal, and a plain index would be
    // stale.
    const QPersistentModelIndex folder(folder_index);

    // The panel's files, taken in one pass.
    QStringList from_panel;
    for (const DraggedFile& f : files)
        if (f.from == DraggedFile::From::Panel) from_panel << f.path;
    // Counts how many entries of each path the panel really gave up, since the same source can be
    // listed more than once. If a path is asked for three times and the panel held two, the count
    // is 2 and the third request is skipped below.
    QHash<QString, int> taken;
    if (panel_ && !from_panel.isEmpty())
        for (const QString& p : panel_->take(from_panel)) ++taken[p];

    // Collects what was actually removed, in the order of `files`, even when tree and panel
    // entries are mixed. A file already in the target folder is taken out too and so ends up at
    // its end.
    QStringList moved;
    for (const DraggedFile& f : files) {
        if (f.from == DraggedFile::From::Panel) {
            auto it = taken.find(f.path);
            if (it == taken.end() || it.value() == 0) continue;
            --it.value();
            moved << f.path;
        } else if (model_->remove_file(model_->find_file(f.path, f.folder))) {
            moved << f.path;
        }
    }
    // Nothing was found, so the selection stays as it is and no change is announced.
    if (moved.isEmpty()) return false;
    // The files go in as one block, which is what lets the selection below be a single range.
    const QModelIndex first = model_->add_files(folder, moved);
    setExpanded(folder, true);
    clearSelection();
    // Last row of the block: with first at row 5 and three files moved, 5 + 3 - 1 = 7.
    const QModelIndex last = model_->index(first.row() + static_cast<int>(moved.size()) - 1, 0, folder);
    selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::Select);
    // The keyboard goes on from the first moved file.
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    emit changed();
    return true;
}

// Replaces the base class's drag, which would build its own mime data from the model and try to
// remove the dragged rows after a move. Here the drop handler does the removing.
void FolderTree::startDrag(Qt::DropActions) { drag_.run(this, drag_files()); }

void FolderTree::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepted anywhere over the widget; whether the spot under the pointer can take the files is
    // decided on each move event.
    if (payload_matches(event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void FolderTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (payload_matches(event->mimeData()) && folder_at(event->position().toPoint()).isValid())
        event->acceptProposedAction();
    else event->ignore();
}

void FolderTree::dropEvent(QDropEvent* event)
{
    // The folder is resolved from the drop position again rather than remembered from the last
    // move event.
    const QModelIndex folder = folder_at(event->position().toPoint());
    // An empty session means the lists were refilled during the drag, so there is nothing left to
    // move even though the payload text still matches.
    if (!payload_matches(event->mimeData()) || !folder.isValid() || drag_.files().isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    drop_on(folder);
}

bool FolderTree::back_to_unsorted(const QList<DraggedFile>& files)
{
    if (!panel_) return false;
    std::vector<std::string> back;
    for (const DraggedFile& f : files) {
        // Entries that came from the panel are already unsorted; adding them again would duplicate
        // them.
        if (f.from != DraggedFile::From::Tree) continue;
        // An entry that cannot be found gives an invalid index, which remove_file refuses, so it
        // is not added to the panel either.
        if (model_->remove_file(model_->find_file(f.path, f.folder))) back.push_back(f.path.toStdString());
    }
    if (back.empty()) return false;
    // The panel emits its own changed for the addition; the signal below reports the tree's side.
    panel_->add_files(back);
    emit changed();
    return true;
}

QList<DraggedFile> FolderTree::files_for(const QModelIndex& index) const
{
    if (model_->kind(index) != FolderTreeModel::Kind::File) return {};
    // Acting on one of several selected files acts on all of them, while a file outside the
    // selection is handled alone and leaves the selection untouched.
    if (selectionModel()->isSelected(index)) return drag_files();
    return {DraggedFile{DraggedFile::From::Tree, model_->item_data(index), model_->item_data(index.parent())}};
}

QMenu* FolderTree::move_to_menu(const QList<DraggedFile>& files, QWidget* parent)
{
    auto* menu = new QMenu(QStringLiteral("Move to\u2026"), parent);
    menu->setStyleSheet(MENU_STYLE);
    menu->setAccessibleName(QStringLiteral("Move to folder"));
    // folders() lists a parent before its subfolders, so the indented entries read like the tree
    // itself.
    for (const QModelIndex& folder : model_->folders()) {
        // Counts the ancestors. A top-level folder has depth 0 and no indent; one two levels down
        // has depth 2 and gets 2 * 3 = 6 spaces.
        int depth = 0;
        for (QModelIndex up = folder.parent(); up.isValid(); up = up.parent()) ++depth;
        const QString label = folder.data().toString();
        QAction* act = menu->addAction(QString(depth * 3, QLatin1Char(' ')) + label);
        act->setToolTip(model_->is_root_bucket(folder) ? QStringLiteral("The destination root")
                                                       : model_->item_data(folder));
        // The menu may outlive its target. The persistent index turns invalid if the folder is
        // removed, and the action then does nothing.
        const QPersistentModelIndex target(folder);
        // The file list is captured by value, so the action does not depend on the drag session or
        // on the selection at the time it fires.
        connect(act, &QAction::triggered, this, [this, files, target] {
            if (target.isValid()) move_to(files, target);
        });
    }
    return menu;
}

// ---- Context menu -----------------------------------------------------------------------

QMenu* FolderTree::context_menu_for(const QModelIndex& index)
{
    // For an invalid index kind() reports the hidden root, a folder, so empty space falls through
    // to the is_folder check below and gets no menu.
    if (model_->kind(index) == FolderTreeModel::Kind::File) {
        // Fixed when the menu is built, so both commands act on the same files.
        const QList<DraggedFile> files = files_for(index);
        auto* menu = new QMenu(this);
        menu->setStyleSheet(MENU_STYLE);
        menu->setAccessibleName(QStringLiteral("File options"));
        // The submenu has this menu as its parent and is deleted along with it.
        menu->addMenu(move_to_menu(files, menu));
        QAction* back = menu->addAction(QStringLiteral("Back to Unsorted"));
        back->setEnabled(panel_ != nullptr);
        connect(back, &QAction::triggered, this, [this, files] { back_to_unsorted(files); });
        return menu;
    }
    if (!model_->is_folder(index)) return nullptr;
    // The commands may run after rows have shifted, so they hold the folder by persistent index.
    const QPersistentModelIndex item(index);
    auto* menu = new QMenu(this);
    menu->setStyleSheet(MENU_STYLE);
    menu->setAccessibleName(QStringLiteral("Folder options"));
    QAction* add = menu->addAction(QStringLiteral("Add Subfolder"));
    QAction* rename = menu->addAction(QStringLiteral("Rename"));
    menu->addSeparator();
    QAction* del = menu->addAction(QStringLiteral("Delete"));
    // The root stands for the destination root itself: it keeps its name.
    rename->setEnabled(!model_->is_root_bucket(index));
    // This is where deletion is limited to empty folders. Entries already at the destination count
    // as rows too, so a folder showing just those cannot be deleted.
    del->setEnabled(model_->rowCount(index) == 0);
    connect(add, &QAction::triggered, this, [this, item] { _add_subfolder(item); });
    connect(rename, &QAction::triggered, this, [this, item] { _rename_folder(item); });
    connect(del, &QAction::triggered, this, [this, item] { _delete_folder(item); });
    return menu;
}

void FolderTree::_show_context_menu(const QModelIndex& index, const QPoint& pos)
{
    QMenu* menu = context_menu_for(index);
    if (!menu) return;
    // exec blocks until the menu closes, and the chosen action runs within it; deletion is left to
    // the event loop.
    menu->exec(viewport()->mapToGlobal(pos));
    menu->deleteLater();
}

void FolderTree::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // A keyboard request has no useful pointer position, so the menu opens at the centre of the
    // current item. Without a current item the index is invalid and no menu appears.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex current = currentIndex();
        _show_context_menu(current, visualRect(current).center());
        return;
    }
    const QPoint pos = viewport()->mapFromGlobal(event->globalPos());
    _show_context_menu(indexAt(pos), pos);
}

void FolderTree::keyPressEvent(QKeyEvent* event)
{
    if (is_menu_key(event)) {
        // Reuses the keyboard path of contextMenuEvent; the positions may stay empty because that
        // path does not read them.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void FolderTree::_add_subfolder(const QModelIndex& parent)
{
    if (!model_->is_folder(parent)) return;
    // The tree can be refilled or edited while the prompt is open, so the parent is tracked and
    // checked again afterwards.
    const QPersistentModelIndex keep(parent);
    const std::optional<QString> text = prompter_.get_text(QStringLiteral("New Folder"), QStringLiteral("Folder name:"));
    if (!text || !keep.isValid()) return;
    const QString name = text->trimmed();
    // A name of spaces alone counts as no name and changes nothing.
    if (name.isEmpty()) return;
    // Under the destination root the name alone is the subpath (the same directory as
    // "./name", and the one the destination overlay finds).
    const QString parent_sub = model_->is_root_bucket(keep) ? QString() : model_->item_data(keep);
    // With / as SEP, adding "CamA" in "Day1" gives "Day1/CamA"; added in the root bucket it is
    // just "CamA".
    const QString sub = parent_sub.isEmpty() ? name : parent_sub + SEP + name;
    model_->add_folder(keep, name, sub);
    setExpanded(keep, true);
    emit changed();
}

void FolderTree::_rename_folder(const QModelIndex& index)
{
    if (!model_->is_folder(index) || model_->is_root_bucket(index)) return;
    // Held across the prompt for the same reason as in _add_subfolder.
    const QPersistentModelIndex keep(index);
    const std::optional<QString> text = prompter_.get_text(QStringLiteral("Rename Folder"), QStringLiteral("New name:"),
                                                           model_->data(index).toString().trimmed());
    if (!text || !keep.isValid()) return;
    const QString name = text->trimmed();
    if (name.isEmpty()) return;
    const QString old_sub = model_->item_data(keep);
    // Swaps the last component and keeps the rest. With / as SEP, renaming "A/B/C" to "X" cuts at
    // 3, leaving "A/B" and giving "A/B/X". A subpath without SEP gives -1, so the new name is the
    // whole subpath.
    const int cut = old_sub.lastIndexOf(SEP);
    const QString parent = cut < 0 ? QString() : old_sub.left(cut);
    const QString new_sub = parent.isEmpty() ? name : parent + SEP + name;
    // Also rewrites the subpaths of the folders below, which begin with the old one.
    model_->rename_folder(keep, name, new_sub);
    emit changed();
}

void FolderTree::_delete_folder(const QModelIndex& index)
{
    if (!model_->is_folder(index)) return;
    // Removes the folder with everything under it; no emptiness check happens here, the menu entry
    // makes it.
    model_->remove_folder(index);
    emit changed();
}

// ---- UnassignedPanel ----------------------------------------------------------------------

UnassignedPanel::UnassignedPanel(FileDragSession& drag, QWidget* parent) : QTreeWidget(parent), drag_(drag)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setDragEnabled(true);
    // Files dropped back here stay out of the transfer.
    setDragDropMode(QAbstractItemView::DragDrop);
    setAcceptDrops(true);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setStyleSheet(TREE_STYLE.arg(look_sheet("@darker")));
    setAccessibleName(QStringLiteral("Unsorted Clips"));
    setAccessibleDescription(
        QStringLiteral("Files that have no folder yet. Menu key or Shift+F10: move a file to a folder."));
}

QTreeWidgetItem* UnassignedPanel::_make_item(const QString& src_path) const
{
    static const QIcon icon(QStringLiteral(":/look/file.png"));
    const QString filename = name_of(src_path);
    // Whether a file is missing is decided when its item is made, and later changes to missing_ do
    // not touch it.
    if (missing_.contains(src_path)) {
        const QString text = filename + QString::fromUtf8(MISSING_SUFFIX);
        auto* item = new QTreeWidgetItem(QStringList{text});
        item->setData(0, ROLE_TYPE, QString::fromLatin1(KIND_FILE));
        // The full source path identifies the item: paths(), take() and the drag all read it back
        // from here, while the visible text is just for display.
        item->setData(0, ROLE_DATA, src_path);
        item->setData(0, Qt::AccessibleTextRole, text);
        item->setToolTip(0, QStringLiteral("Missing on disk: %1").arg(QDir::toNativeSeparators(src_path)));
        item->setForeground(0, tone_foreground(Tone::Missing));
        item->setIcon(0, icon);
        // Drop is left out, so a file is no drop target of its own; the panel's own drop handlers
        // deal with drops as a whole.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsSelectable);
        return item;
    }
    auto* item = new QTreeWidgetItem(QStringList{filename});
    item->setData(0, ROLE_TYPE, QString::fromLatin1(KIND_FILE));
    item->setData(0, ROLE_DATA, src_path);
    item->setData(0, Qt::AccessibleTextRole, filename);
    item->setToolTip(0, QDir::toNativeSeparators(src_path));
    item->setIcon(0, icon);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsSelectable);
    return item;
}

void UnassignedPanel::add_file(const QString&, const QString& src_path)
{
    addTopLevelItem(_make_item(src_path));
    emit changed();
}

void UnassignedPanel::add_files(const std::vector<std::string>& src_paths)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(src_paths.size()));
    // Items are gathered first and inserted together, so the view updates once instead of once per
    // file.
    for (const std::string& p : src_paths) items << _make_item(QString::fromStdString(p));
    addTopLevelItems(items);
    emit changed();
}

void UnassignedPanel::fill(const std::vector<std::string>& src_paths)
{
    drag_.invalidate();
    // Silences the changed that add_files emits. The blocker covers this widget's signals and not
    // those of its internal model, so the view still follows the new rows.
    const QSignalBlocker quiet(this);
    clear();
    add_files(src_paths);
}

void UnassignedPanel::set_missing(QSet<QString> paths)
{
    // Call this before fill: existing items keep the look they were made with.
    missing_ = std::move(paths);
}

std::vector<std::string> UnassignedPanel::paths() const
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(topLevelItemCount()));
    for (int i = 0; i < topLevelItemCount(); ++i)
        out.push_back(topLevelItem(i)->data(0, ROLE_DATA).toString().toStdString());
    return out;
}

QList<DraggedFile> UnassignedPanel::drag_files() const
{
    QList<DraggedFile> files;
    // Walks the rows instead of asking for the selection, so the order is that of the list and not
    // the order of clicking.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (item->isSelected()) files << DraggedFile{DraggedFile::From::Panel, item->data(0, ROLE_DATA).toString(), {}};
    }
    return files;
}

QStringList UnassignedPanel::take(const QStringList& src_paths)
{
    // Counts requests per path, so duplicates are matched one for one: asked for "a" twice with
    // three "a" rows, it removes the upper two. The result follows the panel's order, not the
    // order of src_paths.
    QHash<QString, int> wanted;
    for (const QString& p : src_paths) ++wanted[p];
    QStringList found;
    QList<QTreeWidgetItem*> keep;
    QList<QTreeWidgetItem*> gone;
    const int n = topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        const QString path = item->data(0, ROLE_DATA).toString();
        auto it = wanted.find(path);
        if (it != wanted.end() && it.value() > 0) {
            --it.value();
            found << path;
            gone << item;
        }
    }
    if (gone.isEmpty()) return found;
    // Removing singly costs an index lookup per item, so it is kept for small shares, under an
    // eighth of the rows. Of 100 rows, 12 go one by one (96 < 100), while 13 (104) cause a
    // rebuild.
    if (gone.size() * 8 < n) {
        for (QTreeWidgetItem* item : gone) delete takeTopLevelItem(indexOfTopLevelItem(item));
    } else {
        // Many at once: rebuild the list rather than remove item by item.
        QList<QTreeWidgetItem*> all;
        while (topLevelItemCount() > 0) all << takeTopLevelItem(topLevelItemCount() - 1);
        // The items were taken from the end, which needs no shifting of rows, so the list is
        // backwards until it is reversed here.
        std::reverse(all.begin(), all.end());
        const QSet<QTreeWidgetItem*> drop(gone.begin(), gone.end());
        for (QTreeWidgetItem* item : all)
            if (!drop.contains(item)) keep << item;
        // The kept items return in their old order. Taken items belong to no widget, so those in
        // gone have to be deleted by hand below.
        addTopLevelItems(keep);
        qDeleteAll(gone);
    }
    return found;
}

void UnassignedPanel::startDrag(Qt::DropActions)
{
    // Bypasses the base class's drag, which would delete the selected rows itself after a move.
    // The tree takes them out through take() instead.
    drag_.run(this, drag_files());
    emit changed();
}

bool UnassignedPanel::_carries_tree_files() const
{
    // False for an empty session and for the panel's own files, so dragging within the panel is
    // refused.
    return std::any_of(drag_.files().begin(), drag_.files().end(),
                       [](const DraggedFile& f) { return f.from == DraggedFile::From::Tree; });
}

void UnassignedPanel::dragEnterEvent(QDragEnterEvent* event)
{
    if (payload_matches(event->mimeData()) && _carries_tree_files()) event->acceptProposedAction();
    else event->ignore();
}

void UnassignedPanel::dragMoveEvent(QDragMoveEvent* event)
{
    if (payload_matches(event->mimeData()) && _carries_tree_files()) event->acceptProposedAction();
    else event->ignore();
}

void UnassignedPanel::dropEvent(QDropEvent* event)
{
    if (!payload_matches(event->mimeData()) || !tree_ || !_carries_tree_files()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The tree removes the files from their folders and appends them to its panel, so nothing is
    // inserted here.
    tree_->back_to_unsorted(drag_.files());
}

QList<DraggedFile> UnassignedPanel::files_for(int row) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    // An out-of-range row, such as -1 for no current item, has no item and gives an empty list.
    if (!item) return {};
    if (item->isSelected()) return drag_files();
    return {DraggedFile{DraggedFile::From::Panel, item->data(0, ROLE_DATA).toString(), {}}};
}

QMenu* UnassignedPanel::context_menu_for(int row)
{
    if (!tree_ || !topLevelItem(row)) return nullptr;
    auto* menu = new QMenu(this);
    menu->setStyleSheet(MENU_STYLE);
    menu->setAccessibleName(QStringLiteral("File options"));
    // The actions live in the tree and call its move_to, which takes the files back out of this
    // panel.
    menu->addMenu(tree_->move_to_menu(files_for(row), menu));
    return menu;
}

void UnassignedPanel::_show_context_menu(int row, const QPoint& pos)
{
    QMenu* menu = context_menu_for(row);
    if (!menu) return;
    menu->exec(viewport()->mapToGlobal(pos));
    menu->deleteLater();
}

void UnassignedPanel::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex current = currentIndex();
        // With no current item the row is -1, for which context_menu_for returns null.
        _show_context_menu(current.row(), visualRect(current).center());
        return;
    }
    const QPoint pos = viewport()->mapFromGlobal(event->globalPos());
    const QModelIndex at = indexAt(pos);
    if (at.isValid()) _show_context_menu(at.row(), pos);
}

void UnassignedPanel::keyPressEvent(QKeyEvent* event)
{
    if (is_menu_key(event)) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace mql
