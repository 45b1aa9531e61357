#pragma once
// The rename preview as rows of values: one heading per track, then one row per
// clip with its old name, its new name as coloured segments (or the plain name
// the user typed), and its skip flag. The duplicate checks run on every change
// and their outcome is kept as a value for the view to show. Widget-free: the
// preview list shows it through a delegate, tests read it directly.
#include "naming/composer.h"
#include "naming/rename_ops.h"
#include "naming/rename_runner.h"
#include "timeline/clip_data.h"

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace mql {

struct PreviewEntry {
    bool heading = false;      // a track heading (no clip)
    std::string track;
    ClipRecord clip;           // clip rows only
    NameSegments segments;     // as composed; an edited name is one segment with an empty id
    std::string new_name;      // the segments' values joined with "_"
    bool edited = false;       // typed by the user: no element colours
    bool skipped = false;
    bool duplicate = false;    // shares its new or original name with another unskipped row
    std::optional<RowOutcome> outcome;  // after an Apply: what became of it
};

// What the duplicate checks found among the unskipped rows.
struct PreviewWarnings {
    bool duplicate_new_names = false;
    std::vector<std::string> duplicate_original_names;  // sorted, each once
    bool any() const { return duplicate_new_names || !duplicate_original_names.empty(); }
    bool operator==(const PreviewWarnings&) const = default;
};

class RenamePreviewModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        HeadingRole = Qt::UserRole + 1,  // bool
        OldNameRole,                     // QString, clip rows
        SkippedRole,                     // bool, settable
        EditedRole,                      // bool
        DuplicateRole,                   // bool
        OutcomeRole,                     // int (RowResult), invalid before an Apply
        OutcomeTextRole,                 // QString: "Renamed", "Refused", "Skipped", "Not renamed"
        OutcomeReasonRole,               // QString: Pro Tools' reason for a refused row
    };

    explicit RenamePreviewModel(QObject* parent = nullptr);

    // Replaces every row with the clips of `clip_data`, names composed from `inputs`.
    // Iterators that do not restart per track count across all tracks in preview order.
    void build(const ClipData& clip_data, const NamingInputs& inputs);
    void clear();

    const std::vector<PreviewEntry>& entries() const { return entries_; }
    const PreviewEntry& entry(int row) const { return entries_[static_cast<std::size_t>(row)]; }
    // Clip rows (headings left out).
    int clip_count() const { return clip_count_; }
    // Model row of the clip at `index` of `track`; -1 when there is none.
    int row_of(const std::string& track, std::size_t index) const;

    // A new name typed by the user (plain: no element colours). False for a heading.
    bool set_new_name(int row, const std::string& name);
    bool set_skipped(int row, bool skipped);

    // The rows as they would be sent, in preview order.
    std::vector<RenameRow> rename_rows() const;
    // What an Apply did to each row of rename_rows() (same order).
    void set_outcomes(const std::vector<RowOutcome>& outcomes);
    // The new names used by more than one unskipped row, each once, in preview order.
    std::vector<std::string> duplicate_new_names() const;
    const PreviewWarnings& warnings() const { return warnings_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The duplicate checks were run again (after a build, an edit or a skip).
    void warnings_changed();
    // A clip row was skipped or included again.
    void skip_toggled(int row, bool skipped);

private:
    void check_duplicates();

    std::vector<PreviewEntry> entries_;
    std::vector<int> track_starts_;  // model row of each track's heading
    OrderedMap<std::string, std::size_t> track_index_;
    int clip_count_ = 0;
    PreviewWarnings warnings_;
};

// The word shown and read for an outcome.
QString row_outcome_text(RowResult result);

// The heading text of a track: "── Dialog ──".
QString preview_heading_text(const std::string& track);

} // namespace mql
