#pragma once
// The sort dialog's two lists: the destination tree (folders that will exist
// under the destination root, each with the files planned for it; a view on
// FolderTreeModel) and the unsorted panel (files without a folder yet). Files
// move between them by drag and drop (back into the panel too), or from the
// keyboard through the context menu (the Menu key or Shift+F10: "Move to…" a
// folder, "Back to Unsorted"); the tree's context menu also adds, renames and
// deletes folders.
//
// A drag carries the text "mql_file_drag". What it moves travels in the
// dialog's drag session as identifiers (where each file came from and its
// source path) that the drop looks up: never as items, which a refill of either
// list may delete while the drag runs. A refill also ends the session's claim:
// a drop of a drag that began before it does nothing.
#include "sorting/sort_plan.h"
#include "sorting/ui/folder_tree_model.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <vector>

class QDrag;
class QMenu;

namespace mql {

class Prompter;
class UnassignedPanel;

inline constexpr const char* FILE_DRAG_PAYLOAD = "mql_file_drag";

// One dragged file: the list it came from, its source path and, from the tree,
// the subpath of the folder that held it.
struct DraggedFile {
    enum class From { Tree, Panel };
    From from = From::Panel;
    QString path;
    QString folder;
    bool operator==(const DraggedFile&) const = default;
};

// The drag in progress between the tree and the panel of one dialog.
class FileDragSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The files of the drag in progress; empty when none runs or after `invalidate`.
    const QList<DraggedFile>& files() const { return files_; }
    // Starts a drag with the payload from `source` carrying `files`, and returns when
    // it has ended (dropped or cancelled). Nothing happens for an empty list.
    void run(QWidget* source, const QList<DraggedFile>& files);
    // The lists were refilled: what the current drag carries is gone.
    void invalidate() { files_.clear(); }
    // Runs the drag (the default calls QDrag::exec with the move action). Tests
    // replace it to act while the drag's event loop would run.
    std::function<void(QDrag& drag)> exec;

private:
    QList<DraggedFile> files_;
};

class FolderTree : public QTreeView {
    Q_OBJECT
public:
    FolderTree(Prompter& prompter, FileDragSession& drag, QWidget* parent = nullptr);

    FolderTreeModel* tree_model() const { return model_; }
    // Where drops from the panel take their files from, and where files go back to.
    void set_panel(UnassignedPanel* panel);

    // Replaces the whole content with the tree of `model` (its unsorted list aside).
    void fill(const PreviewModel& model);
    // The current content as a model (unsorted list empty).
    PreviewModel to_model() const { return model_->to_model(); }
    // The plan (subpath -> sources in child order, "." for an empty subpath) and the
    // sources of file items without a folder parent.
    ReadPlan read_plan() const { return model_->read_plan(); }
    // The root bucket shows the destination root's folder name.
    void set_root_name(const QString& dest_root) { model_->set_root_name(dest_root); }

    // The folder under a viewport point: the item there if it is a folder, else its
    // nearest folder ancestor; invalid over empty space.
    QModelIndex folder_at(const QPoint& pos) const;
    // What a drag from here carries: the selected file items, in selection order.
    QList<DraggedFile> drag_files() const;
    // Moves the files of the drag session to the end of `folder` (each looked up where
    // the drag found it; one gone meanwhile is left out), expands the folder and
    // selects exactly them; emits `changed`. False when nothing moved.
    bool drop_on(const QModelIndex& folder);
    // The same for `files` (from either list): moved to the end of `folder`.
    bool move_to(const QList<DraggedFile>& files, const QModelIndex& folder);
    // Takes the tree's `files` out of their folders and appends them to the
    // panel, where the transfer leaves them out; emits `changed`. False when
    // none was found.
    bool back_to_unsorted(const QList<DraggedFile>& files);
    // What a menu or key acts on: the selected files when `index` is one of
    // them, else the file at `index` alone.
    QList<DraggedFile> files_for(const QModelIndex& index) const;
    // "Move to…": one entry per folder, indented by depth, that moves `files` there.
    QMenu* move_to_menu(const QList<DraggedFile>& files, QWidget* parent);

    // The context menu of a folder item ("Add Subfolder", "Rename", "Delete") or
    // of a file item ("Move to…", "Back to Unsorted"); null for anything else.
    // The caller owns it.
    QMenu* context_menu_for(const QModelIndex& index);
    void _add_subfolder(const QModelIndex& parent);
    void _rename_folder(const QModelIndex& index);
    void _delete_folder(const QModelIndex& index);

signals:
    void changed();

protected:
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // From the mouse at the item under it; from the keyboard at the current item.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _show_context_menu(const QModelIndex& index, const QPoint& pos);
    void _apply_expansion();

    Prompter& prompter_;
    FileDragSession& drag_;
    FolderTreeModel* model_ = nullptr;
    UnassignedPanel* panel_ = nullptr;
};

class UnassignedPanel : public QTreeWidget {
    Q_OBJECT
public:
    explicit UnassignedPanel(FileDragSession& drag, QWidget* parent = nullptr);

    // Appends a top-level file item and emits `changed`.
    void add_file(const QString& filename, const QString& src_path);
    // Appends one item per source path and emits `changed` once.
    void add_files(const std::vector<std::string>& src_paths);
    // Replaces the content (no `changed`); ends the claim of a drag in progress.
    void fill(const std::vector<std::string>& src_paths);
    int file_count() const { return topLevelItemCount(); }
    std::vector<std::string> paths() const;
    // Source paths not on disk: their items say so from the next fill or add on.
    void set_missing(QSet<QString> paths);
    // What a drag from here carries: the selected file items, top to bottom.
    QList<DraggedFile> drag_files() const;
    // Takes out the items of these source paths (one each); the paths found.
    QStringList take(const QStringList& src_paths);
    // The tree the files go to ("Move to…") and come back from (a drop here).
    void set_tree(FolderTree* tree) { tree_ = tree; }
    // The selected files when the item at `row` is one of them, else that file alone.
    QList<DraggedFile> files_for(int row) const;
    // The context menu of a file: "Move to…" with the tree's folders; null for
    // empty space. The caller owns it.
    QMenu* context_menu_for(int row);

signals:
    void changed();

protected:
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTreeWidgetItem* _make_item(const QString& src_path) const;
    bool _carries_tree_files() const;
    void _show_context_menu(int row, const QPoint& pos);

    FileDragSession& drag_;
    FolderTree* tree_ = nullptr;
    QSet<QString> missing_;
};

} // namespace mql
