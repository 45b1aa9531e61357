/*
 * Builds the editable rows for custom text fields and for iterators, and the style sheet of the
 * list that holds them. Each row reports edits and delete requests through signals carrying its
 * element id or announcing changed settings, and removes nothing itself. The look has two layers:
 * the list's sheet styles inputs by object name, and a highlighted input gets a sheet of its own
 * on top. The shared rule functions feed both layers, so a lit input differs from an unlit one in
 * colour and not in padding or border.
 */
#include "naming/ui/field_rows.h"

#include "ui/look.h"

#include "naming/element_defs.h"
#include "naming/element_registry.h"
#include "naming/ui/element_highlighter.h"
#include "ui/auto_width_combo_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mql {

namespace {

constexpr int NAME_WIDTH = 90;

// Object names the field list's style sheet picks the inputs by.
const QString DELETE_NAME = QStringLiteral("field_delete");
// A separate name for a preset's delete buttons lets the sheet give them the same rules as the
// others except the pressed one.
const QString LOADED_DELETE_NAME = QStringLiteral("loaded_field_delete");
const QString FIELD_NAME = QStringLiteral("field_name");
const QString CUSTOM_VALUE_NAME = QStringLiteral("custom_value");
const QString ITERATOR_INPUT_NAME = QStringLiteral("iterator_input");
const QString ITERATOR_FORMAT_NAME = QStringLiteral("iterator_format");
const QString ITERATOR_LABEL_NAME = QStringLiteral("iterator_label");
const QString NORMAL_BACKGROUND = look_sheet("@button");

QString field_name_rules(const QString& background)
{
    // The invisible border takes up the same one pixel as the visible border of the value inputs.
    return look_sheet("background: %1; border-radius: 3px; padding: 2px 4px; color: @text; "
                          "border: 1px solid transparent;")
        .arg(background);
}

QString custom_value_rules(const QString& background)
{
    return look_sheet("background: %1; border: 1px solid @outline; border-radius: 4px; padding: 4px; "
                          "color: @text;")
        .arg(background);
}

QString iterator_input_rules(const QString& background, const QString& padding)
{
    // Both placeholders are filled in one call, so text put in for the first is not scanned for
    // the second. The padding is a parameter because line edits use 2px 4px and the format list
    // 1px 4px.
    return look_sheet("background: %1; border: 1px solid @outline; border-radius: 3px; padding: %2; "
                          "color: @text;")
        .arg(background, padding);
}

QString iterator_label_rules(bool lit)
{
    // Lit or not, a label keeps a transparent background; only its text colour changes, so the
    // element's own colour never appears here.
    return QStringLiteral("color: %1; padding: 0 2px; background: transparent;")
        .arg(lit ? look_sheet("@text_grey") : look_sheet("@text_lower"));
}

QPushButton* make_delete_button(bool loaded, QWidget* parent)
{
    auto* btn = new QPushButton(QStringLiteral("✕"), parent);
    // The object name alone gives the button its colours, through the list's sheet. Outside a
    // widget carrying that sheet it would look like a plain button.
    btn->setObjectName(loaded ? LOADED_DELETE_NAME : DELETE_NAME);
    btn->setFixedHeight(24);
    btn->setMinimumWidth(24);
    btn->setCursor(Qt::PointingHandCursor);
    return btn;
}

QLineEdit* make_name_input(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(name, parent);
    edit->setObjectName(FIELD_NAME);
    edit->setFixedWidth(NAME_WIDTH);
    return edit;
}

// What a screen reader calls a row's part: "{field} {part}" ("Custom 2 value"),
// "Delete {field}"; a field without a name yet is "Unnamed field".
QString part_name(const QString& field, const char* part)
{
    // With " Custom 2 " and "%1 value" the result is "Custom 2 value"; with a blank name and
    // "Delete %1" it is "Delete Unnamed field". The part text must contain %1.
    const QString shown = field.trimmed().isEmpty() ? QStringLiteral("Unnamed field") : field.trimmed();
    return QString::fromUtf8(part).arg(shown);
}

// A row input's own style while its element is highlighted, for the element colour
// `background` (as rgba text).
QString field_name_style(const QString& background)
{
    return QStringLiteral("QLineEdit { ") + field_name_rules(background) + QStringLiteral(" }");
}

QString custom_value_style(const QString& background)
{
    return QStringLiteral("QLineEdit { ") + custom_value_rules(background) + QStringLiteral(" }");
}

QString iterator_input_style(const QString& background)
{
    return QStringLiteral("QLineEdit { ") + iterator_input_rules(background, QStringLiteral("2px 4px")) +
           QStringLiteral(" }");
}

QString iterator_format_style(const QString& background)
{
    return QStringLiteral("QComboBox { ") + iterator_input_rules(background, QStringLiteral("1px 4px")) +
           QStringLiteral(" }");
}

QString iterator_label_style() { return QStringLiteral("QLabel { ") + iterator_label_rules(true) + QStringLiteral(" }"); }

} // namespace

