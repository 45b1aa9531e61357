#include "naming/ui/fields_section.h"

#include "ui/look.h"

#include "naming/element_defs.h"
#include "naming/element_registry.h"
#include "naming/ui/element_highlighter.h"
#include "naming/ui/field_rows.h"
#include "ui/fitting_scroll_area.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace mql {

namespace {

const QString ADD_BUTTON_STYLE = look_sheet("QPushButton { background: @base; color: @text_dim; border: 1px dashed @border_strong; border-radius: 4px; "
    "font-size: 11px; padding: 0 10px; } "
    "QPushButton:hover { background: @button; color: @text_light; border-color: @text_faint; } "
    "QPushButton:pressed { background: @dark; }");

QPushButton* make_add_button(const QString& text, QWidget* parent)
{
    auto* btn = new QPushButton(text, parent);
    btn->setFixedHeight(22);
    btn->setStyleSheet(ADD_BUTTON_STYLE);
    btn->setAccessibleName(text);
    return btn;
}

// Rows built in one go while the window is idle: short enough that input waits
// for no more than this.
constexpr int IDLE_SLICE_MS = 8;

// A row shown in a visible list lays out the whole list again, which made building
// rows one by one quadratic: while rows are built the list's layout waits, and lays
// them out once after. Each row shows in its gap's place meanwhile.
class LayoutPause {
public:
    explicit LayoutPause(QLayout* layout) : layout_(layout) { layout_->setEnabled(false); }
    ~LayoutPause()
    {
        layout_->setEnabled(true);
        layout_->invalidate();
    }
    LayoutPause(const LayoutPause&) = delete;
    LayoutPause& operator=(const LayoutPause&) = delete;

private:
    QLayout* layout_;
};

} // namespace

