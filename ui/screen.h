#pragma once
// The size of the primary screen's available area (without panels and docks).
#include <QSize>

class QWidget;

#include <optional>

namespace mql {

// Nothing when there is no screen.
std::optional<QSize> available_screen_size();

// Moves `window` back inside the available area of the screen it is on (or the
// primary screen) where a resize pushed it past the right or bottom edge.
void keep_on_screen(QWidget* window);

} // namespace mql
