/*
 * Sizes the open list from the items present at that moment and decides for each wheel event
 * whether it may change the item.
 */
#include "ui/auto_width_combo_box.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QWheelEvent>

namespace mql {

AutoWidthComboBox::AutoWidthComboBox(QWidget* parent) : QComboBox(parent) {}

int AutoWidthComboBox::popup_width() const
{
    const QFontMetrics fm(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, fm.horizontalAdvance(itemText(i)));
    // With a widest text of 90 pixels the list gets 122; with no items it gets 32.
    return widest + 32;
}

void AutoWidthComboBox::showPopup()
{
    // Set again at every opening and before the base class shows the list, so changed items or a
    // changed font count.
    if (QAbstractItemView* v = view()) v->setMinimumWidth(popup_width());
    QComboBox::showPopup();
}

void AutoWidthComboBox::set_wheel_needs_focus(bool needs)
{
    wheel_needs_focus_ = needs;
    // Without this the wheel itself would give the box focus.
    setFocusPolicy(needs ? Qt::StrongFocus : Qt::WheelFocus);
}

void AutoWidthComboBox::wheelEvent(QWheelEvent* event)
{
    if (wheel_needs_focus_ && !hasFocus()) {
        // An ignored wheel event goes on to the parent widget, which lets a surrounding scroll
        // area scroll.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace mql
