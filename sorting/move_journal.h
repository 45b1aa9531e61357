#pragma once
// The record of a move while it runs, so that a move cut short (a crash, a
// kill, a power cut) is found and told on the next start.
//
// "move_journal.jsonl" in the application data folder: a first line naming the
// move (destination root, number of files, session, the folders it writes in),
// then one line per step (a source parked under a temporary name, a file about
// to be put in place, a file moved), each flushed to stable storage
// before the transfer goes on. The file is appended to rather than replaced
// whole: one line per file keeps the cost of a move of many files linear, and a
// line cut short by a power cut is ignored when the journal is read. A finished
// move removes it. Every step also goes to the diagnostics log.
#include "sorting/file_transfer.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mql {

class MoveJournal {
public:
    // `path` empty: "move_journal.jsonl" in the application data folder.
    explicit MoveJournal(QString path = {});
    ~MoveJournal();
    MoveJournal(const MoveJournal&) = delete;
    MoveJournal& operator=(const MoveJournal&) = delete;

    // Starts the journal of a move of `total` files into `dest_root` (an earlier
    // journal is replaced) and logs the start. `folders`: every folder the move
    // writes in, where its temporary files would be left. False when the journal
    // cannot be written, or another running instance of the program is moving
    // files (its lock beside the journal is held): the move should not start then.
    bool begin(const std::string& dest_root, int total, const std::string& session_path,
               const std::vector<std::string>& folders);
    // One step of the transfer, written and flushed before it returns. Thread-safe.
    void record(TransferStep step, const std::string& from, const std::string& to);
    // The hook for TransferOptions::on_step; the journal must outlive the transfer.
    TransferStepHook hook();
    // The move ended (whatever became of its files): the journal is removed and
    // its lock let go. A journal never begun leaves the file alone.
    void finish();

    QString path() const { return path_; }

private:
    struct Impl;
    QString path_;
    std::unique_ptr<Impl> impl_;
};

// A move that did not finish, as found on the next start.
struct InterruptedMove {
    std::string dest_root;
    std::string session_path;
    int moved = 0;  // files that reached the destination (a complete copy whose source
                    // was still there counts, and its source is removed)
    int total = 0;
    int leftovers_removed = 0;  // temporary ".part-" files of the move removed
    QString message;            // what to tell the user (also logged)
};

// Reads a journal left by a move that did not finish; when there is one, finishes
// what can be finished safely (sources parked under a temporary name get their
// name back; a complete copy in place whose source is still there, byte for
// byte, completes the move), removes the move's leftover temporary ".part-" files, logs what it found,
// removes the journal (so it is told once) and returns it. A journal whose move is
// still running in another instance of the program (its lock held) is left alone.
std::optional<InterruptedMove> recover_interrupted_move(const QString& journal_path = {});

QString default_move_journal_path();

} // namespace mql