QString field_list_style()
{
    // The list itself and what no rule names (the "Reset/Track" box, the rows) stay
    // transparent on the window.
    QString sheet = QStringLiteral("* { background: transparent; }\n");
    // Appends one "selector { rules }" line to the sheet. Selectors with an object name are more
    // specific than the "*" rule above, so they win over its transparent background.
    const auto rule = [&sheet](const QString& selector, const QString& rules) {
        sheet += selector + QStringLiteral(" { ") + rules + QStringLiteral(" }\n");
    };
    rule(QStringLiteral("QPushButton#%1, QPushButton#%2").arg(DELETE_NAME, LOADED_DELETE_NAME),
         look_sheet("background: @fail_ground; color: @danger; border: 1px solid @danger_border_dark; border-radius: 3px; "
                        "font-size: 12px; font-weight: bold; padding: 0 6px;"));
    rule(QStringLiteral("QPushButton#%1:hover, QPushButton#%2:hover").arg(DELETE_NAME, LOADED_DELETE_NAME),
         look_sheet("background: @alert_strong_ground; color: @alert_strong;"));
    // A preset's rows have no pressed look.
    rule(QStringLiteral("QPushButton#%1:pressed").arg(DELETE_NAME), look_sheet("background: @error_field;"));
    rule(QStringLiteral("QLineEdit#%1").arg(FIELD_NAME), field_name_rules(NORMAL_BACKGROUND));
    rule(QStringLiteral("QLineEdit#%1").arg(CUSTOM_VALUE_NAME), custom_value_rules(NORMAL_BACKGROUND));
    rule(QStringLiteral("QLineEdit#%1").arg(ITERATOR_INPUT_NAME),
         iterator_input_rules(NORMAL_BACKGROUND, QStringLiteral("2px 4px")));
    rule(QStringLiteral("QComboBox#%1").arg(ITERATOR_FORMAT_NAME),
         iterator_input_rules(NORMAL_BACKGROUND, QStringLiteral("1px 4px")));
    rule(QStringLiteral("QLabel#%1").arg(ITERATOR_LABEL_NAME), iterator_label_rules(false));
    return sheet;
}

CustomFieldRow::CustomFieldRow(std::string element_id, std::int64_t number, const QString& name,
                               const QString& value, bool loaded, QWidget* parent)
    : QWidget(parent), element_id_(std::move(element_id)), loaded_(loaded)
{
    // The parameter was moved from in the initialiser list, so from here on only the member holds
    // the id.
    setObjectName(QString::fromStdString(element_id_));
    setFixedHeight(FIELD_ROW_HEIGHT);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    delete_btn_ = make_delete_button(loaded, this);
    name_input_ = make_name_input(name, this);
    value_input_ = new QLineEdit(value, this);
    value_input_->setObjectName(CUSTOM_VALUE_NAME);
    // Touches the delete button and both inputs, so it can run only once all three exist.
    name_parts(name);
    // A row that comes from a preset gets no placeholder or tooltips, only the shared look and
    // behaviour.
    if (!loaded) {
        name_input_->setToolTip(QStringLiteral("Click to rename this field"));
        value_input_->setPlaceholderText(QStringLiteral("Value for custom field %1").arg(number));
        value_input_->setToolTip(QStringLiteral("Fixed text value inserted at this position in the clip name"));
    }
    row->addWidget(delete_btn_);
    row->addWidget(name_input_);
    // The stretch gives the value input the spare width; the name input is fixed at NAME_WIDTH.
    row->addWidget(value_input_, 1);

    const QString id = QString::fromStdString(element_id_);
    connect(delete_btn_, &QPushButton::clicked, this, [this, id] { emit delete_requested(id); });
    // Connected after the inputs have their texts, so building a row reports no edit. The signal
    // fires on each change of text, also when code sets it, and the spoken names are refreshed
    // before listeners hear of it.
    connect(name_input_, &QLineEdit::textChanged, this, [this, id](const QString& text) {
        name_parts(text);
        emit name_edited(id, text);
    });
    connect(value_input_, &QLineEdit::textChanged, this, &CustomFieldRow::value_edited);
}

