#pragma once
// The input rows of custom fields and iterators in the fields section: a
// delete button, the field's name (its chip label) and its value inputs.
// A row only shows and reports; the fields section decides what an edit does.
#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mql {

class AutoWidthComboBox;

// Style of the "✕" delete button; `pressed_style` adds the pressed look.
QString field_delete_button_style(bool pressed_style = true);
// Styles of the row inputs for a background (#2d2d2d normally, the element
// colour as rgba text when highlighted).
QString field_name_style(const QString& background);
QString custom_value_style(const QString& background);
QString iterator_input_style(const QString& background, const char* padding = "2px 4px");
QString iterator_label_style(bool lit);

class CustomFieldRow : public QWidget {
    Q_OBJECT
public:
    // `loaded`: a row a preset brought in: no tooltips on its inputs, no
    // placeholder on its value field, no pressed look on its delete button.
    CustomFieldRow(std::string element_id, std::int64_t number, const QString& name, const QString& value,
                   bool loaded, QWidget* parent = nullptr);

    const std::string& element_id() const { return element_id_; }
    bool loaded() const { return loaded_; }

    QPushButton* delete_btn = nullptr;
    QLineEdit* name_input = nullptr;
    QLineEdit* value_input = nullptr;

signals:
    void delete_requested(const QString& element_id);
    void name_edited(const QString& element_id, const QString& name);
    void value_edited();

private:
    std::string element_id_;
    bool loaded_ = false;
};

class IteratorFieldRow : public QWidget {
    Q_OBJECT
public:
    IteratorFieldRow(std::string element_id, const QString& name, const QString& prefix, const QString& format,
                     const QString& start, bool per_track, QWidget* parent = nullptr);

    const std::string& element_id() const { return element_id_; }

    QPushButton* delete_btn = nullptr;
    QLineEdit* name_input = nullptr;
    QLineEdit* prefix_input = nullptr;
    QLabel* type_label = nullptr;
    AutoWidthComboBox* format_combo = nullptr;
    QLabel* from_label = nullptr;
    QLineEdit* start_input = nullptr;
    QCheckBox* reset_check = nullptr;

signals:
    void delete_requested(const QString& element_id);
    void name_edited(const QString& element_id, const QString& name);
    // Prefix, format, start or "Reset/Track" changed.
    void settings_edited();

private:
    std::string element_id_;
};

} // namespace mql