FieldsSection::FieldsSection(ElementRegistry& registry, ElementHighlighter& highlighter, QWidget* parent)
    : QWidget(parent), registry_(registry), highlighter_(highlighter)
{
    setObjectName(QStringLiteral("fields_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // No spacing: the buttons row keeps its own gap below, so the window grows by
    // exactly the height of the rows when the list appears.
    column->setSpacing(0);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 4);
    buttons->setSpacing(4);
    add_custom_btn = make_add_button(QStringLiteral("+  Custom field"), this);
    add_iterator_btn = make_add_button(QStringLiteral("+  Iterator"), this);
    buttons->addWidget(add_custom_btn, 1);
    buttons->addWidget(add_iterator_btn, 1);
    column->addLayout(buttons);

    // The rows stack in a scroll area that is hidden while there are none. Its
    // preferred height follows the rows (up to its maximum height), so the height
    // the window grows by goes to the rows.
    list_area_ = new FittingScrollArea(this);
    list_area_->setObjectName(QStringLiteral("field_list"));
    list_ = new QWidget;
    list_->setStyleSheet(field_list_style());
    rows_ = new QVBoxLayout(list_);
    rows_->setSpacing(4);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->addStretch(1);
    list_area_->setWidget(list_);
    list_area_->setMaximumHeight(0);
    list_area_->hide();
    column->addWidget(list_area_);

    build_timer_ = new QTimer(this);
    build_timer_->setSingleShot(true);
    build_timer_->setInterval(0);
    connect(build_timer_, &QTimer::timeout, this, &FieldsSection::build_rows_while_idle);
    connect(list_area_, &FittingScrollArea::resized, this, &FieldsSection::build_rows_in_view);
    connect(list_area_->verticalScrollBar(), &QScrollBar::valueChanged, this, &FieldsSection::build_rows_in_view);

    connect(add_custom_btn, &QPushButton::clicked, this, [this] { add_custom_field(); });
    connect(add_iterator_btn, &QPushButton::clicked, this, [this] { add_iterator_field(); });
}

int FieldsSection::rows_height() const { return list_->sizeHint().height(); }

void FieldsSection::show_list(bool shown)
{
    list_area_->setVisible(shown);
    list_area_->setMaximumHeight(shown ? QWIDGETSIZE_MAX : 0);
    build_rows_in_view();
}

void FieldsSection::set_list_heights(int minimum, int maximum)
{
    list_area_->setMaximumHeight(maximum);
    list_area_->setMinimumHeight(minimum);
}

void FieldsSection::begin_fill()
{
    if (!list_->isVisible()) return;
    list_->hide();
    hidden_for_fill_ = true;
}

void FieldsSection::end_fill()
{
    if (std::exchange(hidden_for_fill_, false)) list_->show();
    build_rows_in_view();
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
    // Rows are made inside the field list: taking a widget tree into a styled parent
    // later would style every input of it a second time.
    // Just before the closing stretch: rows stack top-down in creation order.
    rows_->insertWidget(rows_->count() - 1, row);
    // A row in a hidden list shows with the list: shown now, it would be laid out
    // and polished once more.
    if (list_->isVisible()) row->show();
}

int FieldsSection::gap_height(int index) const
{
    // A gap is an empty item, which gets no spacing before it: it takes the spacing of
    // the row it stands for, which every row but the list's first has. Gaps only ever
    // follow the built rows.
    return index == 0 ? FIELD_ROW_HEIGHT : FIELD_ROW_HEIGHT + rows_->spacing();
}

void FieldsSection::queue_row(const std::string& element_id)
{
    const int index = rows_->count() - 1;
    auto* gap = new QSpacerItem(0, gap_height(index), QSizePolicy::Minimum, QSizePolicy::Fixed);
    rows_->insertItem(index, gap);
    waiting_.push_back(Waiting{element_id, gap});
    build_timer_->start();
}

void FieldsSection::build_next_row()
{
    const Waiting next = waiting_.front();
    waiting_.pop_front();
    const int index = rows_->indexOf(next.gap);
    QRect place = next.gap->geometry();
    if (index > 0) place.setTop(place.top() + rows_->spacing());
    delete rows_->takeAt(index);
    QWidget* row = nullptr;
    if (CustomField* field = custom_fields.find(next.id))
        row = build_custom_row(next.id, *field);
    else if (IteratorField* field = iterator_fields.find(next.id))
        row = build_iterator_row(next.id, *field);
    if (!row) return;
    rows_->insertWidget(index, row);
    // The row shows where its gap was: shown where a new widget starts (the list's
    // top), it would be painted there first.
    if (place.isValid()) row->setGeometry(place);
    if (list_->isVisible()) row->show();
}

void FieldsSection::build_all_rows()
{
    if (waiting_.empty()) return;
    const LayoutPause pause(rows_);
    while (!waiting_.empty()) build_next_row();
}

void FieldsSection::build_rows_in_view()
{
    if (waiting_.empty() || !list_->isVisible()) return;
    const int bottom = list_area_->verticalScrollBar()->value() + list_area_->viewport()->height();
    const int pitch = FIELD_ROW_HEIGHT + rows_->spacing();
    const int in_view = bottom / pitch + 1;
    if (field_count() - rows_waiting() >= in_view) return;
    const LayoutPause pause(rows_);
    while (!waiting_.empty() && field_count() - rows_waiting() < in_view) build_next_row();
}

void FieldsSection::build_rows_while_idle()
{
    QElapsedTimer slice;
    slice.start();
    const LayoutPause pause(rows_);
    while (!waiting_.empty() && slice.elapsed() < IDLE_SLICE_MS) build_next_row();
    if (!waiting_.empty()) build_timer_->start();
}

CustomFieldRow* FieldsSection::build_custom_row(const std::string& element_id, CustomField& field)
{
    auto* row = new CustomFieldRow(element_id, field.number, field.name, field.value, field.loaded, list_);
    field.row = row;
    // A preset's fields light at 0.5.
    row->tie_to(highlighter_, registry_, field.loaded ? 0.5 : 0.8);
    connect(row, &CustomFieldRow::delete_requested, this,
            [this](const QString& rid) { remove_custom_field(rid.toStdString()); });
    connect(row, &CustomFieldRow::name_edited, this,
            [this](const QString& rid, const QString& name) { _rename_custom_field(rid.toStdString(), name); });
    connect(row, &CustomFieldRow::value_edited, this, &FieldsSection::fields_changed);
    return row;
}

IteratorFieldRow* FieldsSection::build_iterator_row(const std::string& element_id, IteratorField& field)
{
    const IteratorSettings& s = field.settings;
    auto* row = new IteratorFieldRow(element_id, field.name, QString::fromStdString(s.prefix),
                                     QString::fromStdString(s.format), QString::fromStdString(s.start), s.per_track,
                                     list_);
    field.row = row;
    row->tie_to(highlighter_, registry_);
    connect(row, &IteratorFieldRow::delete_requested, this,
            [this](const QString& rid) { remove_iterator_field(rid.toStdString()); });
    connect(row, &IteratorFieldRow::name_edited, this,
            [this](const QString& rid, const QString& name) { _rename_custom_field(rid.toStdString(), name); });
    connect(row, &IteratorFieldRow::settings_edited, this, &FieldsSection::fields_changed);
    return row;
}

std::string FieldsSection::add_custom_field()
{
    // A new row goes after every row still waiting.
    build_all_rows();
    const std::int64_t n = counter_.next(FieldKind::Custom, [this](const std::string& id) { return taken(id); });
    const std::string id = field_id(FieldKind::Custom, n);
    const std::string label = default_field_label(FieldKind::Custom, n);
    register_element(id, label, colours_.next(FieldKind::Custom));

    CustomField& field = custom_fields.insert_or_assign(id, CustomField{nullptr, n, QString::fromStdString(label), {}, false});
    insert_row(build_custom_row(id, field));

    emit rows_changed();
    emit field_added(QString::fromStdString(id), true);
    emit fields_changed();
    return id;
}

std::string FieldsSection::add_loaded_custom_field(const std::string& element_id, const std::string& name,
                                                   const std::string& colour, const std::string& value)
{
    counter_.advance();
    if (taken(element_id)) return {};
    register_element(element_id, name, colour);
    custom_fields.insert_or_assign(element_id, CustomField{nullptr, counter_.value(), QString::fromStdString(name),
                                                           QString::fromStdString(value), true});
    queue_row(element_id);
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
        build_all_rows();
        id = field_id(FieldKind::Iterator,
                      counter_.next(FieldKind::Iterator, [this](const std::string& i) { return taken(i); }));
    }
    const std::string label = args.name ? *args.name : default_field_label(FieldKind::Iterator, counter_.value());
    register_element(id, label, args.colour ? *args.colour : colours_.next(FieldKind::Iterator));

    IteratorSettings settings{args.prefix, args.format, args.start, args.per_track};
    // A format outside the list shows as the first of it, and is read as that.
    if (std::find(ITERATOR_FORMAT_ITEMS.begin(), ITERATOR_FORMAT_ITEMS.end(), settings.format) ==
        ITERATOR_FORMAT_ITEMS.end())
        settings.format = ITERATOR_FORMAT_ITEMS.front();
    IteratorField& field =
        iterator_fields.insert_or_assign(id, IteratorField{nullptr, QString::fromStdString(label), std::move(settings)});
    if (args.id)
        queue_row(id);
    else
        insert_row(build_iterator_row(id, field));

    emit rows_changed();
    emit field_added(QString::fromStdString(id), args.place_chip);
    emit fields_changed();
    return id;
}

