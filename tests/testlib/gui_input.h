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

// Shift+F10 on `w` as the system delivers it: a key press on Linux and macOS; on
// Windows the system turns it into a request for the context menu before any key
// reaches the program (WM_CONTEXTMENU), which Qt hands on as a keyboard
// QContextMenuEvent, so that event is sent.
void press_context_menu_keys(QWidget* w);

} // namespace mql::test
