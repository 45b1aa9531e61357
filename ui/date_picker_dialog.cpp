#include "ui/date_picker_dialog.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

namespace mql {

DatePickerDialog::DatePickerDialog(const QDate& selected, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Date"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    calendar_ = new QCalendarWidget(this);
    calendar_->setGridVisible(true);
    calendar_->setSelectedDate(selected);
    calendar_->setStyleSheet(QStringLiteral(
        "QCalendarWidget QWidget { background-color: #2d2d2d; color: #d4d4d4; }"
        "QCalendarWidget QToolButton { background-color: #2d2d2d; color: #d4d4d4; border: none; padding: 4px; }"
        "QCalendarWidget QMenu { background-color: #2d2d2d; color: #d4d4d4; }"
        "QCalendarWidget QAbstractItemView:enabled { background-color: #1e1e1e; color: #d4d4d4; "
        "selection-background-color: #0066cc; selection-color: white; }"
        "QCalendarWidget QAbstractItemView:disabled { color: #555; }"));
    layout->addWidget(calendar_);
    connect(calendar_, &QCalendarWidget::activated, this, [this](QDate date) {
        chosen_ = date;
        accept();
    });
}

} // namespace mql
