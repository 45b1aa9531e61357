#pragma once
// While a call blocks the interface thread (a Pro Tools export, rename or undo),
// the user's clicks and key presses queue up and would be delivered when the call
// returns, acting on a state the user never saw: a click on the greyed Apply
// button would rename clips from a preview nobody looked at. For its lifetime a
// BlockingCallGuard drops every user input event application-wide; before it lets
// go it runs the pending events, so whatever queued up meanwhile is dropped too.
//
//   {
//       BlockingCallGuard guard;
//       export_track_edl(client, path);  // blocks
//   }
//
// Guards nest; only the outermost one lets go. Interface thread only.
class QObject;

namespace mql {

class BlockingCallGuard {
public:
    BlockingCallGuard();
    ~BlockingCallGuard();
    BlockingCallGuard(const BlockingCallGuard&) = delete;
    BlockingCallGuard& operator=(const BlockingCallGuard&) = delete;

    // Whether user input is being dropped now.
    static bool active();
    // Lets input through to `target` (a window and everything in it) while it
    // lives, e.g. the button of a box that says what is being waited for.
    static void allow(QObject* target);
};

} // namespace mql
