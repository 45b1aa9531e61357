/*
 * Keeps the rename preview as one flat list, a heading row for each track followed by its clip
 * rows, and serves it to Qt views. build() composes the names and lays down the rows; edits and
 * skips then change single rows in place. After each of these, check_duplicates() works out the
 * warnings and the per-row marks from rename_rows(). Clip rows are matched by position, headings
 * not counted, both there and in set_outcomes(), so the order of the rows must not change between
 * taking rename_rows() and handing back outcomes.
 */
#include "naming/rename_preview_model.h"

#include <unordered_map>
#include <unordered_set>

namespace mql {

QString preview_heading_text(const std::string& track)
{
    return QStringLiteral("── %1 ──").arg(QString::fromStdString(track));
}

RenamePreviewModel::RenamePreviewModel(QObject* parent) : QAbstractListModel(parent) {}

void RenamePreviewModel::build(const ClipData& clip_data, const NamingInputs& given)
{
    // One date for the whole preview, even when it is built across midnight.
    NamingInputs inputs = given;
    if (!inputs.today.isValid()) inputs.today = QDate::currentDate();
    // From here to endResetModel() the rows, the track index and the clip count disagree with each
    // other; the reset makes views drop their indexes and read again afterwards.
    beginResetModel();
    entries_.clear();
    track_starts_.clear();
    track_index_ = {};
    clip_count_ = 0;
    // One heading per track plus the clips: two tracks with 3 and 2 clips need 2 + 5 = 7 rows.
    std::size_t total = clip_data.size();
    for (const auto& [track, clips] : clip_data) total += clips.size();
    entries_.reserve(total);

    GlobalIndices running;
    // Iterators that restart per track get no running number; for them the clip's position in its
    // track, counted from 1, is passed along below.
    for (const auto& [id, it] : inputs.iterators)
        if (!it.per_track) running[id] = 1;

    for (const auto& [track, clips] : clip_data) {
        track_index_.insert_or_assign(track, track_starts_.size());
        // Taken before the heading is pushed, so it is the heading's own row: after a first track
        // with 3 clips, the second track starts at row 4.
        track_starts_.push_back(static_cast<int>(entries_.size()));
        PreviewEntry heading;
        heading.heading = true;
        heading.track = track;
        entries_.push_back(std::move(heading));
        const auto count = static_cast<std::int64_t>(clips.size());
        for (std::size_t i = 0; i < clips.size(); ++i) {
            PreviewEntry e;
            e.track = track;
            e.clip = clips[i];
            e.segments = build_clip_segments(inputs, track, static_cast<std::int64_t>(i) + 1, count, running);
            e.new_name = join_segments(e.segments);
            entries_.push_back(std::move(e));
            // Advanced once per clip and not reset between tracks: after a track of 3 clips, the
            // next track's first clip is composed with 4.
            for (auto& [id, n] : running) ++n;
        }
        clip_count_ += static_cast<int>(clips.size());
    }
    // Run before endResetModel(), so that marks and warnings are already right when views read the
    // new rows.
    check_duplicates();
    endResetModel();
    emit warnings_changed();
}

void RenamePreviewModel::clear()
{
    beginResetModel();
    entries_.clear();
    track_starts_.clear();
    track_index_ = {};
    clip_count_ = 0;
    // With no rows left there is nothing to check, so the warnings are emptied directly.
    warnings_ = {};
    endResetModel();
    emit warnings_changed();
}

int RenamePreviewModel::row_of(const std::string& track, std::size_t index) const
{
    const std::size_t* t = track_index_.find(track);
    if (!t) return -1;
    const int row = track_starts_[*t] + 1 + static_cast<int>(index);
    // An index beyond the track's last clip lands past the end of the list, on the next heading or
    // among another track's clips; all three give -1.
    if (row >= static_cast<int>(entries_.size()) || entries_[static_cast<std::size_t>(row)].heading
        || entries_[static_cast<std::size_t>(row)].track != track)
        return -1;
    return row;
}

bool RenamePreviewModel::set_new_name(int row, const std::string& name)
{
    if (row < 0 || row >= static_cast<int>(entries_.size())) return false;
    PreviewEntry& e = entries_[static_cast<std::size_t>(row)];
    if (e.heading) return false;
    // The composed segments are replaced as a whole, so nothing ties the typed text to a naming
    // element any more. The name is stored as given, even when empty.
    e.segments = {{std::string(), name}};
    e.new_name = name;
    e.edited = true;
    const QModelIndex i = index(row);
    emit dataChanged(i, i);
    // One edit can create or end a clash with rows elsewhere, so the whole list is checked again;
    // that call announces the other rows it changes.
    check_duplicates();
    emit warnings_changed();
    return true;
}

bool RenamePreviewModel::set_skipped(int row, bool skipped)
{
    if (row < 0 || row >= static_cast<int>(entries_.size())) return false;
    PreviewEntry& e = entries_[static_cast<std::size_t>(row)];
    if (e.heading) return false;
    // Setting the present state succeeds without a signal, so a listener that writes the same
    // value back does not start a loop.
    if (e.skipped == skipped) return true;
    e.skipped = skipped;
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {SkippedRole, Qt::AccessibleTextRole});
    check_duplicates();
    emit skip_toggled(row, skipped);
    emit warnings_changed();
    return true;
}

