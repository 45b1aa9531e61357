#include "ui/date_picker_dialog.h"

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
    for (const auto& [mode, colour] : {std::pair{QIcon::Normal, "#d4d4d4"}, std::pair{QIcon::Disabled, "#555555"}}) {
        for (const int scale : {1, 2}) {
            QPixmap pm(16 * scale, 16 * scale);
            pm.setDevicePixelRatio(scale);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            QPen pen{QColor(QString::fromLatin1(colour)), 2.0};
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            QPainterPath path;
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
    calendar_->setSelectedDate(selected);
    calendar_->setStyleSheet(QStringLiteral(
        "QCalendarWidget QWidget { background-color: #2d2d2d; color: #d4d4d4; }"
        "QCalendarWidget QToolButton { background-color: #2d2d2d; color: #d4d4d4; border: none; padding: 4px; }"
        "QCalendarWidget QToolButton:hover { background-color: #3a3a3a; border-radius: 4px; }"
        "QCalendarWidget QMenu { background-color: #2d2d2d; color: #d4d4d4; }"
        "QCalendarWidget QAbstractItemView:enabled { background-color: #1e1e1e; color: #d4d4d4; "
        "selection-background-color: #0066cc; selection-color: white; }"
        "QCalendarWidget QAbstractItemView:disabled { color: #555; }"));
    // Weekends in the look's accent colour instead of the default red.
    for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday}) {
        QTextCharFormat format = calendar_->weekdayTextFormat(day);
        format.setForeground(QColor(QStringLiteral("#569cd6")));
        calendar_->setWeekdayTextFormat(day, format);
    }
    // Month navigation drawn in the text colour instead of the platform's icons.
    if (auto* prev = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
        prev->setIcon(chevron_icon(true));
        prev->setAccessibleName(QStringLiteral("Previous month"));
    }
    if (auto* next = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
        next->setIcon(chevron_icon(false));
        next->setAccessibleName(QStringLiteral("Next month"));
    }
    calendar_->setAccessibleName(QStringLiteral("Calendar"));
    layout->addWidget(calendar_);
    connect(calendar_, &QCalendarWidget::activated, this, [this](QDate date) {
        chosen_ = date;
        accept();
    });
}

} // namespace mql
