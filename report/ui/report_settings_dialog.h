#pragma once
// Asks, before a PDF report is written, who prepared it, which logo to print
// and which parts to include. The choice is kept in "report_settings.json"
// and restored the next time.
#include "report/report_options.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace mql {

class LogoDropZone;
class Prompter;

class ReportSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // `prompter` shows the logo picker and refusals; it must outlive the dialog.
    explicit ReportSettingsDialog(Prompter& prompter, QWidget* parent = nullptr);

    // The options as the widgets show them (the settings fields only).
    ReportOptions get_opts() const;
    // Writes the settings file in the application data folder; errors are ignored.
    static void save_opts(const ReportOptions& opts);

    LogoDropZone* logo_zone() const { return logo_zone_; }

private:
    void _load_settings();
    void _browse_logo();

    Prompter& prompter_;
    QLineEdit* author_ = nullptr;
    QLineEdit* company_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* contact_ = nullptr;
    LogoDropZone* logo_zone_ = nullptr;
    QCheckBox* matrix_ = nullptr;
    QCheckBox* graphs_ = nullptr;
    QCheckBox* st_ = nullptr;
    QCheckBox* ch_peaks_ = nullptr;
    QCheckBox* paths_ = nullptr;
};

} // namespace mql
