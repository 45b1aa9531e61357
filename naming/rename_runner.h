#pragma once
// Renaming and undo against Pro Tools without a widget: the rename loop of
// "Apply Renaming" and the undo replay of "↩ Undo Last Rename", the undo file
// kept durable while they run, one log line per clip, and every outcome as a
// value (what to show, whether Undo stays offered, whether the connection was
// lost). The panel side only asks, then shows what comes back.
//
// Safe to run off the interface thread: it touches no widget and shows nothing;
// `stop_requested` is checked between renames.
#include "base/user_message.h"
#include "naming/rename_ops.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mql {

class PTSLClient;

// What became of one preview row in an Apply.
enum class RowResult {
    NotRenamed,  // not reached (the run stopped before it) or the call failed
    Renamed,
    Refused,     // Pro Tools answered with warnings and left the clip as it was
    Skipped,
};

struct RowOutcome {
    RowResult result = RowResult::NotRenamed;
    // Pro Tools' warnings for a refused row, the failure for one whose call failed.
    std::string reason;
    bool operator==(const RowOutcome&) const = default;
};

struct RenameOutcome {
    RenameRunResult result;  // apply: every confirmed rename in `undo`; undo: the entries left to restore
    int attempted = 0;       // rows (or entries) the run meant to rename
    // The box to show; none when nothing is to be said (a run stopped on request
    // says so too, so in practice there is always one).
    std::optional<UserMessage> message;
    bool connection_lost = false;  // the window marks Pro Tools disconnected
    bool stopped = false;          // stopped on request between two renames, or while Pro Tools had one
    // Apply: the rename Pro Tools had not answered when the run was stopped (it is
    // in the undo record too: whether Pro Tools did it is not known).
    std::optional<RenameRow> unanswered;
    // Whether the undo file now describes what Undo would revert (set only when
    // the run changed that): true after an Apply that renamed something and
    // recorded it, false when the record could not be kept.
    std::optional<bool> undo_offered;
    // The preview no longer matches Pro Tools (something was renamed).
    bool preview_stale = false;
    // Apply: one per row given, in their order.
    std::vector<RowOutcome> rows;
};

class RenameRunner {
public:
    struct Host {
        // The undo file; empty: "undo_state.json" in the application data folder.
        QString undo_path;
        // Writes one diagnostics-log line ("info", "warning", "error"); null: the
        // diagnostics log and standard output.
        std::function<void(const QString& message, const QString& level)> log;
        // Asked between two renames; true ends the run there.
        std::function<bool()> stop_requested;
    };
    explicit RenameRunner(Host host = {});

    // Renames every unskipped row in order. After each rename Pro Tools confirms,
    // the undo file is replaced by every rename confirmed so far and one line is
    // logged; a run that renames nothing leaves the undo file alone. A null client
    // counts as a lost connection.
    RenameOutcome apply(const std::shared_ptr<PTSLClient>& client, const std::vector<RenameRow>& rows) const;
    // Renames every entry of `state` back, last rename first, going on past an
    // entry that fails (a lost connection ends the run). An entry that fails while
    // its new name is no longer in the session but its original name is counts as
    // restored (its rename back was carried out, the answer lost). After each
    // restored entry, and at the end, the undo file holds exactly the entries
    // still to restore.
    RenameOutcome undo(const std::shared_ptr<PTSLClient>& client, const UndoState& state) const;

    QString undo_path() const;

private:
    void _log(const QString& message, const QString& level) const;
    bool _stop() const { return host_.stop_requested && host_.stop_requested(); }

    Host host_;
};

// Clip names the session holds now (full names and root names of the clip list).
std::vector<std::string> session_clip_names(PTSLClient& client);

// "Pro Tools Not Connected" for a connection lost after `renamed` clips were renamed
// (the plain not-connected text when none were).
QString connection_lost_during_apply_text(int renamed);

} // namespace mql
