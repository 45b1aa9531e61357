#pragma once
// Custom fields and iterators: the "+  Custom field" and "+  Iterator" buttons
// of the naming form and the list of rows below them, one widget with its own
// layout. Every field is a naming element with its own id, label and colour in
// the element registry; the section tells the form by signals when a field comes
// or goes (the form places or removes its chip) and when a value changes.
#include "base/ordered_map.h"
#include "naming/composer.h"
#include "naming/custom_fields.h"
#include "naming/presets.h"

#include <QWidget>
#include <QString>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

class QPushButton;
class QSpacerItem;
class QTimer;
class QVBoxLayout;

namespace mql {

class CustomFieldRow;
class ElementHighlighter;
class FittingScrollArea;
class ElementRegistry;
class IteratorFieldRow;

class FieldsSection : public QWidget {
    Q_OBJECT
public:
    // The inputs of every field are tied to their element in `highlighter`.
    FieldsSection(ElementRegistry& registry, ElementHighlighter& highlighter, QWidget* parent = nullptr);

    // The settings of a new iterator; unset id, name and colour are generated.
    struct IteratorArgs {
        std::optional<std::string> id;
        std::optional<std::string> name;
        std::optional<std::string> colour;
        std::string prefix;
        std::string format = "1";
        std::string start = "1";
        bool per_track = true;
        // False when the caller places the chips itself (a preset loading).
        bool place_chip = true;
    };

    // A preset's fields get their rows in list order, each when it scrolls into view
    // or while the window is idle: a preset of hundreds of fields shows at once and
    // the window stays responsive. Until its row is built a field's values are kept
    // here and a gap of the row's height holds its place. A field the user adds gets
    // its row at once.

    // The "+  Custom field" button: a new field, its chip at the end of the active
    // bar. Returns its id.
    std::string add_custom_field();
    // A custom field a preset brings in with its own id, label, colour and value:
    // the counter moves on by one; no chip is placed. Empty when the id is taken.
    std::string add_loaded_custom_field(const std::string& element_id, const std::string& name,
                                        const std::string& colour, const std::string& value);
    // The "+  Iterator" button (default args) or a preset's iterator (args with an
    // id). Its chip goes to the end of the active bar unless `place_chip` is false.
    // Returns its id; empty when the given id is taken.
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
    // Fields whose rows are not built yet, and building them all now.
    int rows_waiting() const { return static_cast<int>(waiting_.size()); }
    void build_all_rows();
    std::int64_t _custom_counter() const { return counter_.value(); }
    // Random colours of new fields; seed it for repeatable colours.
    FieldColourSource& colours() { return colours_; }

    // ---- The list of rows (its height is the form's business) -----------------
    // The height every row together needs.
    int rows_height() const;
    // Shows the list (no height limit) or hides it (height 0).
    void show_list(bool shown);
    void set_list_heights(int minimum, int maximum);
    // While a preset fills the list it is hidden: a row shown in a visible list
    // lays out every row again. Nothing happens when the list is not visible.
    void begin_fill();
    void end_fill();

signals:
    // A field was added; `place_chip`: its chip goes to the end of the active bar.
    void field_added(const QString& element_id, bool place_chip);
    // A field is being removed (its chip goes, its highlight ends); the registry
    // entry goes after this.
    void field_removed(const QString& element_id);
    // A row came or went: the list's height changes.
    void rows_changed();
    // A field, its label or one of its values changed: composed names are stale.
    void fields_changed();

private:
    QPushButton* add_custom_btn = nullptr;
    QPushButton* add_iterator_btn = nullptr;
    // A field's values as its row is built from them; `row` is set once it is.
    struct CustomField {
        CustomFieldRow* row = nullptr;
        std::int64_t number = 0;
        QString name;
        QString value;
        bool loaded = false;
    };
    struct IteratorField {
        IteratorFieldRow* row = nullptr;
        QString name;
        IteratorSettings settings;
    };
    // The value its row shows, or the one it will show.
    static QString custom_value(const CustomField& field);
    // Id -> field, in creation order.
    OrderedMap<std::string, CustomField> custom_fields;
    OrderedMap<std::string, IteratorField> iterator_fields;
    // Fields without a row, in list order, each with the gap holding its place.
    // Rows are built in list order: the built rows come first in the list.
    struct Waiting {
        std::string id;
        QSpacerItem* gap;
    };
    std::deque<Waiting> waiting_;

    bool taken(const std::string& element_id) const;
    void register_element(const std::string& element_id, const std::string& label, const std::string& colour);
    // A row now, or a gap whose row is built later.
    void insert_row(QWidget* row);
    void queue_row(const std::string& element_id);
    int gap_height(int index) const;
    CustomFieldRow* build_custom_row(const std::string& element_id, CustomField& field);
    IteratorFieldRow* build_iterator_row(const std::string& element_id, IteratorField& field);
    void build_next_row();
    // The rows up to the bottom of the list's view, and a slice of the rest while idle.
    void build_rows_in_view();
    void build_rows_while_idle();
    // `row` is null for a field still waiting for its row.
    void forget(const std::string& element_id, QWidget* row);

    ElementRegistry& registry_;
    ElementHighlighter& highlighter_;
    FittingScrollArea* list_area_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    bool hidden_for_fill_ = false;
    QTimer* build_timer_ = nullptr;
    FieldCounter counter_;
    FieldColourSource colours_;
};

} // namespace mql