// Called at construction and on each name change, so that what a screen reader says keeps up with
// the typed name.
void CustomFieldRow::name_parts(const QString& field)
{
    delete_btn_->setAccessibleName(part_name(field, "Delete %1"));
    name_input_->setAccessibleName(part_name(field, "%1 name"));
    value_input_->setAccessibleName(part_name(field, "%1 value"));
}

QString CustomFieldRow::value() const { return value_input_->text(); }

void CustomFieldRow::tie_to(ElementHighlighter& highlighter, const ElementRegistry& registry, double alpha)
{
    // Unlit, the inputs show the field list's look.
    const auto lit_style = [&registry, id = element_id_, alpha](QString (*style)(const QString&)) {
        // An empty text clears the input's own sheet, and the list's rules show through again.
        // While lit, the own sheet wins because Qt ranks a widget's sheet above those of its
        // ancestors.
        return [&registry, id, alpha, style](bool lit) { return lit ? style(registry.rgba(id, alpha)) : QString(); };
    };
    // The delete button is left out and keeps its look. If the element is already highlighted,
    // both inputs light up during these calls.
    highlighter.add_styled(element_id_, name_input_, lit_style(field_name_style));
    highlighter.add_styled(element_id_, value_input_, lit_style(custom_value_style));
}

IteratorFieldRow::IteratorFieldRow(std::string element_id, const QString& name, const QString& prefix,
                                   const QString& format, const QString& start, bool per_track, QWidget* parent)
    : QWidget(parent), element_id_(std::move(element_id))
{
    setObjectName(QString::fromStdString(element_id_));
    setFixedHeight(FIELD_ROW_HEIGHT);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    delete_btn_ = make_delete_button(false, this);
    name_input_ = make_name_input(name, this);
    name_input_->setToolTip(QStringLiteral("Click to rename"));

    prefix_input_ = new QLineEdit(prefix, this);
    prefix_input_->setPlaceholderText(QStringLiteral("Prefix/Suffix"));
    prefix_input_->setToolTip(QStringLiteral("Optional prefix before the number/letter"));
    prefix_input_->setObjectName(ITERATOR_INPUT_NAME);

    type_label_ = new QLabel(QStringLiteral("Type"), this);
    type_label_->setObjectName(ITERATOR_LABEL_NAME);

    format_combo_ = new AutoWidthComboBox(this);
    for (const std::string& item : ITERATOR_FORMAT_ITEMS) format_combo_->addItem(QString::fromStdString(item));
    // The search is exact and case-sensitive, which keeps "A" and "a" apart. A format that is not
    // in the list gives -1 and falls back to the first entry instead of leaving the box without a
    // selection.
    const int index = format_combo_->findText(format);
    format_combo_->setCurrentIndex(index >= 0 ? index : 0);
    format_combo_->setFixedWidth(52);
    // Scrolling the field list over a row never changes its format.
    format_combo_->set_wheel_needs_focus(true);
    format_combo_->setToolTip(QStringLiteral("1=1,2,3  01=01,02  001=001,002  A=A,B,C  a=a,b,c"));
    format_combo_->setObjectName(ITERATOR_FORMAT_NAME);

    from_label_ = new QLabel(QStringLiteral("From"), this);
    from_label_->setObjectName(ITERATOR_LABEL_NAME);

    start_input_ = new QLineEdit(start, this);
    start_input_->setFixedWidth(36);
    start_input_->setToolTip(QStringLiteral("Start from this number/letter"));
    start_input_->setObjectName(ITERATOR_INPUT_NAME);

    reset_check_ = new QCheckBox(QStringLiteral("Reset/Track"), this);
    reset_check_->setChecked(per_track);
    reset_check_->setToolTip(QStringLiteral("Checked: restart counter on each new track\n"
                                           "Unchecked: count continuously across all tracks"));

    // Done after the labels have their texts, because the spoken name is copied from them and does
    // not follow later changes.
    type_label_->setAccessibleName(type_label_->text());
    from_label_->setAccessibleName(from_label_->text());
    type_label_->setBuddy(format_combo_);
    from_label_->setBuddy(start_input_);
    // Needs the delete button, the text inputs, the format list and the check box, so it comes
    // after the last of them is created.
    name_parts(name);

    row->addWidget(delete_btn_);
    row->addWidget(name_input_);
    // Only the prefix input stretches; the other parts keep their fixed or natural width when the
    // list grows.
    row->addWidget(prefix_input_, 1);
    row->addWidget(type_label_);
    row->addWidget(format_combo_);
    row->addWidget(from_label_);
    row->addWidget(start_input_);
    row->addWidget(reset_check_);

    const QString id = QString::fromStdString(element_id_);
    connect(delete_btn_, &QPushButton::clicked, this, [this, id] { emit delete_requested(id); });
    connect(name_input_, &QLineEdit::textChanged, this, [this, id](const QString& text) {
        name_parts(text);
        emit name_edited(id, text);
    });
    // These four share one signal that does not say which part changed; a listener reads the whole
    // set through `settings()`. Connecting only now keeps the initial values from counting as
    // edits.
    connect(prefix_input_, &QLineEdit::textChanged, this, &IteratorFieldRow::settings_edited);
    connect(format_combo_, &QComboBox::currentIndexChanged, this, &IteratorFieldRow::settings_edited);
    connect(start_input_, &QLineEdit::textChanged, this, &IteratorFieldRow::settings_edited);
    connect(reset_check_, &QCheckBox::toggled, this, &IteratorFieldRow::settings_edited);
}

