/*
 * Builds a modal calendar in the look's colours and keeps the date the user activates. The
 * constructor does all the wiring: it creates the calendar, gives it a style sheet, weekend
 * formats and redrawn month arrows, then connects activation to a handler that stores the date and
 * accepts the dialog. Colours are looked up while the dialog is being built.
 */
#include "ui/date_picker_dialog.h"

#include "ui/look.h"

#include <QCalendarWidget>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace mql {

namespace {

// A month-navigation chevron in the look's text colour (greyed when disabled).
QIcon chevron_icon(bool left)
{
    QIcon icon;
    for (const auto& [mode, colour] : {std::pair{QIcon::Normal, "text"}, std::pair{QIcon::Disabled, "text_off"}}) {
        // With the device pixel ratio set before painting, the 16 and 32 pixel images are both
        // drawn in the same 16 by 16 logical coordinates, so the path needs no scaling of its own.
        for (const int scale : {1, 2}) {
            QPixmap pm(16 * scale, 16 * scale);
            pm.setDevicePixelRatio(scale);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            QPen pen{look_colour(QString::fromLatin1(colour)), 2.0};
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            QPainterPath path;
            // Pointing left, the tip is at x 5.5 and the two ends at 10.0; pointing right, 10.5
            // and 6.0. Either way the arms span 4.5 units.
            const double tip = left ? 5.5 : 10.5;
            const double back = left ? 10.0 : 6.0;
            path.moveTo(back, 3.5);
            path.lineTo(tip, 8.0);
            path.lineTo(back, 12.5);
            p.drawPath(path);
            p.end();
            icon.addPixmap(pm, mode);
        }
    }
    return icon;
}

} // namespace

DatePickerDialog::DatePickerDialog(const QDate& selected, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Date"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    calendar_ = new QCalendarWidget(this);
    calendar_->setGridVisible(true);
    // Only marks the starting day; chosen_ stays invalid until a date is activated.
    calendar_->setSelectedDate(selected);
    calendar_->setStyleSheet(look_sheet("QCalendarWidget QWidget { background-color: @button; color: @text; }"
        "QCalendarWidget QToolButton { background-color: @button; color: @text; border: none; padding: 4px; }"
        "QCalendarWidget QToolButton:hover { background-color: @border; border-radius: 4px; }"
        "QCalendarWidget QMenu { background-color: @button; color: @text; }"
        "QCalendarWidget QAbstractItemView:enabled { background-color: @window; color: @text; "
        "selection-background-color: @accent_strong; selection-color: white; }"
        "QCalendarWidget QAbstractItemView:disabled { color: @line; }"));
    // Weekends in the look's accent colour instead of the default red.
    for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday}) {
        // Starts from the day's present format, so only the foreground changes.
        QTextCharFormat format = calendar_->weekdayTextFormat(day);
        format.setForeground(QColor(look_sheet("@accent")));
        calendar_->setWeekdayTextFormat(day, format);
    }
    // Month navigation drawn in the text colour instead of the platform's icons.
    if (auto* prev = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
        // The button is found by the object name Qt gives it inside the calendar. Should that name
        // find nothing, the calendar simply keeps its own arrow.
        prev->setIcon(chevron_icon(true));
        prev->setAccessibleName(QStringLiteral("Previous month"));
    }
    if (auto* next = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
        next->setIcon(chevron_icon(false));
        next->setAccessibleName(QStringLiteral("Next month"));
    }
    calendar_->setAccessibleName(QStringLiteral("Calendar"));
    layout->addWidget(calendar_);
    // Qt emits this on a double click or Enter, not on a single click. The date is stored before
    // accept(), so it is already there when the dialog reports its result.
    connect(calendar_, &QCalendarWidget::activated, this, [this](QDate date) {
        chosen_ = date;
        accept();
    });
}

} // namespace mql
