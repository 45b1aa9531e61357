#include "ui/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace mql {

std::optional<QSize> available_screen_size()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry().size();
    return std::nullopt;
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
    if (room.isEmpty()) return wanted;
    // Room for the window frame: what it measures once shown, else a title bar's worth.
    QSize frame(16, 40);
    if (window && window->isVisible()) {
        const QSize measured = window->frameGeometry().size() - window->geometry().size();
        if (measured.width() > 0 || measured.height() > 0) frame = measured;
    }
    return wanted.boundedTo(room.size() - frame);
}

} // namespace mql
