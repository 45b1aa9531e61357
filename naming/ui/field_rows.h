#pragma once
// The input rows of custom fields and iterators in the fields section: a
// delete button, the field's name (its chip label) and its value inputs.
// A row shows and reports, and tells its values; the fields section decides what
// an edit does. Tests find a row's inputs by their accessible names.
#include "naming/composer.h"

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
class ElementHighlighter;
class ElementRegistry;

// Every row's fixed height.
constexpr int FIELD_ROW_HEIGHT = 30;

// The look of every row comes from one style sheet on the field list whose rules
// pick the inputs by object name: Qt parses it once and matches it from its cache,
// where a style sheet of each input's own is parsed and matched input by input,
// which made loading a preset of many fields slow. An input has a style of its
// own only while its element is highlighted.
QString field_list_style();

class CustomFieldRow : public QWidget {
    Q_OBJECT
public:
    // `loaded`: a row a preset brought in: no tooltips on its inputs, no
    // placeholder on its value field, no pressed look on its delete button.
    CustomFieldRow(std::string element_id, std::int64_t number, const QString& name, const QString& value,
                   bool loaded, QWidget* parent = nullptr);

    const std::string& element_id() const { return element_id_; }
    bool loaded() const { return loaded_; }
    QString value() const;
    // Ties the name and value inputs to the element's highlight in `highlighter`,
    // lit in the element's colour at `alpha`.
    void tie_to(ElementHighlighter& highlighter, const ElementRegistry& registry, double alpha);

signals:
    void delete_requested(const QString& element_id);
    void name_edited(const QString& element_id, const QString& name);
    void value_edited();

private:
    // Names the delete button and the inputs after the field, for screen readers.
    void name_parts(const QString& field);

    std::string element_id_;
    bool loaded_ = false;
    QPushButton* delete_btn_ = nullptr;
    QLineEdit* name_input_ = nullptr;
    QLineEdit* value_input_ = nullptr;
};

class IteratorFieldRow : public QWidget {
    Q_OBJECT
public:
    IteratorFieldRow(std::string element_id, const QString& name, const QString& prefix, const QString& format,
                     const QString& start, bool per_track, QWidget* parent = nullptr);

    const std::string& element_id() const { return element_id_; }
    // Prefix, format, start and "Reset/Track" as the inputs show them.
    IteratorSettings settings() const;
    // Ties the inputs to the element's highlight in `highlighter`: the inputs light
    // in the element's colour, "Type" and "From" only lighten their text.
    void tie_to(ElementHighlighter& highlighter, const ElementRegistry& registry);

signals:
    void delete_requested(const QString& element_id);
    void name_edited(const QString& element_id, const QString& name);
    // Prefix, format, start or "Reset/Track" changed.
    void settings_edited();

private:
    void name_parts(const QString& field);

    std::string element_id_;
    QPushButton* delete_btn_ = nullptr;
    QLineEdit* name_input_ = nullptr;
    QLineEdit* prefix_input_ = nullptr;
    QLabel* type_label_ = nullptr;
    AutoWidthComboBox* format_combo_ = nullptr;
    QLabel* from_label_ = nullptr;
    QLineEdit* start_input_ = nullptr;
    QCheckBox* reset_check_ = nullptr;
};

} // namespace mql