void FieldsSection::forget(const std::string& element_id, QWidget* row)
{
    // The form takes the chip out of its own bars and ends the element's highlight.
    emit field_removed(QString::fromStdString(element_id));
    if (row) {
        // The row goes later: its own delete button may be what asked for this.
        rows_->removeWidget(row);
        row->hide();
        row->deleteLater();
    } else {
        const auto it = std::find_if(waiting_.begin(), waiting_.end(),
                                     [&element_id](const Waiting& w) { return w.id == element_id; });
        if (it != waiting_.end()) {
            rows_->removeItem(it->gap);
            delete it->gap;
            waiting_.erase(it);
        }
    }
    // The list's first item may now be a gap, which has no spacing to stand for.
    if (!waiting_.empty() && rows_->indexOf(waiting_.front().gap) == 0) {
        waiting_.front().gap->changeSize(0, gap_height(0), QSizePolicy::Minimum, QSizePolicy::Fixed);
        rows_->invalidate();
    }
    highlighter_.remove(element_id);
    registry_.remove(element_id);
    emit rows_changed();
    emit fields_changed();
}

void FieldsSection::remove_custom_field(const std::string& element_id)
{
    CustomField* field = custom_fields.find(element_id);
    if (!field) return;
    QWidget* row = field->row;
    custom_fields.erase(element_id);
    forget(element_id, row);
}

void FieldsSection::remove_iterator_field(const std::string& element_id)
{
    IteratorField* field = iterator_fields.find(element_id);
    if (!field) return;
    QWidget* row = field->row;
    iterator_fields.erase(element_id);
    forget(element_id, row);
}

void FieldsSection::remove_all_fields()
{
    std::vector<std::string> ids;
    for (const auto& [id, field] : custom_fields) ids.push_back(id);
    for (const std::string& id : ids) remove_custom_field(id);
    ids.clear();
    for (const auto& [id, field] : iterator_fields) ids.push_back(id);
    for (const std::string& id : ids) remove_iterator_field(id);
}

void FieldsSection::_rename_custom_field(const std::string& element_id, const QString& new_name)
{
    if (!registry_.known(element_id)) return;
    // The bars follow the registry: the chip is rebuilt with its new label and width.
    registry_.relabel(element_id, new_name.isEmpty() ? element_id : new_name.toStdString());
    emit fields_changed();
}

QString FieldsSection::custom_value(const CustomField& field)
{
    return field.row ? field.row->value() : field.value;
}

OrderedMap<std::string, CustomFieldEntry> FieldsSection::custom_entries() const
{
    OrderedMap<std::string, CustomFieldEntry> out;
    for (const auto& [id, field] : custom_fields)
        out.insert_or_assign(id, CustomFieldEntry{registry_.label(id).toStdString(), registry_.colour(id).toStdString(),
                                                  custom_value(field).toStdString()});
    return out;
}

OrderedMap<std::string, IteratorFieldEntry> FieldsSection::iterator_entries() const
{
    OrderedMap<std::string, IteratorFieldEntry> out;
    NamingInputs in;
    fill_inputs(in);
    for (const auto& [id, field] : iterator_fields)
        out.insert_or_assign(id, IteratorFieldEntry{registry_.label(id).toStdString(), registry_.colour(id).toStdString(),
                                                    in.iterators.at(id)});
    return out;
}

void FieldsSection::fill_inputs(NamingInputs& in) const
{
    for (const auto& [id, field] : custom_fields) in.custom_values.insert_or_assign(id, custom_value(field).toStdString());
    for (const auto& [id, field] : iterator_fields)
        in.iterators.insert_or_assign(id, field.row ? field.row->settings() : field.settings);
}

} // namespace mql
