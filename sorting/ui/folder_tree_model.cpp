/*
 * Holds the planned folders and files as a tree of nodes and serves it to a view as a one-column
 * item model. fill() builds the nodes from a PreviewModel, the editing methods change them in
 * place, and to_model() and read_plan() read the result back out. Model indexes carry raw Node
 * pointers, and by_path_ maps source paths to file nodes, so every insertion or removal must keep
 * the row numbers, the path index and the begin/end notifications in step. A hidden root node
 * stands for the invalid index and is not shown or exported.
 */
#include "sorting/ui/folder_tree_model.h"

#include "ui/look.h"

#include <QBrush>
#include <QColor>
#include <QDir>
#include <QFileInfo>

#include <functional>

namespace mql {

// Children are held by unique_ptr, so a node keeps its address when the vector grows; the indexes
// and by_path_ rely on that.
struct FolderTreeModel::Node {
    Kind kind = Kind::Folder;
    QString label;  // folder name or file name
    QString data;   // subpath, source path or existing file's path
    bool existing = false;
    bool expanded = false;
    Node* parent = nullptr;
    // Own position in parent->children, cached so that index_of() needs no search. It must be
    // right again before the end of any insertion or removal is announced.
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;

    Node* add(std::unique_ptr<Node> child)
    {
        child->parent = this;
        child->row = static_cast<int>(children.size());
        children.push_back(std::move(child));
        return children.back().get();
    }
    // After a removal just the later siblings are off by one: erase row 2 of five and call
    // renumber(2), and the former rows 3 and 4 become 2 and 3.
    void renumber(std::size_t from = 0)
    {
        for (std::size_t i = from; i < children.size(); ++i) children[i]->row = static_cast<int>(i);
    }
};

namespace {

const QString SEP = QString(QChar::fromLatin1(PATH_SEP));

QString name_of(const QString& path) { return QString::fromStdString(file_name_of(path.toStdString())); }

const char* kind_text(PreviewItem::Kind kind)
{
    switch (kind) {
    case PreviewItem::Kind::Folder: return KIND_FOLDER;
    case PreviewItem::Kind::File: return KIND_FILE;
    case PreviewItem::Kind::Existing: return KIND_EXISTING;
    }
    return KIND_FOLDER;
}

bool is_root_subpath(const std::string& s) { return s == ROOT_SUBPATH_TEXT; }

} // namespace

FolderTreeModel::FolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<Node>()),
      folder_icon_(QStringLiteral(":/look/folder.png")), file_icon_(QStringLiteral(":/look/file.png"))
{
}

// Defined here because the unique_ptr to Node needs the complete type, which exists in this file
// alone.
FolderTreeModel::~FolderTreeModel() = default;

