#pragma once
// The presets row of the naming form: a drop-down of the saved naming layouts
// and the buttons that load, save, delete, export and import them. Choosing an
// entry loads nothing; only "Load" does.
#include "naming/presets.h"

#include <QString>
#include <QWidget>

class QPushButton;

namespace mql {

class AutoWidthComboBox;
class NamingForm;
class Prompter;

// The first entry of the drop-down, standing for "no preset selected".
inline constexpr const char* PRESET_PLACEHOLDER = "— select preset —";

class PresetRow : public QWidget {
    Q_OBJECT
public:
    // Questions, inputs and pickers go through `prompter`; the layout is read from
    // and written to `form`.
    PresetRow(Prompter& prompter, NamingForm& form, QWidget* parent = nullptr);

    // The preset file (read at every operation, never cached).
    PresetMap _load_preset_file() const;
    // Writes the file; a failure is logged as an unhandled error and gives false.
    bool _save_preset_file(const PresetMap& presets);
    // Refills the drop-down from the file, keeping the selection while it exists.
    void refresh_preset_combo();
    // The selected preset name; empty while the placeholder is selected.
    QString selected_preset() const;

    AutoWidthComboBox* preset_combo = nullptr;
    QPushButton* load_btn = nullptr;
    QPushButton* save_btn = nullptr;
    QPushButton* delete_btn = nullptr;
    QPushButton* export_btn = nullptr;
    QPushButton* import_btn = nullptr;

public slots:
    void save_preset();
    void load_preset();
    void delete_preset();
    void export_preset();
    void import_preset();

private:
    Prompter& prompter_;
    NamingForm& form_;
};

} // namespace mql
