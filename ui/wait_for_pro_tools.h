#pragma once
// Runs a Pro Tools sequence off the interface thread and waits for it there:
// the window keeps painting and its timers keep running, but no user input acts
// meanwhile or afterwards (it is dropped, not queued), so nothing can act on the
// session while Pro Tools works. After WAIT_BOX_DELAY_MS the prompter shows a
// small modal box, "Waiting for Pro Tools — {what}…", whose "Stop Waiting"
// button asks the sequence to stop: its stop token turns, and the sequence ends
// at its next safe point (its PTSL calls are cut off where it lets them be).
//
// Returns when the sequence has returned. Interface thread only.
#include "base/stop_token.h"

#include <QString>

#include <functional>

namespace mql {

class Prompter;

inline constexpr int WAIT_BOX_DELAY_MS = 2000;
inline constexpr const char* WAIT_BOX_TITLE = "Waiting for Pro Tools";
inline constexpr const char* WAIT_BOX_BUTTON = "Stop Waiting";

// "Waiting for Pro Tools — {what}…"
QString wait_box_text(const QString& what);

void wait_for_pro_tools(Prompter& prompter, const QString& what, const std::function<void(StopToken)>& sequence,
                        int delay_ms = WAIT_BOX_DELAY_MS);

} // namespace mql
