#pragma once
// Custom fields and iterators: the "+  Custom field" and "+  Iterator" buttons
// of the naming form and the rows below them. Every field is a naming element
// with its own id, label and colour in the element registry and a chip in the
// builder; deleting its row removes the element everywhere.
#include "base/ordered_map.h"
#include "naming/composer.h"
#include "naming/custom_fields.h"
#include "naming/presets.h"

#include <QObject>
#include <QScrollArea>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QPushButton;

namespace mql {

class CustomFieldRow;
class ElementRegistry;
class IteratorFieldRow;
class NamingForm;

// The scroll area of the field rows. Its preferred height follows the rows (up to
// its maximum height), so the height the window grows by goes to the rows.
class FieldListArea : public QScrollArea {
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override;
};

class FieldsSection : public QObject {
    Q_OBJECT
public:
    // Puts the two buttons at the top of the form's fields section; rows go into
    // the form's field list.
    FieldsSection(NamingForm& form, ElementRegistry& registry);

    // The settings of a new iterator; unset id, name and colour are generated.
    struct IteratorArgs {
        std::optional<std::string> id;
        std::optional<std::string> name;
        std::optional<std::string> colour;
        std::string prefix;
        std::string format = "1";
        std::string start = "1";
        bool per_track = true;
    };

    // The "+  Custom field" button: a new field, its chip at the end of the active
    // bar. Returns its id.
    std::string add_custom_field();
    // A custom field a preset brings in with its own id, label, colour and value:
    // the counter moves on by one; no chip is placed. Empty when the id is taken.
    std::string add_loaded_custom_field(const std::string& element_id, const std::string& name,
                                        const std::string& colour, const std::string& value);
    // The "+  Iterator" button (default args) or a preset's iterator. Its chip goes
    // to the end of the active bar. Returns its id; empty when the given id is taken.
    std::string add_iterator_field();
    std::string add_iterator_field(const IteratorArgs& args);
    // Nothing happens for an id that is not a field of that kind.
    void remove_custom_field(const std::string& element_id);
    void remove_iterator_field(const std::string& element_id);
    // Every field of both kinds.
    void remove_all_fields();
    // A field's new label (the id itself when empty); names never enter a name.
    void _rename_custom_field(const std::string& element_id, const QString& new_name);

    // The fields' values for composition.
    void fill_inputs(NamingInputs& in) const;
    // Every field as a preset keeps it: label and colour from the registry, values from its row.
    OrderedMap<std::string, CustomFieldEntry> custom_entries() const;
    OrderedMap<std::string, IteratorFieldEntry> iterator_entries() const;
    int field_count() const { return static_cast<int>(custom_fields.size() + iterator_fields.size()); }
    std::int64_t _custom_counter() const { return counter_.value(); }
    // Random colours of new fields; seed it for repeatable colours.
    FieldColourSource& colours() { return colours_; }

    QPushButton* add_custom_btn = nullptr;
    QPushButton* add_iterator_btn = nullptr;
    // Id -> row, in creation order.
    OrderedMap<std::string, CustomFieldRow*> custom_fields;
    OrderedMap<std::string, IteratorFieldRow*> iterator_fields;

private:
    bool taken(const std::string& element_id) const;
    void register_element(const std::string& element_id, const std::string& label, const std::string& colour);
    void insert_row(QWidget* row);
    void register_custom_row(CustomFieldRow* row, double highlight_alpha);
    void forget(const std::string& element_id, QWidget* row);

    NamingForm& form_;
    ElementRegistry& registry_;
    FieldCounter counter_;
    FieldColourSource colours_;
};

} // namespace mql
