/*
 * Lets the user put either today's date or a picked one into names, in a chosen format, and
 * previews the text on a button. The check box and the calendar lead to `changed`, the format list
 * to `format_changed`; both signals go out after the button is up to date. The picked date is held
 * apart from the check box, so turning "Today" on does not overwrite it.
 */
#include "naming/ui/date_group.h"

#include "naming/composer.h"
#include "naming/element_defs.h"
#include "naming/ui/element_highlighter.h"
#include "ui/auto_width_combo_box.h"
#include "ui/qt_prompter.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace mql {

DateGroup::DateGroup(ElementHighlighter& highlighter, QWidget* dialog_parent, QWidget* parent)
    : QGroupBox(QStringLiteral("Date"), parent), dialog_parent_(dialog_parent), selected_date_(QDate::currentDate())
{
    auto* col = new QVBoxLayout(this);
    col->setSpacing(4);
    today_check_ = new QCheckBox(QStringLiteral("Today"), this);
    today_check_->setChecked(USE_TODAY_DEFAULT);
    today_check_->setToolTip(QStringLiteral("When checked, today's date is used automatically"));
    today_check_->setAccessibleName(today_check_->text());
    format_combo_ = new AutoWidthComboBox(this);
    for (const std::string& item : DATE_FORMAT_ITEMS) format_combo_->addItem(QString::fromStdString(item));
    format_combo_->setCurrentIndex(DATE_FORMAT_DEFAULT_INDEX);
    format_combo_->setToolTip(QStringLiteral("Date format"));
    format_combo_->setAccessibleName(QStringLiteral("Date format"));
    format_combo_->setFixedHeight(28);
    date_btn_ = new QPushButton(this);
    // Reads the format list and writes to the button, so both must exist and the list must have
    // its index set by now.
    show_date(QDate::currentDate());
    date_btn_->setFixedHeight(28);
    date_btn_->setEnabled(false);
    date_btn_->setToolTip(QStringLiteral("Click to pick a custom date (enabled when 'Today' is unchecked)"));
    col->addWidget(today_check_);
    col->addWidget(format_combo_);
    col->addWidget(date_btn_);
    highlighter.add("date", {today_check_, format_combo_, date_btn_});

    // Connected after the initial values are set, so building the group emits neither signal.
    connect(today_check_, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked) show_date(QDate::currentDate());
        // Toggling the box while the element is inactive must not bring the button back, hence
        // both conditions.
        date_btn_->setEnabled(element_active_ && !checked);
        emit changed();
    });
    connect(format_combo_, &QComboBox::currentIndexChanged, this, [this] {
        show_date(today_check_->isChecked() ? QDate::currentDate() : selected_date_);
        emit format_changed();
    });
    connect(date_btn_, &QPushButton::clicked, this, &DateGroup::open_calendar);
}

bool DateGroup::use_today() const { return today_check_->isChecked(); }

std::string DateGroup::date_format() const { return format_combo_->currentText().toStdString(); }

void DateGroup::set_element_active(bool active)
{
    // Remembered for the toggle handler, which decides later whether the button may be enabled.
    element_active_ = active;
    today_check_->setEnabled(active);
    date_btn_->setEnabled(active && !today_check_->isChecked());
}

void DateGroup::set_selected_date(const QDate& date)
{
    // Stored before the signal, so a listener that asks for the selected date gets the new one.
    selected_date_ = date;
    show_date(date);
    emit changed();
}

void DateGroup::show_date(const QDate& date)
{
    date_btn_->setText(format_date(date, date_format()));
    // A screen reader says the date in full, not the compact text of the name.
    date_btn_->setAccessibleName(QStringLiteral("Custom date: %1").arg(date.toString(Qt::ISODate)));
}

void DateGroup::open_calendar()
{
    QtPrompter own(dialog_parent_);
    Prompter& prompter = prompter_ ? *prompter_ : own;
    // The calendar opens on the last picked date. A cancelled or invalid pick changes nothing and
    // emits nothing.
    const std::optional<QDate> date = prompter.pick_date(QStringLiteral("Select Date"), selected_date_);
    if (date && date->isValid()) set_selected_date(*date);
}

} // namespace mql
