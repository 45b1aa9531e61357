#pragma once
// Asks, before a loudness analysis, which delivery standards to check and how
// many clips to analyse at once. The choice is kept in "analysis_opts.json" and
// restored the next time.
#include "loudness/analysis_options.h"

#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace mql {

class AnalysisOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // Modal; "Run Analysis" accepts, "Cancel" rejects. Restores the saved choice.
    explicit AnalysisOptionsDialog(QWidget* parent = nullptr);

    // The options from the current ticks and the spin box.
    AnalysisOptions get_opts() const;
    // Writes the file in the application data folder; errors are ignored.
    static void save_opts(const AnalysisOptions& opts);

    // The check box of the standard `name`; null for a name outside the table.
    QCheckBox* standard_box(const std::string& name) const;
    QSpinBox* workers_spin() const { return workers_; }
    QPushButton* run_button() const { return run_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    void _load();

    std::vector<std::pair<std::string, QCheckBox*>> boxes_; // table order
    QSpinBox* workers_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* run_ = nullptr;
};

} // namespace mql
