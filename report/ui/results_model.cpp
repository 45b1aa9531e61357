#include "report/ui/results_model.h"

#include "loudness/standards.h"

#include <QBrush>
#include <QColor>

namespace mql {

namespace {

const QString& dash() {
    static const QString d = QString::fromUtf8("\u2014");
    return d;
}

const QBrush& brush(bool pass, bool background) {
    static const QBrush pass_bg(QColor(0x1a, 0x3a, 0x1a)), pass_fg(QColor(0x55, 0xcc, 0x66));
    static const QBrush fail_bg(QColor(0x3a, 0x1a, 0x1a)), fail_fg(QColor(0xcc, 0x55, 0x55));
    if (background) return pass ? pass_bg : fail_bg;
    return pass ? pass_fg : fail_fg;
}

} // namespace

ResultsModel::ResultsModel(std::vector<ResultColumnSpec> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void ResultsModel::set_results(std::vector<LoudnessResult> results) {
    beginResetModel();
    results_ = std::move(results);
    endResetModel();
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(results_.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString ResultsModel::text(int row, int column) const {
    const LoudnessResult& r = results_[static_cast<std::size_t>(row)];
    const ResultColumn c = columns_[static_cast<std::size_t>(column)].column;
    if (!r.is_error()) return result_cell_text(c, r);
    // An error record: its name and track, then the error where the duration
    // stands, and a dash in every further column.
    if (c == ResultColumn::Clip || c == ResultColumn::Track) return result_cell_text(c, r);
    if (column == 2) return QString::fromStdString(*r.error).left(ERROR_CHARS);
    return dash();
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const LoudnessResult& r = results_[static_cast<std::size_t>(index.row())];
    const ResultColumnSpec& spec = columns_[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return spec.left ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        if (r.is_error()) return {};
        const std::optional<bool> pass = result_cell_pass(spec.column, r);
        if (!pass) return {};
        return brush(*pass, role == Qt::BackgroundRole);
    }
    case Qt::ToolTipRole:
        if (r.is_error()) return index.column() == 2 ? QVariant(QString::fromStdString(*r.error)) : QVariant();
        if (spec.column == ResultColumn::DialogLufs && !r.dialog_info.empty())
            return QString::fromStdString(r.dialog_info);
        if (spec.column == ResultColumn::SpeechPct && std::isfinite(r.speech_pct))
            return QStringLiteral("Netflix judged on: %1")
                .arg(QString::fromStdString(_verdict_basis(r, DELIVERY_STANDARDS.at("Netflix"))));
        if (spec.column == ResultColumn::Lufs && !r.info.empty()) return QString::fromStdString(r.info);
        if (spec.column == ResultColumn::Format && !r.ch_labels.empty() && !r.ch_peaks_db.empty())
            return QStringLiteral("Channel peaks:  %1").arg(QString::fromStdString(channel_peaks_text(r)));
        return {};
    default: return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromUtf8(columns_[static_cast<std::size_t>(section)].heading);
    return {};
}

} // namespace mql
