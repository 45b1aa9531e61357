#pragma once
// The modal "Select Date" calendar opened from the date group's button.
#include <QDate>
#include <QDialog>

class QCalendarWidget;

namespace mql {

class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    DatePickerDialog(const QDate& selected, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return calendar_; }
    // The activated date; invalid when the dialog was closed otherwise.
    QDate chosen_date() const { return chosen_; }

private:
    QCalendarWidget* calendar_ = nullptr;
    QDate chosen_;
};

} // namespace mql
