/*
 * Sends clip renames to Pro Tools one by one and keeps the undo file in step with them. apply()
 * goes through the preview rows in order and rewrites the file after each successful rename;
 * undo() goes through a recorded state backwards and rewrites it with what is still to restore.
 * Both collect a result in the loop and only afterwards turn it into a single message for the
 * caller to show. The order of the checks after each loop decides which message wins when several
 * things went wrong.
 */
#include "naming/rename_runner.h"

#include "base/diagnostics_log.h"
#include "ptsl/pt_commands.h"

#include <QStringList>

#include <algorithm>
#include <exception>
#include <iostream>
#include <unordered_set>

namespace mql {

namespace {

const QString LEVEL_INFO = QStringLiteral("info");
const QString LEVEL_WARNING = QStringLiteral("warning");
const QString LEVEL_ERROR = QStringLiteral("error");

constexpr double CLIP_LIST_TIMEOUT_S = 120;
constexpr const char* NOT_CONNECTED = "Pro Tools is not connected.";

QString q(const std::string& s) { return QString::fromStdString(s); }

UserMessage critical(const QString& title, const QString& text)
{
    return {UserMessage::Kind::Critical, title, text};
}

} // namespace

std::vector<std::string> session_clip_names(PTSLClient& client)
{
    const ojson reply = pt::clip_list(client, CLIP_LIST_TIMEOUT_S);
    // The list is looked up under "clips" and then "clip_list". A reply with neither, or with
    // something other than an array, gives no names, which undo() takes as no proof that a clip
    // was restored.
    auto it = reply.find("clips");
    if (it == reply.end()) it = reply.find("clip_list");
    std::vector<std::string> names;
    if (it == reply.end() || !it->is_array()) return names;
    for (const ojson& clip : *it) {
        if (!clip.is_object()) continue;
        // Both names of a clip are collected, so one clip can appear twice; that does no harm to
        // undo(), which only asks whether a name is present.
        for (const char* key : {"clip_full_name", "clip_root_name"}) {
            auto name = clip.find(key);
            if (name != clip.end() && name->is_string()) names.push_back(name->get<std::string>());
        }
    }
    return names;
}

QString connection_lost_during_apply_text(int renamed)
{
    // With nothing renamed there is nothing to revert, so the text does not mention the undo.
    if (renamed <= 0) return not_connected_text();
    return QStringLiteral("The connection to Pro Tools was lost after %1 clip(s) were renamed.\n\n"
                          "\u201c\u21a9 Undo Last Rename\u201d reverts them once Pro Tools is back.\n\n"
                          "Please open a Pro Tools session and try again.")
        .arg(renamed);
}

RenameRunner::RenameRunner(Host host) : host_(std::move(host)) {}

QString RenameRunner::undo_path() const { return host_.undo_path.isEmpty() ? undo_state_path() : host_.undo_path; }

void RenameRunner::_log(const QString& message, const QString& level) const
{
    // A host log takes the message over completely; standard output and log() are used only
    // without one.
    if (host_.log) {
        host_.log(message, level);
        return;
    }
    std::cout << message.toStdString() << std::endl;
    log(message, level);
}

RenameOutcome RenameRunner::apply(const std::shared_ptr<PTSLClient>& client, const std::vector<RenameRow>& rows) const
{
    RenameOutcome out;
    RenameRunResult& result = out.result;
    // Counts every unskipped row, including those a stop or a failure keeps the loop from
    // reaching; it is the second number in "3 of 10 clip(s)".
    for (const RenameRow& row : rows) out.attempted += row.skipped ? 0 : 1;
    const QString path = undo_path();
    std::optional<std::string> write_error;

    // A missing client is reported as a failure, so it takes the same path to the message as a
    // connection lost halfway.
    if (!client) result.error = not_connected_failure(NOT_CONNECTED);
    out.rows.resize(rows.size());
    // Marked before the renaming starts, because the loop can end early and would then leave later
    // skipped rows unmarked.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].skipped) out.rows[i].result = RowResult::Skipped;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RenameRow& row = rows[i];
        if (!client) break;
        if (row.skipped) continue;
        // Asked before each rename, so a stop between two clips leaves no doubt about what was
        // done.
        if (_stop()) {
            out.stopped = true;
            break;
        }
        std::vector<std::string> warnings;
        try {
            warnings = pt::rename_clip(*client, row.old_name, row.new_name);
        } catch (const std::exception& e) {
            const CallFailure failure = call_failure(e);
            out.rows[i].reason = e.what();
            // A cancelled call counts as a stop only if a stop was in fact asked for; otherwise it
            // ends the run as an ordinary failure.
            if (failure.kind == PtslErrorKind::Cancelled && _stop()) {
                // Stopped while Pro Tools had the rename: whether it did it is not
                // known, so the undo record keeps it too (an undo of a rename that
                // never happened finds the clip under its original name).
                out.stopped = true;
                out.unanswered = row;
                out.rows[i].reason = "stopped while Pro Tools was renaming it (Undo reverts it if it was renamed)";
                // Kept out of result.renamed, since that counts confirmed renames only;
                // out.unanswered carries the doubtful one to the checks and texts below.
                result.undo[row.track].push_back(UndoEntry{row.old_name, row.new_name});
                write_error = write_undo_state(path, result.undo);
                _log(QStringLiteral("Stopped waiting for Pro Tools while it renamed \"%1\" to \"%2\" (track \"%3\"); "
                                    "the undo file records it too.")
                         .arg(q(row.old_name), q(row.new_name), q(row.track)),
                     LEVEL_WARNING);
                break;
            }
            result.error = failure;
            break;
        }
        // Warnings mean that this one clip was refused: it gets no undo entry, and the run goes on
        // with the next row.
        if (!warnings.empty()) {
            // Named by the name the clip still has in Pro Tools.
            result.refused.push_back(row.old_name);
            out.rows[i].result = RowResult::Refused;
            // Several warnings become one reason: "a" and "b" give "a; b".
            for (const std::string& w : warnings) out.rows[i].reason += (out.rows[i].reason.empty() ? "" : "; ") + w;
            continue;
        }
        out.rows[i].result = RowResult::Renamed;
        // The state starts empty in each run, so the first write replaces the record of the
        // previous run. A run that renames nothing does not touch the file, and the older record
        // stays.
        result.undo[row.track].push_back(UndoEntry{row.old_name, row.new_name});
        ++result.renamed;
        // Recorded at once: a crash, a kill or a hang from here on leaves an undo
        // record of exactly what was done.
        write_error = write_undo_state(path, result.undo);
        _log(QStringLiteral("Renamed clip \"%1\" to \"%2\" (track \"%3\").").arg(q(row.old_name), q(row.new_name), q(row.track)),
             LEVEL_INFO);
        if (write_error) break;  // nothing more is renamed that could not be undone
    }

