#pragma once
// The application's look: Fusion style, a dark palette and one style sheet.
#include <QString>

class QApplication;

namespace mql {

// The application style sheet, rule by rule: the base rules, then the drop-down
// arrow, the check-box indicator and the menus (images from :/look/).
extern const char* const APP_STYLE_SHEET;

// Fusion style, the dark palette and the application style sheet.
void apply_look(QApplication& app);

// The keyboard focus, drawn the same on every control of the dark look.
inline constexpr const char* FOCUS_RING_COLOUR = "#5aa0ff";
// A style-sheet rule that rings `selector` while it has the focus: a 2 px
// border, with `padding` (the control's own less 2 px) so it keeps its size.
QString focus_ring_rule(const QString& selector, const QString& padding = {});

} // namespace mql
