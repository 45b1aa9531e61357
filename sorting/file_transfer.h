#pragma once
// Carrying out a sort plan: every planned file is copied or moved into its
// folder under the destination root, one at a time, each flushed to stable
// storage before the next.
//
// Safety rules kept here, whatever the plan holds:
//  - folders are created only inside the destination root: subpaths are cut to
//    safe components, and a symbolic link leading out of the root is never
//    followed for creating folders or writing files;
//  - a file is put into place by a rename that refuses to replace an existing
//    one; an existing file is replaced (atomically, by a complete file written
//    under a temporary name in the same folder and flushed) only under
//    "Overwrite", and never when it is a source of the plan or a file placed in
//    this run: the file system, not the spelling of the path, decides what the
//    same file is (links, case-insensitive volumes);
//  - a move across volumes deletes the source only after the copy is complete,
//    flushed and read back with the same size and checksum;
//  - two sources of one name planned for one folder never overwrite each other:
//    the later one gets a distinct name ("Name (2).wav"); so does a copy whose
//    name is taken by a source of the plan;
//  - a move hands a source whose place another file is to take first, and
//    breaks a cycle (two files swapping places) through a temporary name;
//  - a source that is a symbolic link is not moved (that would move the link and
//    leave the recording behind); a copy copies the recording it leads to.
#include "sorting/sort_plan.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mql {

enum class ConflictPolicy { Overwrite, Skip };

// Steps of a move that change where a recording is, told as each is done.
enum class TransferStep {
    Parked,  // a source moved aside under a temporary name in its own folder (from -> to)
    Placing,  // the file is about to be put in place at `to` (by a rename, or as its
              // verified copy, whose source is deleted after)
    Moved,   // the recording is at `to` and no longer at `from`
};
using TransferStepHook = std::function<void(TransferStep step, const std::string& from, const std::string& to)>;

// What the transfer reports as it goes, and test seams (left at their defaults
// by the application).
struct TransferOptions {
    // A move's steps, as each is done (the move journal). Called on the transfer's thread.
    TransferStepHook on_step;
    // Moves take the copy-then-delete path even within one volume.
    bool force_cross_volume = false;
    // A copy fails with an I/O error once this many bytes were written (-1: never).
    std::int64_t fail_after_bytes = -1;
};

struct TransferReport {
    int total = 0;
    std::vector<std::string> errors;   // "file name: failure text"
    std::vector<std::string> skipped;  // file names
    std::vector<std::string> renamed;  // "file name → folder/new name" (the name was taken by a file to keep)
    std::vector<std::string> refused;  // "file name: reason": left in place, not safe to do
};

// Destination directory of a subpath: the root for "." (or anything without a
// safe component), otherwise the root joined with the safe components.
std::string destination_dir(const std::string& dest_root, const std::string& subpath);
// Destination path of a source planned under `subpath`.
std::string destination_path(const std::string& dest_root, const std::string& subpath,
                             const std::string& source);
// Number of planned destinations that exist now.
int count_existing_destinations(const SortPlan& plan, const std::string& dest_root);

using TransferProgress = std::function<void(int index, int total, const std::string& file_name)>;
// Processes every (source, folder) pair of `plan` in order; never throws.
TransferReport transfer_files(const SortPlan& plan, const std::string& dest_root, bool copy,
                              ConflictPolicy policy, const TransferProgress& progress = {},
                              const TransferOptions& options = {});

class FileTransferWorker : public QObject {
    Q_OBJECT
public:
    FileTransferWorker(SortPlan plan, std::string dest_root, bool copy,
                       ConflictPolicy on_conflict = ConflictPolicy::Overwrite, TransferOptions options = {});

public slots:
    // Emits `progress` before each file and `finished` once at the end.
    void run();

signals:
    void progress(int index, int total, const QString& file_name);
    void finished(const QStringList& errors, const QStringList& skipped, const QStringList& renamed,
                  const QStringList& refused);

private:
    SortPlan plan_;
    std::string dest_root_;
    bool copy_;
    ConflictPolicy on_conflict_;
    TransferOptions options_;
};

} // namespace mql
