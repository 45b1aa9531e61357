#include "naming/ui/fields_section.h"

#include "naming/element_defs.h"
#include "naming/element_registry.h"
#include "naming/ui/element_highlighter.h"
#include "naming/ui/field_rows.h"
#include "naming/ui/naming_convention_builder.h"
#include "naming/ui/naming_form.h"
#include "ui/auto_width_combo_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mql {

namespace {

const char* const ADD_BUTTON_STYLE =
    "QPushButton { background: #252525; color: #888; border: 1px dashed #444; border-radius: 4px; "
    "font-size: 11px; padding: 0 10px; } "
    "QPushButton:hover { background: #2d2d2d; color: #bbb; border-color: #666; } "
    "QPushButton:pressed { background: #1a1a1a; }";

QPushButton* make_add_button(const QString& text, QWidget* parent)
{
    auto* btn = new QPushButton(text, parent);
    btn->setFixedHeight(22);
    btn->setStyleSheet(QString::fromLatin1(ADD_BUTTON_STYLE));
    btn->setAccessibleName(text);
    return btn;
}

const QString NORMAL_BACKGROUND = QStringLiteral("#2d2d2d");

} // namespace

QSize FieldListArea::sizeHint() const
{
    const int content = widget() ? widget()->sizeHint().height() : 0;
    return {QScrollArea::sizeHint().width(), std::min(content + 2 * frameWidth(), maximumHeight())};
}

FieldsSection::FieldsSection(NamingForm& form, ElementRegistry& registry)
    : QObject(&form), form_(form), registry_(registry)
{
    // The gap below the buttons belongs to the buttons row (the section has no spacing).
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 4);
    buttons->setSpacing(4);
    add_custom_btn = make_add_button(QStringLiteral("+  Custom field"), form_.fields_section);
    add_iterator_btn = make_add_button(QStringLiteral("+  Iterator"), form_.fields_section);
    buttons->addWidget(add_custom_btn, 1);
    buttons->addWidget(add_iterator_btn, 1);
    if (auto* column = qobject_cast<QVBoxLayout*>(form_.fields_section->layout())) column->insertLayout(0, buttons);
    connect(add_custom_btn, &QPushButton::clicked, this, [this] { add_custom_field(); });
    connect(add_iterator_btn, &QPushButton::clicked, this, [this] { add_iterator_field(); });
}

bool FieldsSection::taken(const std::string& element_id) const
{
    return registry_.known(element_id) || custom_fields.contains(element_id) || iterator_fields.contains(element_id);
}

void FieldsSection::register_element(const std::string& element_id, const std::string& label,
                                     const std::string& colour)
{
    // An empty label would give a chip without text: the chip shows the id then.
    registry_.add(element_id, label.empty() ? element_id : label, colour);
}

void FieldsSection::insert_row(QWidget* row)
{
    // Just before the closing stretch: rows stack top-down in creation order.
    form_.fields_layout->insertWidget(form_.fields_layout->count() - 1, row);
}

void FieldsSection::register_custom_row(CustomFieldRow* row, double highlight_alpha)
{
    const std::string id = row->element_id();
    const auto background = [this, id, highlight_alpha](bool lit) {
        return lit ? registry_.rgba(id, highlight_alpha) : NORMAL_BACKGROUND;
    };
    form_.highlighter().add_styled(id, row->name_input, [background](bool lit) { return field_name_style(background(lit)); });
    form_.highlighter().add_styled(id, row->value_input,
                                  [background](bool lit) { return custom_value_style(background(lit)); });
    connect(row, &CustomFieldRow::delete_requested, this,
            [this](const QString& rid) { remove_custom_field(rid.toStdString()); });
    connect(row, &CustomFieldRow::name_edited, this,
            [this](const QString& rid, const QString& name) { _rename_custom_field(rid.toStdString(), name); });
    connect(row, &CustomFieldRow::value_edited, &form_, &NamingForm::on_settings_changed);
}

std::string FieldsSection::add_custom_field()
{
    const std::int64_t n = counter_.next(FieldKind::Custom, [this](const std::string& id) { return taken(id); });
    const std::string id = field_id(FieldKind::Custom, n);
    const std::string label = default_field_label(FieldKind::Custom, n);
    register_element(id, label, colours_.next(FieldKind::Custom));

    auto* row = new CustomFieldRow(id, n, QString::fromStdString(label), QString(), /*loaded=*/false);
    insert_row(row);
    custom_fields.insert_or_assign(id, row);
    register_custom_row(row, 0.8);

    form_._update_scroll_height();
    form_.naming_builder->activate(id);
    form_.on_settings_changed();
    return id;
}

std::string FieldsSection::add_loaded_custom_field(const std::string& element_id, const std::string& name,
                                                   const std::string& colour, const std::string& value)
{
    counter_.advance();
    if (taken(element_id)) return {};
    register_element(element_id, name, colour);
    auto* row = new CustomFieldRow(element_id, counter_.value(), QString::fromStdString(name),
                                   QString::fromStdString(value), /*loaded=*/true);
    insert_row(row);
    custom_fields.insert_or_assign(element_id, row);
    register_custom_row(row, 0.5);
    return element_id;
}

std::string FieldsSection::add_iterator_field() { return add_iterator_field(IteratorArgs{}); }

