#pragma once
// Widget-free part of clip renaming: the rows of a preview as values, both
// duplicate checks, the undo-state file, and the user-facing texts of the
// outcomes (the rename and undo runs against Pro Tools: naming/rename_runner.h).
#include "base/ordered_map.h"
#include "ptsl/ptsl_client.h"
#include "timeline/clip_data.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace mql {

// One preview row as it will be sent: the name Pro Tools knows the clip by and
// the name it should get.
struct RenameRow {
    std::string track;
    std::string old_name;  // raw_name, or the display name when there is none
    std::string new_name;
    bool skipped = false;
};

// The name a clip is renamed by: its raw name, or its display name when empty.
std::string rename_source_name(const ClipRecord& clip);

// Rows whose new names are equal (case-sensitive), skipped rows left out.
bool has_duplicate_new_names(const std::vector<RenameRow>& rows);
// Original names used by more than one unskipped row, each once, sorted ascending.
std::vector<std::string> duplicate_original_names(const std::vector<RenameRow>& rows);

QString new_name_duplicate_warning_text();
QString original_name_duplicate_warning_text(const std::vector<std::string>& names);

struct UndoEntry {
    std::string raw_name;  // the name the clip had
    std::string new_name;  // the name it received
    bool operator==(const UndoEntry&) const = default;
};
// Track name -> renamed clips in renaming order; tracks in preview order.
using UndoState = OrderedMap<std::string, std::vector<UndoEntry>>;

struct RenameRunResult {
    int renamed = 0;                   // clips Pro Tools renamed (or restored)
    std::vector<std::string> refused;  // new names of clips refused with warnings
    UndoState undo;                    // apply: what was renamed; undo: what is left to restore
    std::optional<CallFailure> error;  // failure that stopped the run, if any
};

// "undo_state.json" in the application data folder.
QString undo_state_path();
// One-line ASCII JSON with ", " and ": " separators.
std::string undo_state_to_text(const UndoState& state);
// nullopt when the text is not an undo state.
std::optional<UndoState> parse_undo_state(const std::string& text);
// Replaces the file atomically (the previous state survives a failed write).
// Returns an error text on failure.
std::optional<std::string> write_undo_state(const QString& path, const UndoState& state);
// nullopt when missing, unreadable or malformed.
std::optional<UndoState> read_undo_state(const QString& path);

// How a failed rename run is reported: a lost connection, a refusal because the
// name is taken, anything else.
enum class RenameFailure { Connection, Duplicate, Other };
RenameFailure classify_apply_failure(const CallFailure& failure);

QString not_connected_text();
QString duplicate_rejected_text();
QString join_names(const std::vector<std::string>& names);
QString apply_done_text(const RenameRunResult& result);
QString undo_done_text(const RenameRunResult& result);

} // namespace mql
