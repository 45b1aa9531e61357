#pragma once
// The loudness results as a table model: one row per record, one column per
// shown measurement, with the texts, pass and fail colours, alignment and
// tooltips of the report dialog's table. Cells are made when the view asks
// for them, so a session of ten thousand clips costs no more to show than the
// rows on screen.
#include "loudness/loudness_result.h"
#include "report/result_texts.h"

#include <QAbstractTableModel>

#include <vector>

namespace mql {

class ResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Characters of an error record's text shown in its third cell.
    static constexpr int ERROR_CHARS = 40;

    explicit ResultsModel(std::vector<ResultColumnSpec> columns, QObject* parent = nullptr);

    // Replaces every row.
    void set_results(std::vector<LoudnessResult> results);
    const std::vector<LoudnessResult>& results() const { return results_; }
    const std::vector<ResultColumnSpec>& columns() const { return columns_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text of a cell (what DisplayRole gives), without a QVariant.
    QString text(int row, int column) const;

private:
    std::vector<ResultColumnSpec> columns_;
    std::vector<LoudnessResult> results_;
};

} // namespace mql
