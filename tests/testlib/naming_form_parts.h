#pragma once
// The naming form's inputs, labels and groups as a user or a screen reader finds
// them: by accessible name. Tests read and drive the form through these.
#include "testlib/widget_lookup.h"
#include "naming/ui/field_rows.h"
#include "naming/ui/fields_section.h"
#include "naming/ui/naming_bar.h"
#include "ui/auto_width_combo_box.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mql::test {

struct NamingFormParts {
    explicit NamingFormParts(const QWidget& form)
        : project_input(child_named<QLineEdit>(form, QStringLiteral("Project Name"))),
          version_input(child_named<QLineEdit>(form, QStringLiteral("Export Version"))),
          format_combo(child_named<AutoWidthComboBox>(form, QStringLiteral("Format"))),
          today_check(child_named<QCheckBox>(form, QStringLiteral("Today"))),
          date_format_combo(child_named<AutoWidthComboBox>(form, QStringLiteral("Date format"))),
          date_btn(child_named_like<QPushButton>(form, QStringLiteral("Custom date: "), QString())),
          clip_type_combo(child_named<AutoWidthComboBox>(form, QStringLiteral("Clip Type"))),
          season_label(child_named<QLabel>(form, QStringLiteral("Season:"))),
          season_input(child_named<QLineEdit>(form, QStringLiteral("Season"))),
          reel_order_label(child_named<QLabel>(form, QStringLiteral("Order:"))),
          reel_order_input(child_named<QLineEdit>(form, QStringLiteral("Order"))),
          language_input(child_named<QLineEdit>(form, QStringLiteral("Language"))),
          date_group(child_named<QGroupBox>(form, QStringLiteral("Date"))),
          clip_type_group(child_named<QGroupBox>(form, QStringLiteral("Clip Type"))),
          language_group(child_named<QGroupBox>(form, QStringLiteral("Language"))),
          technical_group(child_named<QGroupBox>(form, QStringLiteral("Technical"))),
          naming_group(child_named<QGroupBox>(form, QStringLiteral("Naming Convention"))),
          fields(form.findChild<FieldsSection*>(QStringLiteral("fields_section"))),
          active_bar(child_named<NamingBar>(form, QStringLiteral("Active elements"))),
          inactive_bar(child_named<NamingBar>(form, QStringLiteral("Inactive elements"))),
          sample_label(child_described<QLabel>(form, QStringLiteral("Sample of the composed clip name")))
    {
    }

    QLineEdit* project_input;
    QLineEdit* version_input;
    AutoWidthComboBox* format_combo;
    QCheckBox* today_check;
    AutoWidthComboBox* date_format_combo;
    QPushButton* date_btn;
    AutoWidthComboBox* clip_type_combo;
    QLabel* season_label;
    QLineEdit* season_input;
    QLabel* reel_order_label;
    QLineEdit* reel_order_input;
    QLineEdit* language_input;
    QGroupBox* date_group;
    QGroupBox* clip_type_group;
    QGroupBox* language_group;
    QGroupBox* technical_group;
    QGroupBox* naming_group;
    // The custom fields and iterators, driven through their own interface.
    FieldsSection* fields;
    // The naming-convention bars and the sample-name line under them.
    NamingBar* active_bar;
    NamingBar* inactive_bar;
    QLabel* sample_label;
};

inline NamingFormParts parts(const QWidget& form) { return NamingFormParts(form); }

// A field's row under `root` by its element id, built first if it still waits to
// be. A removed row lingers until the event loop deletes it, so the newest row of
// that id is the live one.
template <class Row>
Row* field_row(const QWidget& root, const std::string& element_id)
{
    auto* section = qobject_cast<FieldsSection*>(const_cast<QWidget*>(&root));
    if (!section) section = root.findChild<FieldsSection*>(QStringLiteral("fields_section"));
    if (section) section->build_all_rows();
    const QList<Row*> rows = root.findChildren<Row*>(QString::fromStdString(element_id));
    return rows.isEmpty() ? nullptr : rows.back();
}

// A field's row with its inputs, found by their accessible names. It reads like
// the row pointer it stands for (`row->value_input`); false when there is no row.
struct CustomRow {
    CustomFieldRow* widget = nullptr;
    QPushButton* delete_btn = nullptr;
    QLineEdit* name_input = nullptr;
    QLineEdit* value_input = nullptr;
    const CustomRow* operator->() const { return this; }
    explicit operator bool() const { return widget != nullptr; }
};
struct IteratorRow {
    IteratorFieldRow* widget = nullptr;
    QPushButton* delete_btn = nullptr;
    QLineEdit* name_input = nullptr;
    QLineEdit* prefix_input = nullptr;
    QLabel* type_label = nullptr;
    AutoWidthComboBox* format_combo = nullptr;
    QLabel* from_label = nullptr;
    QLineEdit* start_input = nullptr;
    QCheckBox* reset_check = nullptr;
    const IteratorRow* operator->() const { return this; }
    explicit operator bool() const { return widget != nullptr; }
};

inline CustomRow custom_row(const QWidget& root, const std::string& id)
{
    CustomRow r;
    r.widget = field_row<CustomFieldRow>(root, id);
    if (!r.widget) return r;
    r.delete_btn = child_named_like<QPushButton>(*r.widget, QStringLiteral("Delete "), QString());
    r.name_input = child_named_like<QLineEdit>(*r.widget, QString(), QStringLiteral(" name"));
    r.value_input = child_named_like<QLineEdit>(*r.widget, QString(), QStringLiteral(" value"));
    return r;
}
inline IteratorRow iterator_row(const QWidget& root, const std::string& id)
{
    IteratorRow r;
    r.widget = field_row<IteratorFieldRow>(root, id);
    if (!r.widget) return r;
    r.delete_btn = child_named_like<QPushButton>(*r.widget, QStringLiteral("Delete "), QString());
    r.name_input = child_named_like<QLineEdit>(*r.widget, QString(), QStringLiteral(" name"));
    r.prefix_input = child_named_like<QLineEdit>(*r.widget, QString(), QStringLiteral(" prefix"));
    r.type_label = child_named<QLabel>(*r.widget, QStringLiteral("Type"));
    r.format_combo = child_named_like<AutoWidthComboBox>(*r.widget, QString(), QStringLiteral(" format"));
    r.from_label = child_named<QLabel>(*r.widget, QStringLiteral("From"));
    r.start_input = child_named_like<QLineEdit>(*r.widget, QString(), QStringLiteral(" start"));
    r.reset_check = child_named_like<QCheckBox>(*r.widget, QString(), QStringLiteral(" Reset/Track"));
    return r;
}

// A button by its visible text, for checking the name it gives a screen reader.
inline QPushButton* button_with_text(const QWidget& root, const QString& text)
{
    for (QPushButton* b : root.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// The fields section's "+" buttons, found as a screen reader finds them.
inline QPushButton* add_custom_button(const QWidget& root)
{
    return child_named<QPushButton>(root, QStringLiteral("+  Custom field"));
}
inline QPushButton* add_iterator_button(const QWidget& root)
{
    return child_named<QPushButton>(root, QStringLiteral("+  Iterator"));
}

} // namespace mql::test