    out.preview_stale = result.renamed > 0 || out.unanswered;
    // Changed only when this run tried to write the file; otherwise the flag keeps its initial
    // value.
    if (result.renamed > 0 || out.unanswered) out.undo_offered = !write_error;

    // Checked first, because clips may now have new names that the file does not record. The loop
    // ends on a failed write, so result.error cannot be set as well.
    if (write_error) {
        _log(QStringLiteral("Rename apply failed: %1").arg(q(*write_error)), LEVEL_ERROR);
        out.message = critical(QStringLiteral("Error"), q(*write_error));
        return out;
    }
    if (result.error) {
        const std::string& err = result.error->message;
        // The kind of failure picks the title and text; only a lost connection also sets the flag
        // for the caller and mentions the clips already renamed.
        switch (classify_apply_failure(*result.error)) {
        case RenameFailure::Connection:
            out.connection_lost = true;
            _log(QStringLiteral("Rename apply failed: Pro Tools not connected."), LEVEL_WARNING);
            if (result.renamed > 0)
                _log(QStringLiteral("The connection was lost after %1 of %2 clip(s) were renamed; the undo file "
                                    "records them.")
                         .arg(result.renamed)
                         .arg(out.attempted),
                     LEVEL_WARNING);
            out.message = critical(QStringLiteral("Pro Tools Not Connected"),
                                   connection_lost_during_apply_text(result.renamed));
            break;
        case RenameFailure::Duplicate:
            _log(QStringLiteral("Rename apply failed: duplicate clip name rejected by Pro Tools."), LEVEL_WARNING);
            out.message = critical(QStringLiteral("Duplicate Clip Name"), duplicate_rejected_text());
            break;
        case RenameFailure::Other:
            _log(QStringLiteral("Rename apply failed: %1").arg(q(err)), LEVEL_ERROR);
            out.message = critical(QStringLiteral("Error"), q(err));
            break;
        }
        return out;
    }
    if (out.stopped) {
        _log(QStringLiteral("Renaming stopped after %1 of %2 clip(s).").arg(result.renamed).arg(out.attempted),
             LEVEL_WARNING);
        QString text = QStringLiteral("Stopped after renaming %1 of %2 clip(s).").arg(result.renamed).arg(out.attempted);
        if (out.unanswered)
            text += QStringLiteral("\n\nPro Tools had not answered the rename of \u201c%1\u201d to \u201c%2\u201d: "
                                   "whether it was renamed is not known.")
                        .arg(q(out.unanswered->old_name), q(out.unanswered->new_name));
        // An unanswered rename is in the undo file too, so the text promises to revert all that
        // was asked for and not just the confirmed ones.
        if (result.renamed > 0 || out.unanswered)
            text += QStringLiteral("\n\n\u201c\u21a9 Undo Last Rename\u201d reverts %1.")
                        .arg(out.unanswered ? QStringLiteral("every rename asked for") : QStringLiteral("them"));
        out.message = UserMessage{UserMessage::Kind::Warning, QStringLiteral("Renaming Stopped"), text};
        return out;
    }

