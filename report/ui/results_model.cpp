/*
 * Answers a table view's questions about loudness records straight from the stored vectors,
 * working out text, tone, tooltip and sort value anew on every call. A column index below
 * columns_.size() picks a measurement; from there on it picks a delivery standard, found by
 * subtracting columns_.size(). data() hands its roles to text(), verdict() and sort_value(), while
 * fails() applies the same pass rules that colour the cells, so filter and colours agree. The
 * proxy at the end sorts by SORT_ROLE and filters through fails().
 */
#include "report/ui/results_model.h"

#include "ui/look.h"

#include "loudness/standards.h"

#include <QBrush>
#include <QColor>

#include <cmath>

namespace mql {

namespace {

// sort_value() compares cell texts with this string, so an absent figure has to be written with
// exactly this character to sort as empty.
const QString& dash() {
    static const QString d = QString::fromUtf8("\u2014");
    return d;
}


// NaN and infinity become an invalid QVariant, which Qt's default comparison places after every
// valid value in ascending order.
QVariant number(double v) { return std::isfinite(v) ? QVariant(v) : QVariant(); }
QVariant number(const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant count(long long v) { return QVariant(v); }

// The value a measurement record's cell sorts by.
QVariant sort_value(ResultColumn c, const LoudnessResult& r) {
    switch (c) {
    case ResultColumn::Clip: return QString::fromStdString(r.name);
    case ResultColumn::Track: return QString::fromStdString(r.track);
    case ResultColumn::Dur: return number(r.duration);
    // Sorting by the bare rate puts 96000 before 192000, which a comparison of texts would
    // reverse.
    case ResultColumn::Format: return r.sample_rate > 0 ? QVariant(r.sample_rate) : QVariant();
    case ResultColumn::Lufs: return number(r.lufs);
    case ResultColumn::DialogLufs: return number(r.dialog_lufs);
    case ResultColumn::SpeechPct: return number(r.speech_pct);
    case ResultColumn::TruePeak: return number(r.true_peak);
    case ResultColumn::Lra: return number(r.lra);
    case ResultColumn::Leqm: return number(r.leqm);
    case ResultColumn::Dialnorm: return number(r.dialnorm);
    case ResultColumn::Clips: return count(static_cast<long long>(r.clip_count));
    default: {
        // Any other column: by its number when its text is one, else by the text.
        const QString text = result_cell_text(c, r);
        bool is_number = false;
        const double v = text.toDouble(&is_number);
        if (is_number) return v;
        return text == dash() ? QVariant() : QVariant(text);
    }
    }
}

} // namespace

// An empty verdict is a third state and gets a dash, so that "undetermined" is not mistaken for a
// fail.
QString verdict_cell_text(const std::optional<bool>& verdict) {
    if (!verdict) return dash();
    return *verdict ? QString::fromUtf8("\u2713 pass") : QString::fromUtf8("\u2717 fail");
}

ResultsModel::ResultsModel(std::vector<ResultColumnSpec> columns, std::vector<std::string> standards,
                           QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), standards_(std::move(standards)) {}

// The swap has to sit between the two reset calls: views and the proxy drop their indexes there,
// and would otherwise keep rows that no longer exist.
void ResultsModel::set_results(std::vector<LoudnessResult> results) {
    beginResetModel();
    results_ = std::move(results);
    endResetModel();
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent must report zero or Qt would treat the table as a
    // tree.
    return parent.isValid() ? 0 : static_cast<int>(results_.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size() + standards_.size());
}

// Needs a verdict column: a smaller index would wrap around in the unsigned subtraction. With 12
// measurements, column 13 is standards_[1]. The result is empty for an error record and for a name
// that DELIVERY_STANDARDS does not hold.
std::optional<bool> ResultsModel::verdict(int row, int column) const {
    const LoudnessResult& r = results_[static_cast<std::size_t>(row)];
    if (r.is_error()) return std::nullopt;
    const std::string& name = standards_[static_cast<std::size_t>(column) - columns_.size()];
    const StandardSpec* spec = DELIVERY_STANDARDS.find(name);
    if (!spec) return std::nullopt;
    return _passes_standard(r, *spec);
}

QString ResultsModel::text(int row, int column) const {
    const LoudnessResult& r = results_[static_cast<std::size_t>(row)];
    if (is_verdict_column(column)) return r.is_error() ? dash() : verdict_cell_text(verdict(row, column));
    const ResultColumn c = columns_[static_cast<std::size_t>(column)].column;
    if (!r.is_error()) return result_cell_text(c, r);
    // An error record: its name and track, then the error where the duration
    // stands (the view lets it run over the figures), and a dash in every further column.
    if (c == ResultColumn::Clip || c == ResultColumn::Track) return result_cell_text(c, r);
    // The message goes by position, not by column kind. data() tests the same 2 to align it left,
    // so the two must change together.
    if (column == 2) return QString::fromStdString(*r.error);
    return dash();
}

// Comparing with an optional holding false matches a definite fail only. A plain "not" would also
// catch empty results and count unmeasured figures as failures.
bool ResultsModel::fails(int row) const {
    const LoudnessResult& r = results_[static_cast<std::size_t>(row)];
    if (r.is_error()) return true;
    for (const ResultColumnSpec& spec : columns_)
        if (result_cell_pass(spec.column, r) == std::optional<bool>(false)) return true;
    for (int c = static_cast<int>(columns_.size()); c < columnCount(); ++c)
        if (verdict(row, c) == std::optional<bool>(false)) return true;
    return false;
}

// The numbers are rows of this model, so a selection made in the sorted proxy has to be mapped to
// the source first. An empty list still gives the heading line.
QString ResultsModel::rows_as_text(const std::vector<int>& rows) const {
    // A tab or line break inside a name or error message would start a new cell or row when
    // pasted, so each becomes one space.
    const auto clean = [](QString s) {
        s.replace(QLatin1Char('\t'), QLatin1Char(' '));
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        s.replace(QLatin1Char('\r'), QLatin1Char(' '));
        return s;
    };
    QStringList lines;
    QStringList cells;
    for (int c = 0; c < columnCount(); ++c) cells << headerData(c, Qt::Horizontal).toString();
    lines << cells.join(QLatin1Char('\t'));
    for (int row : rows) {
        cells.clear();
        for (int c = 0; c < columnCount(); ++c) cells << clean(text(row, c));
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    // text() and verdict() index the vectors unchecked, so this guard has to come before them.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const LoudnessResult& r = results_[static_cast<std::size_t>(index.row())];
    const bool verdict_col = is_verdict_column(index.column());
    switch (role) {
    case Qt::DisplayRole: return text(index.row(), index.column());
    case Qt::AccessibleTextRole:
        // A screen reader gets a word here where the screen shows just a dash.
        if (verdict_col && !r.is_error() && !verdict(index.row(), index.column())) return QStringLiteral("undetermined");
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (!verdict_col && columns_[static_cast<std::size_t>(index.column())].left)
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (r.is_error() && index.column() == 2) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant(Qt::AlignCenter);
    // One calculation serves all three roles, so the tone name and both colours cannot disagree.
    // Error rows get no tone although fails() counts them, and undetermined cells keep the view's
    // default colours.
    case TONE_ROLE:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // The cell's tone (pass or fail); the look turns it into colours.
        if (r.is_error()) return {};
        const std::optional<bool> pass =
            verdict_col ? verdict(index.row(), index.column())
                        : result_cell_pass(columns_[static_cast<std::size_t>(index.column())].column, r);
        if (!pass) return {};
        const Tone tone = *pass ? Tone::Pass : Tone::Fail;
        if (role == TONE_ROLE) return tone_name(tone);
        return role == Qt::BackgroundRole ? tone_background(tone) : tone_foreground(tone);
    }
    case Qt::ToolTipRole: {
        // An error row says its whole message wherever the pointer is.
        if (r.is_error()) return QString::fromStdString(*r.error);
        if (verdict_col) {
            const std::string& name = standards_[static_cast<std::size_t>(index.column()) - columns_.size()];
            const std::optional<bool> v = verdict(index.row(), index.column());
            QString text = QStringLiteral("%1: %2").arg(QString::fromStdString(_standard_display_label(name)),
                                                         v ? (*v ? QStringLiteral("pass") : QStringLiteral("fail"))
                                                           : QStringLiteral("undetermined"));
            // A standard with a programme rule says which measure decided.
            const StandardSpec& spec = DELIVERY_STANDARDS.at(name);
            if (spec.programme_lufs)
                text += QStringLiteral(" (%1)").arg(QString::fromStdString(verdict_basis(r, spec)));
            return text;
        }
        const ResultColumn c = columns_[static_cast<std::size_t>(index.column())].column;
        if (c == ResultColumn::DialogLufs && !r.dialog_info.empty()) return QString::fromStdString(r.dialog_info);
        // The standard is looked up by name, so this tip appears whether or not Netflix has a
        // verdict column.
        if (c == ResultColumn::SpeechPct && std::isfinite(r.speech_pct))
            return QStringLiteral("Netflix judged on: %1")
                .arg(QString::fromStdString(verdict_basis(r, DELIVERY_STANDARDS.at("Netflix"))));
        if (c == ResultColumn::Lufs && !r.info.empty()) return QString::fromStdString(r.info);
        if (c == ResultColumn::Format && !r.ch_labels.empty() && !r.ch_peaks_db.empty())
            return QStringLiteral("Channel peaks:  %1").arg(QString::fromStdString(channel_peaks_text(r)));
        return {};
    }
    case SORT_ROLE:
        if (verdict_col) {
            const std::optional<bool> v = verdict(index.row(), index.column());
            // Ascending order gives fails (0), then passes (1), then undetermined.
            return v ? QVariant(*v ? 1 : 0) : QVariant();
        }
        if (r.is_error()) {
            const ResultColumn c = columns_[static_cast<std::size_t>(index.column())].column;
            // An error row keeps only its name and track as sort values, so in the other columns
            // it sorts like an unmeasured record and its message is not compared with figures.
            return (c == ResultColumn::Clip || c == ResultColumn::Track) ? sort_value(c, r) : QVariant();
        }
        return sort_value(columns_[static_cast<std::size_t>(index.column())].column, r);
    default: return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (is_verdict_column(section)) {
        const std::string& name = standards_[static_cast<std::size_t>(section) - columns_.size()];
        // The heading shows the short code to keep the column narrow; the tooltip and screen
        // readers get the full label.
        if (role == Qt::DisplayRole) return QString::fromStdString(_standard_short_code(name));
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return QString::fromStdString(_standard_display_label(name));
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromUtf8(columns_[static_cast<std::size_t>(section)].heading);
    return {};
}

// ---- The sorted and filtered table ---------------------------------------------------

ResultsTable::ResultsTable(ResultsModel* source, QObject* parent) : QSortFilterProxyModel(parent), source_(source) {
    setSourceModel(source);
    // Sorting by the displayed text would put "10.0" before "9.5". The case and locale settings
    // below matter only where the sort value is a string.
    setSortRole(ResultsModel::SORT_ROLE);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setSortLocaleAware(true);
    // Qt then does not sort or filter again by itself when the source's data changes.
    setDynamicSortFilter(false);
}

// Qt cannot notice a change of this flag, so the row filter has to be invalidated by hand. The
// early return spares running fails() over every record for nothing.
void ResultsTable::set_failures_only(bool on) {
    if (on == failures_only_) return;
    failures_only_ = on;
    invalidateRowsFilter();
}

// The row already counts in the source model, so it goes to fails() unmapped.
bool ResultsTable::filterAcceptsRow(int source_row, const QModelIndex&) const {
    return !failures_only_ || source_->fails(source_row);
}

} // namespace mql
