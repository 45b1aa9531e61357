/*
 * Supports a rename run and its undo without talking to Pro Tools itself. Preview rows are checked
 * for name clashes, old and new names are kept as JSON so that a rename can be reversed, and
 * failures and results are turned into message text. The functions share no state; each works from
 * its arguments, and the undo functions layer file access over a pair of text converters.
 */
#include "naming/rename_ops.h"

#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "ptsl/pt_commands.h"

#include <QFile>

#include <algorithm>
#include <exception>
#include <map>
#include <unordered_set>

namespace mql {

// The raw name wins whenever there is one; the displayed name is only the fallback for a clip
// whose raw name is empty.
std::string rename_source_name(const ClipRecord& clip)
{
    return clip.raw_name.empty() ? clip.name : clip.raw_name;
}

// Stops at the first repeat: new names A, B, A give true at the third row. Skipped rows do not
// take part, so a skipped A beside one active A is no clash. The comparison is exact, so "a" and
// "A" count as different.
bool has_duplicate_new_names(const std::vector<RenameRow>& rows)
{
    std::unordered_set<std::string> seen;
    for (const RenameRow& row : rows) {
        if (row.skipped) continue;
        if (!seen.insert(row.new_name).second) return true;
    }
    return false;
}

// Lists each repeated name once, however often it occurs: old names B, A, B, A, A, C give A, B.
// Skipped rows are not counted, so skipping all but one of the clips sharing a name clears it from
// the result.
std::vector<std::string> duplicate_original_names(const std::vector<RenameRow>& rows)
{
    std::map<std::string, int> counts;  // sorted by byte order
    for (const RenameRow& row : rows)
        if (!row.skipped) ++counts[row.old_name];
    std::vector<std::string> dups;
    for (const auto& [name, n] : counts)
        if (n > 1) dups.push_back(name);
    return dups;
}

QString new_name_duplicate_warning_text()
{
    return QStringLiteral("Multiple clips share the same name — Pro Tools will reject the rename.\n"
                          "Please adjust your settings or add a custom iterator.");
}

QString join_names(const std::vector<std::string>& names)
{
    QStringList parts;
    for (const std::string& n : names) parts << QString::fromStdString(n);
    return parts.join(QStringLiteral(", "));
}

QString original_name_duplicate_warning_text(const std::vector<std::string>& names)
{
    return QStringLiteral("These clips share the same original name in Pro Tools — renaming can't "
                          "safely target one specific instance:\n")
        + join_names(names)
        + QStringLiteral("\n\nRename the source clip(s) in Pro Tools first, or skip them, then "
                         "regenerate the preview.");
}

QString undo_state_path() { return app_data_path(QStringLiteral("undo_state.json")); }

// Writes an object of track name to a list of {"raw_name", "new_name"} pairs, keeping the order of
// entries within a track. parse_undo_state requires exactly these two keys, so both must change
// together.
std::string undo_state_to_text(const UndoState& state)
{
    ojson doc = ojson::object();
    for (const auto& [track, entries] : state) {
        ojson list = ojson::array();
        for (const UndoEntry& e : entries) {
            ojson item = ojson::object();
            item["raw_name"] = e.raw_name;
            item["new_name"] = e.new_name;
            list.push_back(std::move(item));
        }
        doc[track] = std::move(list);
    }
    return encode_ptsl_json(doc);
}

// All or nothing: one malformed track or entry rejects the whole text, so a caller never receives
// part of an undo state. An empty object is valid and gives an empty state.
std::optional<UndoState> parse_undo_state(const std::string& text)
{
    // With exceptions off, a syntax error yields a discarded value instead of throwing, hence the
    // check that follows.
    const ojson doc = ojson::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    UndoState state;
    for (const auto& [track, list] : doc.items()) {
        if (!list.is_array()) return std::nullopt;
        // Creates the track before its entries are read, so a track with an empty list is kept.
        std::vector<UndoEntry>& entries = state[track];
        for (const ojson& item : list) {
            if (!item.is_object()) return std::nullopt;
            const auto raw = item.find("raw_name");
            const auto renamed = item.find("new_name");
            // The end checks must come first, since the type checks dereference the iterators.
            if (raw == item.end() || renamed == item.end() || !raw->is_string() || !renamed->is_string())
                return std::nullopt;
            entries.push_back(UndoEntry{raw->get<std::string>(), renamed->get<std::string>()});
        }
    }
    return state;
}

// Here an empty result means success and text means failure, the reverse of read_undo_state, where
// an empty result means there is no usable state.
std::optional<std::string> write_undo_state(const QString& path, const UndoState& state)
{
    const std::string text = undo_state_to_text(state);
    if (!write_file_atomically(path, QByteArray::fromStdString(text)))
        return "Could not write the undo state to " + path.toStdString();
    return std::nullopt;
}

std::optional<UndoState> read_undo_state(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    return parse_undo_state(bytes.toStdString());
}

// The connection test comes first, so a lost connection is reported as such whatever else the
// failure carries. A taken name counts as a duplicate only together with a refusal.
RenameFailure classify_apply_failure(const CallFailure& failure)
{
    if (failure.connection_lost()) return RenameFailure::Connection;
    if (failure.kind == PtslErrorKind::Refused && failure.name_taken) return RenameFailure::Duplicate;
    return RenameFailure::Other;
}

QString not_connected_text()
{
    return QStringLiteral("Pro Tools is not connected.\n\nPlease open a Pro Tools session and try again.");
}

QString duplicate_rejected_text()
{
    return QStringLiteral("Pro Tools rejected the rename because a clip with that name already exists.\n\n"
                          "Please add a custom iterator or adjust your settings so each clip gets a "
                          "unique name, then click Generate Preview and try again.");
}

// Refused clips do not turn the run into a failure; they are counted and named in a warning after
// the success line, which is left out when there are none.
QString apply_done_text(const RenameRunResult& result)
{
    QString msg = QStringLiteral("Successfully renamed %1 clip(s)!").arg(result.renamed);
    if (!result.refused.empty()) {
        msg += QStringLiteral("\n\nWarning: Pro Tools refused to rename %1 clip(s) at all (name unchanged "
                              "in Pro Tools too) — usually because the clip is adjacent to a fade: %2")
                   .arg(result.refused.size())
                   .arg(join_names(result.refused));
    }
    return msg;
}

QString undo_done_text(const RenameRunResult& result)
{
    QString msg = QStringLiteral("Restored %1 clip(s) to their original names.").arg(result.renamed);
    if (!result.refused.empty()) {
        msg += QStringLiteral("\n\nWarning: Pro Tools refused to restore %1 clip(s) — usually because the "
                              "clip is adjacent to a fade: %2")
                   .arg(result.refused.size())
                   .arg(join_names(result.refused));
    }
    return msg;
}

} // namespace mql