// Skipped rows are included with their flag, so entry i is the i-th clip row; callers that match
// results by position depend on this.
std::vector<RenameRow> RenamePreviewModel::rename_rows() const
{
    std::vector<RenameRow> out;
    out.reserve(static_cast<std::size_t>(clip_count_));
    for (const PreviewEntry& e : entries_)
        if (!e.heading) out.push_back(RenameRow{e.track, rename_source_name(e.clip), e.new_name, e.skipped});
    return out;
}

void RenamePreviewModel::check_duplicates()
{
    const std::vector<RenameRow> rows = rename_rows();
    warnings_.duplicate_new_names = has_duplicate_new_names(rows);
    warnings_.duplicate_original_names = duplicate_original_names(rows);

    // The rows that collide are marked: a new name or an original name used twice.
    std::unordered_map<std::string, int> new_uses;
    std::unordered_map<std::string, int> old_uses;
    for (const RenameRow& r : rows) {
        if (r.skipped) continue;
        ++new_uses[r.new_name];
        ++old_uses[r.old_name];
    }
    std::size_t i = 0;
    for (int row = 0; row < static_cast<int>(entries_.size()); ++row) {
        PreviewEntry& e = entries_[static_cast<std::size_t>(row)];
        if (e.heading) continue;
        // rows holds no headings, so i moves on only for clip rows and stays in step with
        // entries_.
        const RenameRow& r = rows[i++];
        // With A to X, B to X and C to Y, X is counted twice and the first two rows are marked.
        // Skipping the second brings X down to 1 and clears both marks.
        const bool dup = !r.skipped && (new_uses[r.new_name] > 1 || old_uses[r.old_name] > 1);
        if (dup == e.duplicate) continue;
        e.duplicate = dup;
        const QModelIndex at = index(row);
        emit dataChanged(at, at, {DuplicateRole, Qt::AccessibleTextRole});
    }
}

// Counts the uses first, then walks the rows again to keep preview order; insert().second is true
// only at a name's first appearance. New names X, Y, X, Z, Y give X, Y.
std::vector<std::string> RenamePreviewModel::duplicate_new_names() const
{
    std::unordered_map<std::string, int> uses;
    for (const PreviewEntry& e : entries_)
        if (!e.heading && !e.skipped) ++uses[e.new_name];
    std::vector<std::string> out;
    std::unordered_set<std::string> listed;
    for (const PreviewEntry& e : entries_)
        if (!e.heading && !e.skipped && uses[e.new_name] > 1 && listed.insert(e.new_name).second)
            out.push_back(e.new_name);
    return out;
}

