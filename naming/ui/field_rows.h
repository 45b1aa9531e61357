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

// Every row's fixed height.
constexpr int FIELD_ROW_HEIGHT = 30;

// The look of every row comes from one style sheet on the field list whose rules
// pick the inputs by object name: Qt parses it once and matches it from its cache,
// where a style sheet of each input's own is parsed and matched input by input,
// which made loading a preset of many fields slow. An input has a style of its
// own only while its element is highlighted: these below, for the element colour
// `background` (as rgba text).
QString field_list_style();
QString field_name_style(const QString& background);
QString custom_value_style(const QString& background);
QString iterator_input_style(const QString& background);
QString iterator_format_style(const QString& background);
// "Type" and "From" only lighten their text.
QString iterator_label_style();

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
