#pragma once
// The naming side of the main window's left panel: the "Project Info" group, the
// Date / Clip Type / Language / Technical groups, the fields section, the presets
// row and the naming-convention builder. It ties every input to its element for
// highlighting, keeps input enable states and the sample name in step with the
// chip bars, and fits the window's height to the field rows.
#include "base/ordered_map.h"
#include "naming/composer.h"
#include "naming/presets.h"
#include "naming/remembered_inputs.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace mql {

class AutoWidthComboBox;
class DateGroup;
class ElementHighlighter;
class ElementRegistry;
class FieldsSection;
class NamingConventionBuilder;
class Prompter;

class NamingForm : public QWidget {
    Q_OBJECT
public:
    // `registry` gives element colours and labels; `window` is the top-level window
    // whose height the form fits to its field rows.
    NamingForm(ElementRegistry& registry, QWidget* window, QWidget* parent = nullptr);

    // Ends construction: settings handlers act from now on; input enable states and
    // the sample name are applied once.
    void finish_setup();

    // Everything the composer reads, from the current state of the inputs and bars.
    NamingInputs naming_inputs() const;

    // Project name, version, format and language, kept between runs.
    RememberedInputs remembered_inputs() const;
    // Puts them back (a format the list does not have is left as it is).
    void restore_inputs(const RememberedInputs& inputs);

    // Changes made while a batch is open (a preset loading its fields) reach the
    // registry's followers, the chip bars and the sample name once, at its end.
    class UpdateBatch {
    public:
        explicit UpdateBatch(NamingForm& form) : form_(form) { form_.begin_batch(); }
        ~UpdateBatch() { form_.end_batch(); }
        UpdateBatch(const UpdateBatch&) = delete;
        UpdateBatch& operator=(const UpdateBatch&) = delete;

    private:
        NamingForm& form_;
    };

    // ---- Highlighting ----------------------------------------------------------
    // Lights the element's chip, inputs and group (none: every one plain) and emits
    // highlight_changed.
    void set_highlight(const std::optional<std::string>& element_id);
    const std::optional<std::string>& highlighted_element() const { return _highlighted_element; }

    // ---- Window height ---------------------------------------------------------
    // Once, after the window is laid out: sets its height (its natural height, at
    // least 750 or the screen's less 60), which the field rows grow from.
    void _capture_base_height();
    std::optional<int> base_window_height() const { return _base_window_h; }

    // ---- Date ------------------------------------------------------------------
    // Where the custom date's calendar is asked for (without one, a calendar opens
    // over the window).
    void set_prompter(Prompter* prompter);

    // ---- Presets ---------------------------------------------------------------
    // The current naming layout: both bars, and every field with its label and
    // colour from the registry and its values from its row.
    PresetRecord preset_record() const;
    // Replaces the naming layout with a checked record: every field is removed, the
    // record's fields are created (a malformed colour gets a new random one), both
    // bars are refilled with the registered ids of "active" and "inactive", and a
    // settings change is signalled.
    void apply_preset(const PresetRecord& record);
    // Places the presets feature's row between the fields and the builder.
    void set_presets_row(QWidget* row);

public slots:
    // A naming setting changed: refreshes the sample name and emits settings_changed.
    // Does nothing until finish_setup() ran.
    void on_settings_changed();
    // Clicking the highlighted element's chip clears the highlight; any other chip
    // highlights its element.
    void on_chip_clicked(const QString& element_id);

signals:
    // A change that makes an open preview stale (everything but the date format).
    void settings_changed();
    // The highlighted element (empty: none), for the preview cells.
    void highlight_changed(const QString& element_id);

private:
    // Ties more inputs to an element: they light with it and follow its colour.
    void _register_widgets(const std::string& element_id, const std::vector<QWidget*>& widgets);
    void _update_scroll_height();
    void _fit_window_height();
    void _add_element_row(QGridLayout* grid, int row, const std::string& element_id, const QString& label,
                          QWidget* input);
    void _style_group(QGroupBox* group, const std::string& element_id, double alpha);
    void _build_project_group(QVBoxLayout* layout);
    void _build_group_row(QVBoxLayout* layout);
    void _connect_fields();
    void _on_field_added(const QString& element_id, bool place_chip);
    void _on_field_removed(const QString& element_id);
    void _fit_group_row();
    void _connect_inputs();
    void _on_naming_changed();
    void _on_registry_changed();
    void _update_input_states();
    void _update_sample_name();
    void _on_clip_type_changed();
    int _field_count() const;
    void begin_batch();
    void end_batch();

    ElementRegistry& registry_;
    QWidget* window_ = nullptr;
    QGroupBox* project_group = nullptr;
    NamingConventionBuilder* naming_builder = nullptr;
    // Custom fields and iterators: the buttons above the field list and its rows.
    FieldsSection* fields = nullptr;
    QLineEdit* project_input = nullptr;
    QLineEdit* version_input = nullptr;
    AutoWidthComboBox* format_combo = nullptr;
    AutoWidthComboBox* clip_type_combo = nullptr;
    QLabel* season_label = nullptr;
    QLineEdit* season_input = nullptr;
    QLabel* reel_order_label = nullptr;
    QLineEdit* reel_order_input = nullptr;
    QLineEdit* language_input = nullptr;
    DateGroup* date_group = nullptr;
    QGroupBox* clip_type_group = nullptr;
    QGroupBox* language_group = nullptr;
    QGroupBox* technical_group = nullptr;
    QWidget* presets_row = nullptr;
    AutoWidthComboBox* ov_dub_combo = nullptr;
    AutoWidthComboBox* fps_combo = nullptr;
    AutoWidthComboBox* sample_rate_combo = nullptr;
    AutoWidthComboBox* bit_depth_combo = nullptr;
    bool initialized_ = false;
    ElementHighlighter* highlighter_ = nullptr;
    std::optional<std::string> _highlighted_element;
    std::optional<int> _base_window_h;
    int batch_depth_ = 0;
    bool pending_settings_ = false;
    bool pending_naming_ = false;
    bool pending_scroll_ = false;
};

} // namespace mql
