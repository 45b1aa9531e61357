#pragma once
// Input for widget tests that must go through the event loop the way a user's
// does: a click posted (not sent), keys pressed on menus as they open.
#include <deque>

class QWidget;

namespace mql::test {

// Posts a left click on the middle of `w`: it is delivered when the event loop
// next runs, as a real click would be.
void post_click(QWidget* w);

// Presses `keys` one by one (a short pause between them) on whatever menu is
// open at the time, starting once the first opens; a menu that never opens
// leaves no timer behind after 5 s.
void press_in_menus(std::deque<int> keys);

} // namespace mql::test
