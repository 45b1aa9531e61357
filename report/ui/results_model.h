#pragma once
// The loudness results as a table model: one row per record, one column per
// shown measurement, then one verdict column per chosen delivery standard, with
// the texts, pass and fail colours, alignment and tooltips of the report
// dialog's table. Cells are made when the view asks for them, so a session of
// ten thousand clips costs no more to show than the rows on screen.
//
// ResultsTable is the sorted and filtered view of it the dialog shows: columns
// sort by their values (numbers as numbers, what was not measured last), and
// "Failures only" keeps the rows that fail somewhere or could not be measured.
#include "loudness/loudness_result.h"
#include "report/result_texts.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <string>
#include <vector>

namespace mql {

class ResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The value a column sorts by: a number for figures, the text otherwise;
    // nothing for what was not measured.
    static constexpr int SORT_ROLE = Qt::UserRole + 10;

    // `standards` are names of the delivery standards, one verdict column each.
    explicit ResultsModel(std::vector<ResultColumnSpec> columns, std::vector<std::string> standards = {},
                          QObject* parent = nullptr);

    // Replaces every row.
    void set_results(std::vector<LoudnessResult> results);
    const std::vector<LoudnessResult>& results() const { return results_; }
    const std::vector<ResultColumnSpec>& columns() const { return columns_; }
    const std::vector<std::string>& standards() const { return standards_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text of a cell (what DisplayRole gives), without a QVariant. An
    // error record shows its whole message in the third column.
    QString text(int row, int column) const;
    bool is_error(int row) const { return results_[static_cast<std::size_t>(row)].is_error(); }
    // Whether the verdict column `column` (counted from the first column) is one.
    bool is_verdict_column(int column) const { return column >= static_cast<int>(columns_.size()); }
    // The record could not be measured, or a coloured figure or a standard fails.
    bool fails(int row) const;

    // The rows as tab-separated text: the headings, then one line per row.
    QString rows_as_text(const std::vector<int>& rows) const;

private:
    std::optional<bool> verdict(int row, int column) const;

    std::vector<ResultColumnSpec> columns_;
    std::vector<std::string> standards_;
    std::vector<LoudnessResult> results_;
};

class ResultsTable : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ResultsTable(ResultsModel* source, QObject* parent = nullptr);
    ResultsModel* results_model() const { return source_; }

    bool failures_only() const { return failures_only_; }
    void set_failures_only(bool on);

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    ResultsModel* source_;
    bool failures_only_ = false;
};

// The verdict texts of the standards' columns.
QString verdict_cell_text(const std::optional<bool>& verdict);

} // namespace mql
