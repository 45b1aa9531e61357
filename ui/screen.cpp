/*
 * Asks Qt for the primary screen's available geometry and keeps only its size.
 */
#include "ui/screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace mql {

std::optional<QSize> available_screen_size()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry().size();
    return std::nullopt;
}

} // namespace mql
