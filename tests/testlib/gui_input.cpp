/*
 * Feeds widgets input through Qt's event handling: a click is posted as a press and release pair,
 * and menu keys come from a timer that keeps firing inside a menu's own event loop.
 */
#include "testlib/gui_input.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace mql::test {

void post_click(QWidget* w)
{
    const QPointF at(w->rect().center());
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                                                   Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, w->mapToGlobal(at),
                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void press_in_menus(std::deque<int> keys)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    // The lambda owns its copy of the keys and presses at most one per tick, so a submenu has time
    // to open.
    QObject::connect(timer, &QTimer::timeout, [timer, keys]() mutable {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) return;
        if (keys.empty()) {
            timer->deleteLater();
            return;
        }
        QTest::keyClick(popup, static_cast<Qt::Key>(keys.front()));
        keys.pop_front();
    });
    timer->start();
    // With the timer as context, deleting it earlier cancels this shot too. Otherwise an open
    // popup is closed, so its loop cannot block the test.
    QTimer::singleShot(5000, timer, [timer] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        timer->deleteLater();
    });
}

void press_context_menu_keys(QWidget* w)
{
#ifdef Q_OS_WIN
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint(), Qt::ShiftModifier);
    QApplication::sendEvent(w, &request);
#else
    QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier);
#endif
}

} // namespace mql::test
