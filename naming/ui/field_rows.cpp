#include "naming/ui/field_rows.h"

#include "naming/element_defs.h"
#include "ui/auto_width_combo_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mql {

namespace {

constexpr int ROW_HEIGHT = 30;
constexpr int NAME_WIDTH = 90;

QPushButton* make_delete_button(bool pressed_style, QWidget* parent)
{
    auto* btn = new QPushButton(QStringLiteral("✕"), parent);
    btn->setFixedHeight(24);
    btn->setMinimumWidth(24);
    btn->setStyleSheet(field_delete_button_style(pressed_style));
    btn->setAccessibleName(QStringLiteral("Delete field"));
    btn->setCursor(Qt::PointingHandCursor);
    return btn;
}

QLineEdit* make_name_input(const QString& name, const QString& accessible, QWidget* parent)
{
    auto* edit = new QLineEdit(name, parent);
    edit->setFixedWidth(NAME_WIDTH);
    edit->setStyleSheet(field_name_style(QStringLiteral("#2d2d2d")));
    edit->setAccessibleName(accessible);
    return edit;
}

} // namespace

QString field_delete_button_style(bool pressed_style)
{
    QString style = QStringLiteral(
        "QPushButton { background: #3a1a1a; color: #cc4444; border: 1px solid #552222; border-radius: 3px; "
        "font-size: 12px; font-weight: bold; padding: 0 6px; } "
        "QPushButton:hover { background: #551a1a; color: #ff6666; }");
    if (pressed_style) style += QStringLiteral(" QPushButton:pressed { background: #1a0a0a; }");
    return style;
}

QString field_name_style(const QString& background)
{
    return QStringLiteral("QLineEdit { background: %1; border-radius: 3px; padding: 2px 4px; color: #d4d4d4; "
                          "border: 1px solid transparent; }")
        .arg(background);
}

QString custom_value_style(const QString& background)
{
    return QStringLiteral("QLineEdit { background: %1; border: 1px solid #696969; border-radius: 4px; padding: 4px; "
                          "color: #d4d4d4; }")
        .arg(background);
}

QString iterator_input_style(const QString& background, const char* padding)
{
    return QStringLiteral("QLineEdit, QComboBox { background: %1; border: 1px solid #696969; border-radius: 3px; "
                          "padding: %2; color: #d4d4d4; }")
        .arg(background, QString::fromLatin1(padding));
}

QString iterator_label_style(bool lit)
{
    return QStringLiteral("QLabel { color: %1; padding: 0 2px; background: transparent; }")
        .arg(lit ? QStringLiteral("#a0a0a0") : QStringLiteral("#606060"));
}

CustomFieldRow::CustomFieldRow(std::string element_id, std::int64_t number, const QString& name,
                               const QString& value, bool loaded, QWidget* parent)
    : QWidget(parent), element_id_(std::move(element_id)), loaded_(loaded)
{
    setObjectName(QString::fromStdString(element_id_));
    setFixedHeight(ROW_HEIGHT);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    delete_btn = make_delete_button(!loaded, this);
    name_input = make_name_input(name, QStringLiteral("Custom field name"), this);
    value_input = new QLineEdit(value, this);
    value_input->setStyleSheet(custom_value_style(QStringLiteral("#2d2d2d")));
    value_input->setAccessibleName(QStringLiteral("Custom field value"));
    if (!loaded) {
        name_input->setToolTip(QStringLiteral("Click to rename this field"));
        value_input->setPlaceholderText(QStringLiteral("Value for custom field %1").arg(number));
        value_input->setToolTip(QStringLiteral("Fixed text value inserted at this position in the clip name"));
    }
    row->addWidget(delete_btn);
    row->addWidget(name_input);
    row->addWidget(value_input, 1);

    const QString id = QString::fromStdString(element_id_);
    connect(delete_btn, &QPushButton::clicked, this, [this, id] { emit delete_requested(id); });
    connect(name_input, &QLineEdit::textChanged, this, [this, id](const QString& text) { emit name_edited(id, text); });
    connect(value_input, &QLineEdit::textChanged, this, &CustomFieldRow::value_edited);
}

IteratorFieldRow::IteratorFieldRow(std::string element_id, const QString& name, const QString& prefix,
                                   const QString& format, const QString& start, bool per_track, QWidget* parent)
    : QWidget(parent), element_id_(std::move(element_id))
{
    setObjectName(QString::fromStdString(element_id_));
    setFixedHeight(ROW_HEIGHT);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    const QString normal_bg = QStringLiteral("#2d2d2d");

    delete_btn = make_delete_button(true, this);
    name_input = make_name_input(name, QStringLiteral("Iterator name"), this);
    name_input->setToolTip(QStringLiteral("Click to rename"));

    prefix_input = new QLineEdit(prefix, this);
    prefix_input->setPlaceholderText(QStringLiteral("Prefix/Suffix"));
    prefix_input->setToolTip(QStringLiteral("Optional prefix before the number/letter"));
    prefix_input->setStyleSheet(iterator_input_style(normal_bg));
    prefix_input->setAccessibleName(QStringLiteral("Iterator prefix"));

    type_label = new QLabel(QStringLiteral("Type"), this);
    type_label->setStyleSheet(iterator_label_style(false));

    format_combo = new AutoWidthComboBox(this);
    for (const std::string& item : ITERATOR_FORMAT_ITEMS) format_combo->addItem(QString::fromStdString(item));
    const int index = format_combo->findText(format);
    format_combo->setCurrentIndex(index >= 0 ? index : 0);
    format_combo->setFixedWidth(52);
    format_combo->setToolTip(QStringLiteral("1=1,2,3  01=01,02  001=001,002  A=A,B,C  a=a,b,c"));
    format_combo->setStyleSheet(iterator_input_style(normal_bg, "1px 4px"));
    format_combo->setAccessibleName(QStringLiteral("Iterator format"));

    from_label = new QLabel(QStringLiteral("From"), this);
    from_label->setStyleSheet(iterator_label_style(false));

    start_input = new QLineEdit(start, this);
    start_input->setFixedWidth(36);
    start_input->setToolTip(QStringLiteral("Start from this number/letter"));
    start_input->setStyleSheet(iterator_input_style(normal_bg));
    start_input->setAccessibleName(QStringLiteral("Iterator start"));

    reset_check = new QCheckBox(QStringLiteral("Reset/Track"), this);
    reset_check->setChecked(per_track);
    reset_check->setAccessibleName(reset_check->text());
    reset_check->setToolTip(QStringLiteral("Checked: restart counter on each new track\n"
                                           "Unchecked: count continuously across all tracks"));

    row->addWidget(delete_btn);
    row->addWidget(name_input);
    row->addWidget(prefix_input, 1);
    row->addWidget(type_label);
    row->addWidget(format_combo);
    row->addWidget(from_label);
    row->addWidget(start_input);
    row->addWidget(reset_check);

    const QString id = QString::fromStdString(element_id_);
    connect(delete_btn, &QPushButton::clicked, this, [this, id] { emit delete_requested(id); });
    connect(name_input, &QLineEdit::textChanged, this, [this, id](const QString& text) { emit name_edited(id, text); });
    connect(prefix_input, &QLineEdit::textChanged, this, &IteratorFieldRow::settings_edited);
    connect(format_combo, &QComboBox::currentIndexChanged, this, &IteratorFieldRow::settings_edited);
    connect(start_input, &QLineEdit::textChanged, this, &IteratorFieldRow::settings_edited);
    connect(reset_check, &QCheckBox::toggled, this, &IteratorFieldRow::settings_edited);
}

} // namespace mql
