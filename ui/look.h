#pragma once
// The application's look: Fusion style, a dark palette and one style sheet.
#include <QBrush>
#include <QColor>
#include <QString>

class QApplication;

namespace mql {

// The application style sheet, rule by rule: the base rules, then the drop-down
// arrow, the check-box indicator and the menus (images from :/look/).
extern const char* const APP_STYLE_SHEET;

// Fusion style, the dark palette, the application style sheet and the focus ring.
void apply_look(QApplication& app);

// The named colours of the dark look (a role such as "text", "border", "go",
// "fail"). Widgets never write a colour: their style sheets name roles as
// "@role", and look_sheet() puts the colours in.
QColor look_colour(const QString& role);
// `sheet` with every "@role" replaced by its colour ("#rrggbb"); an unknown role
// is left as it is (and said once on the diagnostics output).
QString look_sheet(const QString& sheet);
inline QString look_sheet(const char* sheet) { return look_sheet(QString::fromUtf8(sheet)); }

// What a model says of a row or a cell; the look turns it into colours.
enum class Tone { Pass, Fail, Existing, Missing };
// The model data role under which a row or cell tells its tone ("pass", "fail", "existing", "missing").
inline constexpr int TONE_ROLE = Qt::UserRole + 0x4d51;
QString tone_name(Tone tone);
QBrush tone_foreground(Tone tone);
QBrush tone_background(Tone tone);  // none for Existing and Missing
QString tone_colour_name(Tone tone);  // "#rrggbb" of the foreground, for rich text

// The keyboard focus, drawn the same on every control of the dark look (the ring
// of ui/focus_ring, or focus_ring_rule in a control's own style sheet).
inline constexpr const char* FOCUS_RING_COLOUR = "#5aa0ff";
// A style-sheet rule that rings `selector` while it has the focus: a 2 px
// border, with `padding` (the control's own less 2 px) so it keeps its size.
QString focus_ring_rule(const QString& selector, const QString& padding = {});

} // namespace mql
