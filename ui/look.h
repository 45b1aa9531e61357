#pragma once
// The application's look: Fusion style, a dark palette and one style sheet.
class QApplication;

namespace mql {

// The application style sheet, rule by rule: the base rules, then the drop-down
// arrow, the check-box indicator and the menus (images from :/look/).
extern const char* const APP_STYLE_SHEET;

// Named colours of the look.
// The ring around the control that has the keyboard focus.
inline constexpr const char* LOOK_FOCUS_RING = "#569cd6";

// Fusion style, the dark palette, the application style sheet and the focus ring.
void apply_look(QApplication& app);

} // namespace mql
