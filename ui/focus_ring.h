#pragma once
// A clear ring around the control that has the keyboard focus, drawn over it in
// the look's focus colour. It does not rest on style sheets: controls with style
// sheets of their own (highlighted inputs, coloured buttons, chips) show it too.
class QApplication;
class QWidget;

namespace mql {

// Once per application (apply_look does it): the ring follows the focus from then on.
void install_focus_ring(QApplication& app);

// The ring's widget while it shows around a control (for tests), or null.
QWidget* focus_ring_widget();

} // namespace mql
