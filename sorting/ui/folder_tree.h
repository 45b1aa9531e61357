#pragma once
// The sort dialog's two lists: the destination tree (folders that will exist
// under the destination root, each with the files planned for it) and the
// unsorted panel (files without a folder yet). Files move between them by drag
// and drop; the tree's context menu adds, renames and deletes folders.
//
// Every item carries its kind under ROLE_TYPE ("folder", "file", "existing") and
// its datum under ROLE_DATA (folder subpath, source path, or existing file path).
// A drag carries the text "mql_file_drag"; the dragged items travel in the
// process-wide drag list, valid while the drag runs.
#include "sorting/sort_plan.h"

#include <QList>
#include <QString>
#include <QTreeWidget>

#include <vector>

class QMenu;

namespace mql {

class Prompter;

inline constexpr int ROLE_TYPE = Qt::UserRole;
inline constexpr int ROLE_DATA = Qt::UserRole + 1;
// Folders painted as already present at the destination.
inline constexpr int ROLE_EXISTING = Qt::UserRole + 2;

inline constexpr const char* KIND_FOLDER = "folder";
inline constexpr const char* KIND_FILE = "file";
inline constexpr const char* KIND_EXISTING = "existing";
inline constexpr const char* FILE_DRAG_PAYLOAD = "mql_file_drag";
inline constexpr const char* EXISTING_COLOUR = "#5588bb";

// The items of the drag in progress (empty when no drag runs).
QList<QTreeWidgetItem*>& _current_drag();

QString item_kind(const QTreeWidgetItem* item);
QString item_data(const QTreeWidgetItem* item);

class FolderTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit FolderTree(Prompter& prompter, QWidget* parent = nullptr);

    static QTreeWidgetItem* _make_folder_item(const QString& label, const QString& subpath);
    static QTreeWidgetItem* _make_file_item(const QString& filename, const QString& src_path);
    static QTreeWidgetItem* _make_existing_item(const QString& path);

    // The plan (subpath -> sources in child order, "." for an empty subpath) and the
    // sources of file items without a folder parent.
    ReadPlan read_plan() const;

    // Replaces the whole content with the tree of `model` (its unsorted list aside).
    void fill(const PreviewModel& model);
    // The current content as a model (unsorted list empty).
    PreviewModel to_model() const;

    // The folder under a viewport point: the item there if it is a folder, else its
    // nearest folder ancestor; null over empty space.
    QTreeWidgetItem* folder_at(const QPoint& pos) const;
    static QTreeWidgetItem* folder_of(QTreeWidgetItem* item);
    // What a drag from here carries: the selected file items, in selection order.
    QList<QTreeWidgetItem*> drag_items() const;
    // Moves the items of the drag list to the end of `folder`, expands it and
    // selects exactly them; emits `changed`. False when the list is empty.
    bool drop_on(QTreeWidgetItem* folder);

    // The context menu of a folder item ("Add Subfolder", "Rename", "Delete"); null
    // for anything else. The caller owns it.
    QMenu* context_menu_for(QTreeWidgetItem* item);
    void _add_subfolder(QTreeWidgetItem* parent);
    void _rename_folder(QTreeWidgetItem* item);
    void _delete_folder(QTreeWidgetItem* item);
    // Re-paths every folder below `item` from `old_sub` to `new_sub`.
    static void _repath_subtree(QTreeWidgetItem* item, const QString& old_sub, const QString& new_sub);

signals:
    void changed();

protected:
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void _show_context_menu(const QPoint& pos);

    Prompter& prompter_;
};

class UnassignedPanel : public QTreeWidget {
    Q_OBJECT
public:
    explicit UnassignedPanel(QWidget* parent = nullptr);

    // Appends a top-level file item and emits `changed`.
    void add_file(const QString& filename, const QString& src_path);
    // Appends one item per source path and emits `changed` once.
    void add_files(const std::vector<std::string>& src_paths);
    int file_count() const { return topLevelItemCount(); }
    std::vector<std::string> paths() const;
    // What a drag from here carries: the selected file items, top to bottom.
    QList<QTreeWidgetItem*> drag_items() const;

signals:
    void changed();

protected:
    void startDrag(Qt::DropActions supported) override;
};

// Puts `items` into the drag list, runs a drag with the payload and empties the
// list afterwards. Nothing happens for an empty list.
void run_file_drag(QWidget* source, const QList<QTreeWidgetItem*>& items);

} // namespace mql
