#include "sorting/ui/folder_tree.h"

#include "ui/prompter.h"

#include <QBrush>
#include <QColor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QMenu>
#include <QMimeData>

#include <functional>

namespace mql {

namespace {

const QString TREE_STYLE = QStringLiteral(
    "QTreeWidget { background: %1; border: 1px solid #3a3a3a; border-radius: 4px; color: #d4d4d4; }"
    "QTreeWidget::item { padding: 2px 0px; }"
    "QTreeWidget::item:selected { background: #2a3a4a; }"
    "QTreeWidget::item:hover { background: #252525; }"
    "QTreeWidget::branch { background: #1e1e1e; }");

const QString MENU_STYLE = QStringLiteral(
    "QMenu { background: #2d2d2d; border: 1px solid #555; color: #d4d4d4; }"
    "QMenu::item:selected { background: #3a4a5a; }"
    "QMenu::item:disabled { color: #555; }");

const QString SEP = QString(QChar::fromLatin1(PATH_SEP));

QString file_label(const QString& filename) { return QStringLiteral("   ") + filename; }

QString name_of(const QString& path) { return QString::fromStdString(file_name_of(path.toStdString())); }

void paint_existing(QTreeWidgetItem* item)
{
    item->setForeground(0, QBrush(QColor(QString::fromLatin1(EXISTING_COLOUR))));
}

QTreeWidgetItem* item_from_model(const PreviewItem& p, std::vector<std::pair<QTreeWidgetItem*, bool>>& expand)
{
    QTreeWidgetItem* item = nullptr;
    switch (p.kind) {
    case PreviewItem::Kind::Folder:
        item = FolderTree::_make_folder_item(QString::fromStdString(p.label), QString::fromStdString(p.data));
        if (p.existing) {
            paint_existing(item);
            item->setData(0, ROLE_EXISTING, true);
        }
        break;
    case PreviewItem::Kind::File:
        item = FolderTree::_make_file_item(QString::fromStdString(p.label), QString::fromStdString(p.data));
        break;
    case PreviewItem::Kind::Existing:
        item = FolderTree::_make_existing_item(QString::fromStdString(p.data));
        break;
    }
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(p.children.size()));
    for (const auto& c : p.children) children << item_from_model(*c, expand);
    item->addChildren(children);
    if (p.expanded) expand.emplace_back(item, true);
    return item;
}

std::unique_ptr<PreviewItem> model_from_item(const QTreeWidgetItem* item)
{
    auto out = std::make_unique<PreviewItem>();
    const QString kind = item_kind(item);
    out->data = item_data(item).toStdString();
    if (kind == QLatin1String(KIND_FOLDER)) {
        out->kind = PreviewItem::Kind::Folder;
        out->label = item->text(0).toStdString();
        out->existing = item->data(0, ROLE_EXISTING).toBool();
    } else if (kind == QLatin1String(KIND_FILE)) {
        out->kind = PreviewItem::Kind::File;
        out->label = file_name_of(out->data);
    } else {
        out->kind = PreviewItem::Kind::Existing;
        out->label = file_name_of(out->data);
        out->existing = true;
    }
    out->expanded = item->isExpanded();
    for (int i = 0; i < item->childCount(); ++i) out->children.push_back(model_from_item(item->child(i)));
    return out;
}

// Detaches an item from its parent, or from its own widget's top level.
void detach(QTreeWidgetItem* item)
{
    if (QTreeWidgetItem* parent = item->parent()) {
        parent->removeChild(item);
    } else if (QTreeWidget* tree = item->treeWidget()) {
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(item));
    }
}

} // namespace

QList<QTreeWidgetItem*>& _current_drag()
{
    static QList<QTreeWidgetItem*> list;
    return list;
}

QString item_kind(const QTreeWidgetItem* item) { return item ? item->data(0, ROLE_TYPE).toString() : QString(); }
QString item_data(const QTreeWidgetItem* item) { return item ? item->data(0, ROLE_DATA).toString() : QString(); }

void run_file_drag(QWidget* source, const QList<QTreeWidgetItem*>& items)
{
    if (items.isEmpty()) return;
    _current_drag() = items;
    auto* drag = new QDrag(source);
    auto* mime = new QMimeData;
    mime->setText(QString::fromLatin1(FILE_DRAG_PAYLOAD));
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
    _current_drag().clear();
}

// ---- FolderTree -----------------------------------------------------------------

FolderTree::FolderTree(Prompter& prompter, QWidget* parent) : QTreeWidget(parent), prompter_(prompter)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setAcceptDrops(true);
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setStyleSheet(TREE_STYLE.arg(QStringLiteral("#1e1e1e")));
    setAccessibleName(QStringLiteral("Destination"));
    setAccessibleDescription(QStringLiteral("Folders under the destination root and the files planned for them"));
    connect(this, &QWidget::customContextMenuRequested, this, &FolderTree::_show_context_menu);
}

