/*
 * Finds the screen area that panels leave free and fits windows into it, by moving them or by
 * limiting a size. Without a screen, the functions give an empty result or change nothing.
 */
#include "ui/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace mql {

std::optional<QSize> available_screen_size()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry().size();
    return std::nullopt;
}

void keep_on_screen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    QPoint to = frame.topLeft();
    // right() is left + width - 1, hence the + 1. In an area from 0 to 1919, a frame 800 wide at
    // 1500 moves to 1120; one 2000 wide would go to -80, so max holds it at 0.
    if (frame.right() > area.right()) to.setX(std::max(area.left(), area.right() + 1 - frame.width()));
    if (frame.bottom() > area.bottom()) to.setY(std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (to != frame.topLeft()) window->move(to);
}

QRect available_geometry_for(const QWidget* window)
{
    const QScreen* screen = nullptr;
    if (window) {
        const QWidget* parent = window->parentWidget();
        screen = (!window->isVisible() && parent) ? parent->screen() : window->screen();
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize bounded_to_screen(const QWidget* window, QSize wanted)
{
    const QRect room = available_geometry_for(window);
    // Subtracting the frame from an empty area would give a negative bound.
    if (room.isEmpty()) return wanted;
    // Room for the window frame: what it measures once shown, else a title bar's worth.
    QSize frame(16, 40);
    if (window && window->isVisible()) {
        const QSize measured = window->frameGeometry().size() - window->geometry().size();
        if (measured.width() > 0 || measured.height() > 0) frame = measured;
    }
    // Each side is cut on its own: in 1920 by 1040 with the 16 by 40 allowance, 2200 by 900
    // becomes 1904 by 900.
    return wanted.boundedTo(room.size() - frame);
}

} // namespace mql
