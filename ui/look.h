#pragma once
// The application's look: Fusion style, a dark palette and one style sheet.
#include <QString>

class QApplication;

namespace mql {

// The application style sheet, rule by rule: the base rules, then the drop-down
// arrow, the check-box indicator and the menus (images from :/look/).
extern const char* const APP_STYLE_SHEET;

// Named colours of the look.
// What became of a preview row, and a row whose name collides.
inline constexpr const char* LOOK_OUTCOME_DONE = "#66bb6a";
inline constexpr const char* LOOK_OUTCOME_REFUSED = "#e8a030";
inline constexpr const char* LOOK_OUTCOME_MUTED = "#808080";
inline constexpr const char* LOOK_OUTCOME_FAILED = "#ff7070";

// Fusion style, the dark palette, the application style sheet and the focus ring.
void apply_look(QApplication& app);

// The keyboard focus, drawn the same on every control of the dark look (the ring
// of ui/focus_ring, or focus_ring_rule in a control's own style sheet).
inline constexpr const char* FOCUS_RING_COLOUR = "#5aa0ff";
// A style-sheet rule that rings `selector` while it has the focus: a 2 px
// border, with `padding` (the control's own less 2 px) so it keeps its size.
QString focus_ring_rule(const QString& selector, const QString& padding = {});

} // namespace mql