void IteratorFieldRow::name_parts(const QString& field)
{
    delete_btn_->setAccessibleName(part_name(field, "Delete %1"));
    name_input_->setAccessibleName(part_name(field, "%1 name"));
    prefix_input_->setAccessibleName(part_name(field, "%1 prefix"));
    format_combo_->setAccessibleName(part_name(field, "%1 format"));
    start_input_->setAccessibleName(part_name(field, "%1 start"));
    reset_check_->setAccessibleName(part_name(field, "%1 Reset/Track"));
}

IteratorSettings IteratorFieldRow::settings() const
{
    // Read from the inputs at each call, with nothing cached. Prefix and start are passed on
    // exactly as typed, without trimming or checking, so the start may be empty or not fit the
    // format. The format is the entry's text and not its index: a row might give "Take_", "01",
    // "5" and true.
    return IteratorSettings{prefix_input_->text().toStdString(), format_combo_->currentText().toStdString(),
                            start_input_->text().toStdString(), reset_check_->isChecked()};
}

void IteratorFieldRow::tie_to(ElementHighlighter& highlighter, const ElementRegistry& registry)
{
    // Unlit, the inputs show the field list's look.
    const auto lit_style = [&registry, id = element_id_](QString (*style)(const QString&)) {
        // Works as in the custom row, but with a fixed strength of 0.8, the same one the
        // highlighter uses for inputs it styles itself.
        return [&registry, id, style](bool lit) { return lit ? style(registry.rgba(id, 0.8)) : QString(); };
    };
    // The labels need neither registry nor id, since their lit look is the same for all elements.
    const auto lit_label = [](bool lit) { return lit ? iterator_label_style() : QString(); };
    highlighter.add_styled(element_id_, name_input_, lit_style(field_name_style));
    highlighter.add_styled(element_id_, prefix_input_, lit_style(iterator_input_style));
    highlighter.add_styled(element_id_, type_label_, lit_label);
    highlighter.add_styled(element_id_, format_combo_, lit_style(iterator_format_style));
    highlighter.add_styled(element_id_, from_label_, lit_label);
    // The check box and the delete button are not tied, so a highlight leaves them unchanged. Each
    // call here adds another entry under the id, so a row should be tied once.
    highlighter.add_styled(element_id_, start_input_, lit_style(iterator_input_style));
}

} // namespace mql