std::string FieldsSection::add_iterator_field(const IteratorArgs& args)
{
    std::string id;
    if (args.id) {
        counter_.advance();
        if (taken(*args.id)) return {};
        id = *args.id;
    } else {
        id = field_id(FieldKind::Iterator,
                      counter_.next(FieldKind::Iterator, [this](const std::string& i) { return taken(i); }));
    }
    const std::string label = args.name ? *args.name : default_field_label(FieldKind::Iterator, counter_.value());
    register_element(id, label, args.colour ? *args.colour : colours_.next(FieldKind::Iterator));

    auto* row = new IteratorFieldRow(id, QString::fromStdString(label), QString::fromStdString(args.prefix),
                                     QString::fromStdString(args.format), QString::fromStdString(args.start),
                                     args.per_track);
    insert_row(row);
    iterator_fields.insert_or_assign(id, row);

    const auto background = [this, id](bool lit) { return lit ? registry_.rgba(id, 0.8) : NORMAL_BACKGROUND; };
    form_.highlighter().add_styled(id, row->name_input, [background](bool lit) { return field_name_style(background(lit)); });
    form_.highlighter().add_styled(id, row->prefix_input,
                                  [background](bool lit) { return iterator_input_style(background(lit)); });
    form_.highlighter().add_styled(id, row->type_label, [](bool lit) { return iterator_label_style(lit); });
    form_.highlighter().add_styled(id, row->format_combo,
                                  [background](bool lit) { return iterator_input_style(background(lit), "1px 4px"); });
    form_.highlighter().add_styled(id, row->from_label, [](bool lit) { return iterator_label_style(lit); });
    form_.highlighter().add_styled(id, row->start_input,
                                  [background](bool lit) { return iterator_input_style(background(lit)); });
    connect(row, &IteratorFieldRow::delete_requested, this,
            [this](const QString& rid) { remove_iterator_field(rid.toStdString()); });
    connect(row, &IteratorFieldRow::name_edited, this,
            [this](const QString& rid, const QString& name) { _rename_custom_field(rid.toStdString(), name); });
    connect(row, &IteratorFieldRow::settings_edited, &form_, &NamingForm::on_settings_changed);

    form_._update_scroll_height();
    form_.naming_builder->activate(id);
    form_.on_settings_changed();
    return id;
}

void FieldsSection::forget(const std::string& element_id, QWidget* row)
{
    // Only this form's bars: other windows have bars of their own.
    form_.naming_builder->remove_element(element_id);
    // The row goes later: its own delete button may be what asked for this.
    form_.fields_layout->removeWidget(row);
    row->hide();
    row->deleteLater();
    form_.highlighter().remove(element_id);
    if (form_._highlighted() == element_id) form_._apply_highlight(std::nullopt);
    registry_.remove(element_id);
    form_._update_scroll_height();
    form_.on_settings_changed();
}

void FieldsSection::remove_custom_field(const std::string& element_id)
{
    CustomFieldRow** row = custom_fields.find(element_id);
    if (!row) return;
    CustomFieldRow* widget = *row;
    custom_fields.erase(element_id);
    forget(element_id, widget);
}

void FieldsSection::remove_iterator_field(const std::string& element_id)
{
    IteratorFieldRow** row = iterator_fields.find(element_id);
    if (!row) return;
    IteratorFieldRow* widget = *row;
    iterator_fields.erase(element_id);
    forget(element_id, widget);
}

void FieldsSection::remove_all_fields()
{
    std::vector<std::string> ids;
    for (const auto& [id, row] : custom_fields) ids.push_back(id);
    for (const std::string& id : ids) remove_custom_field(id);
    ids.clear();
    for (const auto& [id, row] : iterator_fields) ids.push_back(id);
    for (const std::string& id : ids) remove_iterator_field(id);
}

void FieldsSection::_rename_custom_field(const std::string& element_id, const QString& new_name)
{
    if (!registry_.known(element_id)) return;
    // The bars follow the registry: the chip is rebuilt with its new label and width.
    registry_.relabel(element_id, new_name.isEmpty() ? element_id : new_name.toStdString());
    form_.on_settings_changed();
}

OrderedMap<std::string, CustomFieldEntry> FieldsSection::custom_entries() const
{
    OrderedMap<std::string, CustomFieldEntry> out;
    for (const auto& [id, row] : custom_fields)
        out.insert_or_assign(id, CustomFieldEntry{registry_.label(id).toStdString(), registry_.colour(id).toStdString(),
                                                  row->value_input->text().toStdString()});
    return out;
}

OrderedMap<std::string, IteratorFieldEntry> FieldsSection::iterator_entries() const
{
    OrderedMap<std::string, IteratorFieldEntry> out;
    NamingInputs in;
    fill_inputs(in);
    for (const auto& [id, row] : iterator_fields)
        out.insert_or_assign(id, IteratorFieldEntry{registry_.label(id).toStdString(), registry_.colour(id).toStdString(),
                                                    in.iterators.at(id)});
    return out;
}

void FieldsSection::fill_inputs(NamingInputs& in) const
{
    for (const auto& [id, row] : custom_fields) in.custom_values.insert_or_assign(id, row->value_input->text().toStdString());
    for (const auto& [id, row] : iterator_fields) {
        IteratorSettings s;
        s.prefix = row->prefix_input->text().toStdString();
        s.format = row->format_combo->currentText().toStdString();
        s.start = row->start_input->text().toStdString();
        s.per_track = row->reset_check->isChecked();
        in.iterators.insert_or_assign(id, std::move(s));
    }
}

} // namespace mql