void RenamePreviewModel::set_outcomes(const std::vector<RowOutcome>& outcomes)
{
    std::size_t i = 0;
    for (PreviewEntry& e : entries_) {
        if (e.heading) continue;
        // A clip row without a matching outcome loses the one it had, so an empty vector clears
        // them all.
        e.outcome = i < outcomes.size() ? std::optional<RowOutcome>(outcomes[i]) : std::nullopt;
        ++i;
    }
    if (!entries_.empty()) emit dataChanged(index(0), index(static_cast<int>(entries_.size()) - 1));
}

QString row_outcome_text(RowResult result)
{
    switch (result) {
    case RowResult::Renamed:
        return QStringLiteral("Renamed");
    case RowResult::Refused:
        return QStringLiteral("Refused");
    case RowResult::Skipped:
        return QStringLiteral("Skipped");
    case RowResult::NotRenamed:
        break;
    }
    return QStringLiteral("Not renamed");
}

int RenamePreviewModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children in a flat list, so a valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant RenamePreviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(entries_.size())) return {};
    const PreviewEntry& e = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return e.heading ? preview_heading_text(e.track) : QString::fromStdString(e.new_name);
    case Qt::AccessibleTextRole:
        // What a screen reader says for the row: the track, or both names and whether skipped.
        if (e.heading) return QStringLiteral("Track %1").arg(QString::fromStdString(e.track));
        {
            // Both names go in through one arg() call, so a "%2" inside a clip name is not taken
            // for a placeholder.
            QString text = QStringLiteral("%1, new name %2")
                               .arg(QString::fromStdString(e.clip.name), QString::fromStdString(e.new_name));
            // Once there is an outcome it is read out instead of the skip flag and the duplicate
            // note, for example "A, new name B, refused: " and the reason.
            if (e.outcome) {
                text += QStringLiteral(", ") + row_outcome_text(e.outcome->result).toLower();
                if (!e.outcome->reason.empty()) text += QStringLiteral(": ") + QString::fromStdString(e.outcome->reason);
            } else if (e.skipped) {
                text += QStringLiteral(", skipped");
            }
            if (e.duplicate && !e.outcome) text += QStringLiteral(", name shared with another clip");
            return text;
        }
    case DuplicateRole:
        return e.duplicate;
    case OutcomeRole:
        // An invalid QVariant tells "no outcome yet" apart from a result whose enum value is 0.
        return e.outcome ? QVariant(static_cast<int>(e.outcome->result)) : QVariant();
    case OutcomeTextRole:
        return e.outcome ? QVariant(row_outcome_text(e.outcome->result)) : QVariant();
    case OutcomeReasonRole:
        return e.outcome ? QVariant(QString::fromStdString(e.outcome->reason)) : QVariant();
    case Qt::EditRole:
        return e.heading ? QVariant() : QVariant(QString::fromStdString(e.new_name));
    case HeadingRole:
        return e.heading;
    case OldNameRole:
        return e.heading ? QVariant() : QVariant(QString::fromStdString(e.clip.name));
    case SkippedRole:
        return e.skipped;
    case EditedRole:
        return e.edited;
    default:
        return {};
    }
}

// Goes through the same setters as direct calls, so edits made in a view also run the duplicate
// checks and are refused on headings.
bool RenamePreviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid()) return false;
    if (role == Qt::EditRole) return set_new_name(index.row(), value.toString().toStdString());
    if (role == SkippedRole) return set_skipped(index.row(), value.toBool());
    return false;
}

Qt::ItemFlags RenamePreviewModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    if (entries_[static_cast<std::size_t>(index.row())].heading) return Qt::ItemIsEnabled;
    // Neither kind of row carries Qt::ItemIsSelectable; clip rows differ from headings only in
    // being editable.
    return Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

} // namespace mql
