#pragma once
// The application's look: Fusion style, a dark palette and one style sheet.
class QApplication;

namespace mql {

// The application style sheet, rule by rule: the base rules, then the drop-down
// arrow, the check-box indicator and the menus (images from :/look/).
extern const char* const APP_STYLE_SHEET;

// Fusion style, the dark palette and the application style sheet.
void apply_look(QApplication& app);

} // namespace mql
