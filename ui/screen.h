#pragma once
// The size of the primary screen's available area (without panels and docks).
#include <QRect>
#include <QSize>

class QWidget;

#include <optional>

namespace mql {

// Nothing when there is no screen.
std::optional<QSize> available_screen_size();

// Moves `window` back inside the available area of the screen it is on (or the
// primary screen) where a resize pushed it past the right or bottom edge.
void keep_on_screen(QWidget* window);

// The available area of the screen `window` is on (its parent's while it has
// not been shown), or of the primary screen; empty when there is no screen.
QRect available_geometry_for(const QWidget* window);

// `wanted` made no larger than the available area of `window`'s screen, its
// frame included.
QSize bounded_to_screen(const QWidget* window, QSize wanted);

} // namespace mql