FolderTreeModel::Node* FolderTreeModel::node(const QModelIndex& index) const
{
    // An invalid index means the hidden root, so callers that must not touch the root check
    // isValid() first.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex FolderTreeModel::index_of(const Node* n) const
{
    // The reverse of node(): the root and null both give the invalid index, which is how top-level
    // items report having no parent.
    if (!n || n == root_.get()) return {};
    return createIndex(n->row, 0, const_cast<Node*>(n));
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* p = node(parent);
    // Rows out of range and any column but the first give an invalid index, never a pointer past
    // the children.
    if (column != 0 || row < 0 || row >= static_cast<int>(p->children.size())) return {};
    return createIndex(row, 0, p->children[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) return {};
    return index_of(node(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention, only the first column has children.
    if (parent.column() > 0) return 0;
    return static_cast<int>(node(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const Node* n = node(index);
    // All three conditions count: a folder with the root subpath deeper in the tree is shown under
    // its own label.
    const bool root_bucket = n->kind == Kind::Folder && n->parent == root_.get() && n->data == ROOT_SUBPATH_TEXT;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (root_bucket) return root_name_.isEmpty() ? QStringLiteral("(destination root)") : root_name_;
        if (n->kind == Kind::File && missing_.contains(n->data)) return n->label + QString::fromUtf8(MISSING_SUFFIX);
        return n->label;
    case Qt::DecorationRole:
        return n->kind == Kind::Folder ? folder_icon_ : file_icon_;
    case Qt::ForegroundRole:
        // Existing is tested before missing, and it covers folders as well as files already at the
        // destination.
        if (n->existing) return tone_foreground(Tone::Existing);
        if (n->kind == Kind::File && missing_.contains(n->data)) return tone_foreground(Tone::Missing);
        return {};
    // The same choice as the foreground colour, given as a name instead of a brush.
    case TONE_ROLE:
        if (n->existing) return tone_name(Tone::Existing);
        if (n->kind == Kind::File && missing_.contains(n->data)) return tone_name(Tone::Missing);
        return {};
    case Qt::ToolTipRole:
        switch (n->kind) {
        // Paths in the system's own form; the data itself stays as it is.
        case Kind::Folder:
            return root_bucket ? QStringLiteral("The destination root") : QDir::toNativeSeparators(n->data);
        case Kind::File:
            return missing_.contains(n->data)
                       ? QStringLiteral("Missing on disk: %1").arg(QDir::toNativeSeparators(n->data))
                       : QDir::toNativeSeparators(n->data);
        case Kind::Existing:
            return QStringLiteral("Already at the destination: %1").arg(QDir::toNativeSeparators(n->data));
        }
        return {};
    case ROLE_TYPE:
        return QString::fromLatin1(kind_text(n->kind));
    case ROLE_DATA:
        return n->data;
    case ROLE_EXISTING:
        return n->existing;
    default:
        return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    switch (node(index)->kind) {
    case Kind::Folder: return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsSelectable;
    case Kind::File: return Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsSelectable;
    // Neither selectable nor draggable, so files already at the destination cannot end up in a
    // move.
    case Kind::Existing: return Qt::ItemIsEnabled;
    }
    return Qt::ItemIsEnabled;
}

// ---- Content -------------------------------------------------------------------------

void FolderTreeModel::index_files(Node* n, bool add)
{
    // Adds or drops the file nodes of a whole subtree. Removal names the path and the node, so
    // entries for the same source in other folders survive.
    if (n->kind == Kind::File) {
        if (add) by_path_.insert(n->data, n);
        else by_path_.remove(n->data, n);
    }
    for (auto& c : n->children) index_files(c.get(), add);
}

void FolderTreeModel::fill(const PreviewModel& model)
{
    beginResetModel();
    // Replacing the root frees the old nodes, so by_path_ is emptied right after it, before
    // anything can follow a stale pointer. Both happen inside the reset, during which views must
    // not use old indexes.
    root_ = std::make_unique<Node>();
    by_path_.clear();
    std::function<std::unique_ptr<Node>(const PreviewItem&)> build = [&](const PreviewItem& p) {
        auto n = std::make_unique<Node>();
        n->kind = p.kind;
        n->label = QString::fromStdString(p.label);
        n->data = QString::fromStdString(p.data);
        n->existing = p.existing || p.kind == Kind::Existing;
        n->expanded = p.expanded;
        n->children.reserve(p.children.size());
        for (const auto& c : p.children) n->add(build(*c));
        // The raw pointer stays good when the unique_ptr moves into its parent below, since the
        // node itself does not move.
        if (n->kind == Kind::File) by_path_.insert(n->data, n.get());
        return n;
    };
    // The first root bucket is built ahead of the rest, so it can take in items that came before
    // it in the list. A top level of A, ".", B becomes "." with its own children first, then A and
    // B.
    Node* bucket = nullptr;
    for (const auto& p : model.top) {
        if (p->kind == Kind::Folder && is_root_subpath(p->data)) {
            bucket = root_->add(build(*p));
            // Opened whatever the source item says, as the rest of the tree may sit inside it.
            bucket->expanded = true;
            break;
        }
    }
    // Everything but the first root bucket goes under it (when there is one).
    bool bucket_seen = false;
    for (const auto& p : model.top) {
        // Skips the one bucket already built; a second root bucket is treated like any other item
        // and goes under the first.
        if (bucket && !bucket_seen && p->kind == Kind::Folder && is_root_subpath(p->data)) {
            bucket_seen = true;
            continue;
        }
        (bucket ? bucket : root_.get())->add(build(*p));
    }
    endResetModel();
}

void FolderTreeModel::clear() { fill(PreviewModel{}); }

PreviewModel FolderTreeModel::to_model() const
{
    // Copies the current nesting: what fill() put under the bucket comes out under it and not at
    // the top level.
    std::function<std::unique_ptr<PreviewItem>(const Node&)> build = [&](const Node& n) {
        auto p = std::make_unique<PreviewItem>();
        p->kind = n.kind;
        p->label = n.label.toStdString();
        p->data = n.data.toStdString();
        p->existing = n.existing;
        p->expanded = n.expanded;
        for (const auto& c : n.children) p->children.push_back(build(*c));
        return p;
    };
    PreviewModel model;
    for (const auto& n : root_->children) model.top.push_back(build(*n));
    return model;
}

ReadPlan FolderTreeModel::read_plan() const
{
    ReadPlan out;
    std::function<void(const Node&)> walk = [&](const Node& n) {
        // Folders add no entry of their own, so an empty one is absent from the plan. Existing
        // entries match neither branch and are left out.
        if (n.kind == Kind::Folder) {
            for (const auto& c : n.children) walk(*c);
        } else if (n.kind == Kind::File) {
            const Node* p = n.parent;
            // Files are keyed by their direct folder's subpath, so two folders with an equal
            // subpath share one list. A file at the top level counts as an orphan.
            if (p && p != root_.get() && p->kind == Kind::Folder)
                out.plan[p->data.isEmpty() ? std::string(ROOT_SUBPATH_TEXT) : p->data.toStdString()].push_back(
                    n.data.toStdString());
            else
                out.orphans.push_back(n.data.toStdString());
        }
    };
    for (const auto& n : root_->children) walk(*n);
    return out;
}

void FolderTreeModel::set_root_name(const QString& dest_root)
{
    // cleanPath drops a trailing separator, which would make fileName() empty: "/media/clips/"
    // gives "clips".
    const QString name = dest_root.isEmpty() ? QString() : QFileInfo(QDir::cleanPath(dest_root)).fileName();
    // A bare root such as "/" has no file name, so the path itself is shown. An empty destination
    // leaves the name empty, and data() then shows its placeholder.
    root_name_ = name.isEmpty() ? QDir::toNativeSeparators(dest_root) : name;
    for (const auto& n : root_->children) {
        if (n->kind == Kind::Folder && n->data == ROOT_SUBPATH_TEXT) {
            const QModelIndex i = index_of(n.get());
            // The label is worked out in data() and not stored in the node, so the view has to be
            // told to ask again.
            emit dataChanged(i, i, {Qt::DisplayRole, Qt::AccessibleTextRole});
        }
    }
}

// ---- Item access ----------------------------------------------------------------------

FolderTreeModel::Kind FolderTreeModel::kind(const QModelIndex& index) const { return node(index)->kind; }

QString FolderTreeModel::item_data(const QModelIndex& index) const
{
    return index.isValid() ? node(index)->data : QString();
}

bool FolderTreeModel::is_folder(const QModelIndex& index) const
{
    // The validity check is needed because node() maps an invalid index to the hidden root, which
    // is itself a folder.
    return index.isValid() && node(index)->kind == Kind::Folder;
}

bool FolderTreeModel::is_root_bucket(const QModelIndex& index) const
{
    if (!is_folder(index)) return false;
    const Node* n = node(index);
    return n->parent == root_.get() && n->data == ROOT_SUBPATH_TEXT;
}

bool FolderTreeModel::expanded(const QModelIndex& index) const { return index.isValid() && node(index)->expanded; }

void FolderTreeModel::set_expanded(const QModelIndex& index, bool on)
{
    // Emits no signal: the view already shows this state and the node merely remembers it.
    if (index.isValid()) node(index)->expanded = on;
}

QModelIndex FolderTreeModel::folder_of(QModelIndex index) const
{
    while (index.isValid() && node(index)->kind != Kind::Folder) index = parent(index);
    // A folder comes back unchanged and a file gives the folder above it; when no folder is found
    // the index ends up invalid.
    return index;
}

QModelIndexList FolderTreeModel::folders() const
{
    QModelIndexList out;
    // Depth first, with each folder ahead of its subfolders; the indented "Move to…" menu depends
    // on this order.
    std::function<void(const Node&)> walk = [&](const Node& n) {
        for (const auto& c : n.children) {
            if (c->kind != Kind::Folder) continue;
            out << index_of(c.get());
            walk(*c);
        }
    };
    walk(*root_);
    return out;
}

QModelIndex FolderTreeModel::find_folder(const QString& subpath) const
{
    // Returns the first match in tree order when several folders have the same subpath.
    for (const QModelIndex& f : folders())
        if (node(f)->data == subpath) return f;
    return {};
}

QModelIndex FolderTreeModel::find_file(const QString& src_path, const QString& folder_subpath) const
{
    const Node* best = nullptr;
    // by_path_ may hold several nodes for one source, so all equal keys are checked against the
    // wanted folder.
    for (auto it = by_path_.find(src_path); it != by_path_.end() && it.key() == src_path; ++it) {
        const Node* n = it.value();
        if (!n->parent || n->parent == root_.get() || n->parent->data != folder_subpath) continue;
        // The first in tree order among equals (a source planned twice in one folder).
        if (!best || (n->parent == best->parent && n->row < best->row)) best = n;
    }
    // With no match best is null and the result is invalid, which remove_file turns down.
    return index_of(best);
}

// ---- Changes ---------------------------------------------------------------------------

QModelIndex FolderTreeModel::add_folder(const QModelIndex& parent, const QString& label, const QString& subpath)
{
    Node* p = node(parent);
    const int row = static_cast<int>(p->children.size());
    // The new row is announced before the node is added; views and persistent indexes depend on
    // that order.
    beginInsertRows(parent, row, row);
    auto n = std::make_unique<Node>();
    n->kind = Kind::Folder;
    n->label = label;
    n->data = subpath;
    Node* added = p->add(std::move(n));
    endInsertRows();
    return index_of(added);
}

QModelIndex FolderTreeModel::add_files(const QModelIndex& folder, const QStringList& src_paths)
{
    // An empty list would announce a range that ends before it starts.
    if (src_paths.isEmpty()) return {};
    Node* p = node(folder);
    const int row = static_cast<int>(p->children.size());
    // The range is inclusive: two files added after three children take rows 3 to 4.
    beginInsertRows(folder, row, row + static_cast<int>(src_paths.size()) - 1);
    p->children.reserve(p->children.size() + static_cast<std::size_t>(src_paths.size()));
    for (const QString& path : src_paths) {
        auto n = std::make_unique<Node>();
        n->kind = Kind::File;
        n->label = name_of(path);
        n->data = path;
        // Every file node has to be entered here, or find_file could not find it for a later move.
        by_path_.insert(path, p->add(std::move(n)));
    }
    endInsertRows();
    return index(row, 0, folder);
}

bool FolderTreeModel::remove_file(const QModelIndex& index)
{
    if (!index.isValid() || node(index)->kind != Kind::File) return false;
    Node* n = node(index);
    Node* p = n->parent;
    const int row = n->row;
    beginRemoveRows(parent(index), row, row);
    // Must come before the erase, which destroys the node and the path read here.
    by_path_.remove(n->data, n);
    p->children.erase(p->children.begin() + row);
    // Siblings get their new rows before endRemoveRows, because views ask for fresh indexes as
    // soon as it is called.
    p->renumber(static_cast<std::size_t>(row));
    endRemoveRows();
    return true;
}

void FolderTreeModel::remove_folder(const QModelIndex& index)
{
    if (!is_folder(index)) return;
    Node* n = node(index);
    Node* p = n->parent;
    const int row = n->row;
    beginRemoveRows(parent(index), row, row);
    // Takes out the whole subtree's files while its nodes still exist; otherwise by_path_ would
    // keep pointers to freed nodes.
    index_files(n, false);
    p->children.erase(p->children.begin() + row);
    p->renumber(static_cast<std::size_t>(row));
    endRemoveRows();
}

void FolderTreeModel::repath(Node* n, const QString& old_sub, const QString& new_sub)
{
    for (auto& c : n->children) {
        if (c->kind != Kind::Folder) continue;
        const QString child_old = c->data;
        // Swaps the leading part and keeps the tail. With "A/B" becoming "A/X", child "A/B/C"
        // keeps "/C" and becomes "A/X/C". This needs subpaths that begin with the parent's, which
        // folders added under the root bucket do not have; FolderTree refuses to rename that one.
        const QString child_new = new_sub + child_old.mid(old_sub.size());
        repath(c.get(), child_old, child_new);
        c->data = child_new;
    }
}

void FolderTreeModel::rename_folder(const QModelIndex& index, const QString& label, const QString& subpath)
{
    if (!is_folder(index)) return;
    Node* n = node(index);
    // Runs while n->data still holds the old subpath, which is the prefix to replace. Files below
    // keep their data, as it is a source path and not a place in the plan.
    repath(n, n->data, subpath);
    n->label = label;
    n->data = subpath;
    emit dataChanged(index, index);
}

void FolderTreeModel::set_missing(QSet<QString> paths)
{
    // data() looks paths up in this set at each query, so the nodes themselves need no update.
    missing_ = std::move(paths);
}

int FolderTreeModel::missing_count() const
{
    int n = 0;
    // Counts planned entries rather than distinct paths: one missing source planned in two folders
    // counts as 2.
    for (auto it = by_path_.constBegin(); it != by_path_.constEnd(); ++it)
        if (missing_.contains(it.key())) ++n;
    return n;
}

} // namespace mql
