/*
 * Swaps two pixmaps as the pointer comes and goes, and on a left click emits clicked() before
 * handing the address to the system.
 */
#include "ui/clickable_logo_label.h"

#include <QDesktopServices>
#include <QMouseEvent>

namespace mql {

ClickableLogoLabel::ClickableLogoLabel(const QPixmap& normal, const QPixmap& hover, const QUrl& url,
                                       QWidget* parent)
    : QLabel(parent), normal_(normal), hover_(hover), url_(url)
{
    setPixmap(normal_);
    setCursor(Qt::PointingHandCursor);
    setToolTip(url_.toString());
}

void ClickableLogoLabel::enterEvent(QEnterEvent* event)
{
    setPixmap(hover_);
    QLabel::enterEvent(event);
}

void ClickableLogoLabel::leaveEvent(QEvent* event)
{
    setPixmap(normal_);
    QLabel::leaveEvent(event);
}

void ClickableLogoLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The widget that got the press also gets the release, wherever the pointer is by then.
    // Dragging off the logo before letting go therefore cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        QDesktopServices::openUrl(url_);
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace mql
