#pragma once
// The size of the primary screen's available area (without panels and docks).
#include <QSize>

#include <optional>

namespace mql {

// Nothing when there is no screen.
std::optional<QSize> available_screen_size();

} // namespace mql