    _log(QStringLiteral("Renamed %1 clip(s).").arg(result.renamed), LEVEL_INFO);
    if (!result.refused.empty()) {
        _log(QStringLiteral("Pro Tools refused to rename %1 clip(s) entirely (clip name and file both untouched): %2")
                 .arg(result.refused.size())
                 .arg(join_names(result.refused)),
             LEVEL_ERROR);
    }
    // Also set when every row was skipped or refused: getting here means that the run went through
    // all the rows.
    out.preview_stale = true;  // a new preview is needed before the next Apply
    QString done = apply_done_text(result);
    // Skipped rows are not part of out.attempted, so they are counted separately for the text.
    const auto skipped = std::count_if(rows.begin(), rows.end(), [](const RenameRow& r) { return r.skipped; });
    if (skipped > 0) done += QStringLiteral("\n\nSkipped %1 clip(s).").arg(skipped);
    out.message = UserMessage{UserMessage::Kind::Information, QStringLiteral("Done!"), done};
    return out;
}

RenameOutcome RenameRunner::undo(const std::shared_ptr<PTSLClient>& client, const UndoState& state) const
{
    // Points into `state` instead of copying from it, so `state` must stay alive and unchanged
    // until the run ends.
    struct Placed {
        const std::string* track;
        const UndoEntry* entry;
        bool restored = false;
    };
    std::vector<Placed> all;
    for (const auto& [track, entries] : state)
        for (const UndoEntry& entry : entries) all.push_back({&track, &entry});

    RenameOutcome out;
    RenameRunResult& result = out.result;
    out.attempted = static_cast<int>(all.size());
    const QString path = undo_path();
    std::optional<std::string> write_error;
    std::vector<CallFailure> failures;

    // What is left, tracks and entries in file order; a track with nothing left is dropped.
    auto left = [&all] {
        UndoState rest;
        for (const Placed& p : all)
            if (!p.restored) rest[*p.track].push_back(*p.entry);
        return rest;
    };
    auto restored = [&](Placed& p, const QString& how) {
        // Must be set before left() is called below, or the entry just restored would be written
        // back as still to do.
        p.restored = true;
        ++result.renamed;
        // "%1" is the name being given up and "%2" the original one; the texts passed in may use
        // them in either order.
        _log(how.arg(q(p.entry->new_name), q(p.entry->raw_name)), LEVEL_INFO);
        // Unlike in apply(), a failed write does not end the loop. Each write holds the full
        // remainder, so a later success makes up for an earlier failure and clears its error.
        write_error = write_undo_state(path, left());
    };

    if (!client) result.error = not_connected_failure(NOT_CONNECTED);
    // Last rename first, so that a chain (B -> A, then C -> B) unwinds.
    for (auto it = all.rbegin(); client && it != all.rend(); ++it) {
        if (_stop()) {
            out.stopped = true;
            break;
        }
        const UndoEntry& e = *it->entry;
        std::vector<std::string> warnings;
        try {
            // The names are swapped compared with apply(). After B -> A and C -> B, the calls are
            // B to C and then A to B; the other way round, B would be asked for while another clip
            // still has it.
            warnings = pt::rename_clip(*client, e.new_name, e.raw_name);
        } catch (const std::exception& ex) {
            const CallFailure failure = call_failure(ex);
            if (failure.kind == PtslErrorKind::Cancelled && _stop()) {
                // Stopped while Pro Tools had it: the entry stays in the record (a
                // retry finds it restored if Pro Tools did it meanwhile).
                out.stopped = true;
                break;
            }
            // Without a connection the remaining entries would fail as well, so the run ends;
            // other failures concern this clip and are looked into below.
            if (failure.connection_lost()) {
                result.error = failure;
                break;
            }
            // Maybe an earlier run restored it and lost Pro Tools' answer: then the
            // new name is gone and the original one is back.
            bool already = false;
            try {
                const std::vector<std::string> names = session_clip_names(*client);
                const auto has = [&names](const std::string& n) {
                    return std::find(names.begin(), names.end(), n) != names.end();
                };
                // Both halves are needed. For an entry Old -> New, a list with only Old means
                // restored; Old and New together may be two different clips, and neither name
                // proves nothing.
                already = !has(e.new_name) && has(e.raw_name);
            } catch (const std::exception& list_error) {
                const CallFailure list_failure = call_failure(list_error);
                // This break leaves the loop over the entries. If the list fails for another
                // reason, `already` stays false and the first failure is the one reported.
                if (list_failure.connection_lost()) {
                    result.error = list_failure;
                    break;
                }
            }
            if (already) {
                restored(*it, QStringLiteral("Clip \"%2\" is back under its original name (\"%1\" is gone): counted "
                                             "as restored."));
            } else {
                // Collected instead of ending the run, so the other clips still get their chance;
                // this entry stays unrestored and therefore in the file.
                failures.push_back(failure);
                _log(QStringLiteral("Undo failed: %1").arg(q(failure.message)), LEVEL_ERROR);
            }
            continue;
        }
        if (!warnings.empty()) {
            // Listed by the name the clip still has. It is not marked as restored, so left() keeps
            // it for another try.
            result.refused.push_back(e.new_name);
            continue;
        }
        restored(*it, QStringLiteral("Restored clip \"%1\" to \"%2\"."));
    }
    result.undo = left();
    // Exactly what is still to restore, whatever this run did.
    if (!write_error) write_error = write_undo_state(path, result.undo);
    // Offered as long as something is left, whether it was refused, failed or never reached.
    out.undo_offered = !result.undo.empty();
    // The first clip failure stands for the run, unless a lost connection has already been noted.
    if (!failures.empty() && !result.error) result.error = failures.front();

    if (write_error) _log(QStringLiteral("Undo failed: %1").arg(q(*write_error)), LEVEL_ERROR);
    // Takes precedence over failures of single clips and over a failed write; those reach only the
    // log.
    if (result.error && result.error->connection_lost()) {
        out.connection_lost = true;
        _log(QStringLiteral("Undo failed: Pro Tools not connected."), LEVEL_WARNING);
        out.message = critical(QStringLiteral("Pro Tools Not Connected"), not_connected_text());
        return out;
    }
    // Comes before the check for a stop, so a run that was stopped after a failure reports the
    // failure. Each text becomes its own paragraph.
    if (!failures.empty() || write_error) {
        QStringList texts;
        for (const CallFailure& f : failures) texts << q(f.message);
        if (write_error) texts << q(*write_error);
        out.message = critical(QStringLiteral("Undo Error"), texts.join(QStringLiteral("\n\n")));
        return out;
    }
    if (out.stopped) {
        _log(QStringLiteral("Undo stopped after restoring %1 of %2 clip(s).").arg(result.renamed).arg(out.attempted),
             LEVEL_WARNING);
        out.message = UserMessage{UserMessage::Kind::Warning, QStringLiteral("Undo Stopped"),
                                  QStringLiteral("Stopped after restoring %1 of %2 clip(s); "
                                                 "\u201c\u21a9 Undo Last Rename\u201d restores the rest.")
                                      .arg(result.renamed)
                                      .arg(out.attempted)};
        return out;
    }
    // Reached also when some clips were refused; they are not in this count and are logged
    // separately.
    _log(QStringLiteral("Undo restored %1 clip(s).").arg(result.renamed), LEVEL_INFO);
    if (!result.refused.empty()) {
        _log(QStringLiteral("Undo could not restore %1 clip(s): %2")
                 .arg(result.refused.size())
                 .arg(join_names(result.refused)),
             LEVEL_ERROR);
    }
    out.message = UserMessage{UserMessage::Kind::Information, QStringLiteral("Undo Complete"), undo_done_text(result)};
    return out;
}

} // namespace mql