QTreeWidgetItem* FolderTree::_make_folder_item(const QString& label, const QString& subpath)
{
    auto* item = new QTreeWidgetItem(QStringList{label});
    item->setData(0, ROLE_TYPE, QString::fromLatin1(KIND_FOLDER));
    item->setData(0, ROLE_DATA, subpath);
    item->setData(0, Qt::AccessibleTextRole, label);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsSelectable);
    return item;
}

QTreeWidgetItem* FolderTree::_make_file_item(const QString& filename, const QString& src_path)
{
    auto* item = new QTreeWidgetItem(QStringList{file_label(filename)});
    item->setData(0, ROLE_TYPE, QString::fromLatin1(KIND_FILE));
    item->setData(0, ROLE_DATA, src_path);
    item->setData(0, Qt::AccessibleTextRole, filename);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsSelectable);
    return item;
}

QTreeWidgetItem* FolderTree::_make_existing_item(const QString& path)
{
    const QString filename = name_of(path);
    auto* item = new QTreeWidgetItem(QStringList{file_label(filename)});
    item->setData(0, ROLE_TYPE, QString::fromLatin1(KIND_EXISTING));
    item->setData(0, ROLE_DATA, path);
    item->setData(0, Qt::AccessibleTextRole, filename);
    item->setFlags(Qt::ItemIsEnabled);
    paint_existing(item);
    return item;
}

ReadPlan FolderTree::read_plan() const
{
    ReadPlan out;
    std::function<void(const QTreeWidgetItem*)> walk = [&](const QTreeWidgetItem* item) {
        const QString kind = item_kind(item);
        if (kind == QLatin1String(KIND_FOLDER)) {
            for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
        } else if (kind == QLatin1String(KIND_FILE)) {
            const QTreeWidgetItem* parent = item->parent();
            if (parent && item_kind(parent) == QLatin1String(KIND_FOLDER)) {
                const QString sub = item_data(parent);
                out.plan[sub.isEmpty() ? std::string(".") : sub.toStdString()].push_back(item_data(item).toStdString());
            } else {
                out.orphans.push_back(item_data(item).toStdString());
            }
        }
    };
    for (int i = 0; i < topLevelItemCount(); ++i) walk(topLevelItem(i));
    return out;
}

void FolderTree::fill(const PreviewModel& model)
{
    setUpdatesEnabled(false);
    clear();
    std::vector<std::pair<QTreeWidgetItem*, bool>> expand;
    QList<QTreeWidgetItem*> top;
    for (const auto& p : model.top) top << item_from_model(*p, expand);
    addTopLevelItems(top);
    for (auto& [item, on] : expand) item->setExpanded(on);
    setUpdatesEnabled(true);
}

PreviewModel FolderTree::to_model() const
{
    PreviewModel model;
    for (int i = 0; i < topLevelItemCount(); ++i) model.top.push_back(model_from_item(topLevelItem(i)));
    return model;
}

QTreeWidgetItem* FolderTree::folder_of(QTreeWidgetItem* item)
{
    while (item && item_kind(item) != QLatin1String(KIND_FOLDER)) item = item->parent();
    return item;
}

QTreeWidgetItem* FolderTree::folder_at(const QPoint& pos) const { return folder_of(itemAt(pos)); }

bool FolderTree::drop_on(QTreeWidgetItem* folder)
{
    const QList<QTreeWidgetItem*> items = _current_drag();
    if (!folder || items.isEmpty()) return false;
    setUpdatesEnabled(false);
    for (QTreeWidgetItem* item : items) detach(item);
    const int first = folder->childCount();
    folder->addChildren(items);
    folder->setExpanded(true);
    clearSelection();
    QItemSelection selection;
    selection.select(indexFromItem(folder->child(first)), indexFromItem(folder->child(folder->childCount() - 1)));
    selectionModel()->select(selection, QItemSelectionModel::Select);
    setUpdatesEnabled(true);
    emit changed();
    return true;
}

QList<QTreeWidgetItem*> FolderTree::drag_items() const
{
    QList<QTreeWidgetItem*> files;
    for (QTreeWidgetItem* item : selectedItems())
        if (item_kind(item) == QLatin1String(KIND_FILE)) files << item;
    return files;
}

void FolderTree::startDrag(Qt::DropActions) { run_file_drag(this, drag_items()); }

static bool payload_matches(const QMimeData* mime)
{
    return mime && mime->hasText() && mime->text() == QLatin1String(FILE_DRAG_PAYLOAD);
}

void FolderTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (payload_matches(event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void FolderTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (payload_matches(event->mimeData()) && folder_at(event->position().toPoint())) event->acceptProposedAction();
    else event->ignore();
}

void FolderTree::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* folder = folder_at(event->position().toPoint());
    if (!payload_matches(event->mimeData()) || !folder || _current_drag().isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    drop_on(folder);
}

QMenu* FolderTree::context_menu_for(QTreeWidgetItem* item)
{
    if (item_kind(item) != QLatin1String(KIND_FOLDER)) return nullptr;
    auto* menu = new QMenu(this);
    menu->setStyleSheet(MENU_STYLE);
    menu->setAccessibleName(QStringLiteral("Folder options"));
    QAction* add = menu->addAction(QStringLiteral("Add Subfolder"));
    QAction* rename = menu->addAction(QStringLiteral("Rename"));
    menu->addSeparator();
    QAction* del = menu->addAction(QStringLiteral("Delete"));
    del->setEnabled(item->childCount() == 0);
    connect(add, &QAction::triggered, this, [this, item] { _add_subfolder(item); });
    connect(rename, &QAction::triggered, this, [this, item] { _rename_folder(item); });
    connect(del, &QAction::triggered, this, [this, item] { _delete_folder(item); });
    return menu;
}

void FolderTree::_show_context_menu(const QPoint& pos)
{
    QMenu* menu = context_menu_for(itemAt(pos));
    if (!menu) return;
    menu->exec(viewport()->mapToGlobal(pos));
    menu->deleteLater();
}

void FolderTree::_add_subfolder(QTreeWidgetItem* parent)
{
    const std::optional<QString> text = prompter_.get_text(QStringLiteral("New Folder"), QStringLiteral("Folder name:"));
    if (!text) return;
    const QString name = text->trimmed();
    if (name.isEmpty()) return;
    const QString parent_sub = item_data(parent);
    const QString sub = parent_sub.isEmpty() ? name : parent_sub + SEP + name;
    parent->addChild(_make_folder_item(name, sub));
    parent->setExpanded(true);
    emit changed();
}

void FolderTree::_rename_folder(QTreeWidgetItem* item)
{
    const std::optional<QString> text =
        prompter_.get_text(QStringLiteral("Rename Folder"), QStringLiteral("New name:"), item->text(0).trimmed());
    if (!text) return;
    const QString name = text->trimmed();
    if (name.isEmpty()) return;
    const QString old_sub = item_data(item);
    const int cut = old_sub.lastIndexOf(SEP);
    const QString parent = cut < 0 ? QString() : old_sub.left(cut);
    const QString new_sub = parent.isEmpty() ? name : parent + SEP + name;
    _repath_subtree(item, old_sub, new_sub);
    item->setText(0, name);
    item->setData(0, Qt::AccessibleTextRole, name);
    item->setData(0, ROLE_DATA, new_sub);
    emit changed();
}

void FolderTree::_repath_subtree(QTreeWidgetItem* item, const QString& old_sub, const QString& new_sub)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (item_kind(child) != QLatin1String(KIND_FOLDER)) continue;
        const QString child_old = item_data(child);
        const QString child_new = new_sub + child_old.mid(old_sub.size());
        _repath_subtree(child, child_old, child_new);
        child->setData(0, ROLE_DATA, child_new);
    }
}

void FolderTree::_delete_folder(QTreeWidgetItem* item)
{
    if (QTreeWidgetItem* parent = item->parent()) parent->removeChild(item);
    else takeTopLevelItem(indexOfTopLevelItem(item));
    delete item;
    emit changed();
}

// ---- UnassignedPanel -----------------------------------------------------------------

UnassignedPanel::UnassignedPanel(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setStyleSheet(TREE_STYLE.arg(QStringLiteral("#181818")));
    setAccessibleName(QStringLiteral("Unsorted Clips"));
    setAccessibleDescription(QStringLiteral("Files that have no folder yet"));
}

void UnassignedPanel::add_file(const QString& filename, const QString& src_path)
{
    addTopLevelItem(FolderTree::_make_file_item(filename, src_path));
    emit changed();
}

void UnassignedPanel::add_files(const std::vector<std::string>& src_paths)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(src_paths.size()));
    for (const std::string& p : src_paths) {
        const QString path = QString::fromStdString(p);
        items << FolderTree::_make_file_item(name_of(path), path);
    }
    addTopLevelItems(items);
    emit changed();
}

std::vector<std::string> UnassignedPanel::paths() const
{
    std::vector<std::string> out;
    for (int i = 0; i < topLevelItemCount(); ++i) out.push_back(item_data(topLevelItem(i)).toStdString());
    return out;
}

QList<QTreeWidgetItem*> UnassignedPanel::drag_items() const
{
    QList<QTreeWidgetItem*> files;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (item->isSelected() && item_kind(item) == QLatin1String(KIND_FILE)) files << item;
    }
    return files;
}

void UnassignedPanel::startDrag(Qt::DropActions)
{
    run_file_drag(this, drag_items());
    emit changed();
}

} // namespace mql
