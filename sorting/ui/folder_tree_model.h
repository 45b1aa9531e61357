#pragma once
// The destination tree's items as a model: folders (subpath under the
// destination root, "." for the root itself), planned files (source path) and
// files already at the destination (their path). One column; every index
// answers ROLE_TYPE and ROLE_DATA as the tree's items always did, with the
// label, the folder or file icon, the "already exists" colour and a tooltip.
//
// The root bucket is shown as the destination root (its folder name, or
// "(destination root)" before one is chosen), with the planned folders under it.
#include "sorting/sort_plan.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <memory>
#include <QMultiHash>
#include <QSet>
#include <vector>

namespace mql {

inline constexpr int ROLE_TYPE = Qt::UserRole;
inline constexpr int ROLE_DATA = Qt::UserRole + 1;
// Folders painted as already present at the destination.
inline constexpr int ROLE_EXISTING = Qt::UserRole + 2;

inline constexpr const char* KIND_FOLDER = "folder";
inline constexpr const char* KIND_FILE = "file";
inline constexpr const char* KIND_EXISTING = "existing";
// Planned files whose source is not on disk.
inline constexpr const char* MISSING_SUFFIX = "  \u2014 missing on disk";
inline constexpr const char* ROOT_SUBPATH_TEXT = ".";

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using Kind = PreviewItem::Kind;

    explicit FolderTreeModel(QObject* parent = nullptr);
    ~FolderTreeModel() override;

    // ---- QAbstractItemModel ------------------------------------------------------
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // ---- Content -------------------------------------------------------------------
    // Replaces everything with the folders and files of `model` (its unsorted list
    // aside). With a root bucket, the other top-level folders are shown under it.
    void fill(const PreviewModel& model);
    void clear();
    // The content as a model, with each folder's expanded state (unsorted list empty).
    PreviewModel to_model() const;
    // The plan: subpath -> sources in child order ("." for an empty subpath); files
    // without a folder parent as orphans.
    ReadPlan read_plan() const;
    // The destination root's folder name shown on the root bucket.
    void set_root_name(const QString& dest_root);
    // Source paths that are not on disk: their file items say so (text, colour,
    // tooltip) from the next fill on.
    void set_missing(QSet<QString> paths);
    bool is_missing(const QString& src_path) const { return missing_.contains(src_path); }
    // How many of the planned files are missing.
    int missing_count() const;

    // ---- Item access ----------------------------------------------------------------
    Kind kind(const QModelIndex& index) const;
    QString item_data(const QModelIndex& index) const;
    bool is_folder(const QModelIndex& index) const;
    bool is_root_bucket(const QModelIndex& index) const;
    bool expanded(const QModelIndex& index) const;
    void set_expanded(const QModelIndex& index, bool on);
    // The index itself when it is a folder, else its nearest folder ancestor.
    QModelIndex folder_of(QModelIndex index) const;
    // First folder in pre-order with this subpath.
    QModelIndex find_folder(const QString& subpath) const;
    // First file item with this source path directly under a folder with this subpath.
    QModelIndex find_file(const QString& src_path, const QString& folder_subpath) const;
    // Every folder index in pre-order.
    QModelIndexList folders() const;
    int file_count() const { return static_cast<int>(by_path_.size()); }

    // ---- Changes ---------------------------------------------------------------------
    QModelIndex add_folder(const QModelIndex& parent, const QString& label, const QString& subpath);
    // Appends file items for these sources to `folder`; the index of the first.
    QModelIndex add_files(const QModelIndex& folder, const QStringList& src_paths);
    // Takes a file item out (files only). False for anything else.
    bool remove_file(const QModelIndex& index);
    void remove_folder(const QModelIndex& index);
    // Sets a folder's label and subpath, re-pathing every folder below it.
    void rename_folder(const QModelIndex& index, const QString& label, const QString& subpath);

private:
    struct Node;
    Node* node(const QModelIndex& index) const;
    QModelIndex index_of(const Node* n) const;
    void index_files(Node* n, bool add);
    void repath(Node* n, const QString& old_sub, const QString& new_sub);

    std::unique_ptr<Node> root_;  // invisible
    QString root_name_;
    QIcon folder_icon_;
    QIcon file_icon_;
    QMultiHash<QString, Node*> by_path_;  // file items by source path
    QSet<QString> missing_;
};

} // namespace mql
