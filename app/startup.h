#pragma once
// The start-up sequence of the program, from process start to the event loop.
#include "app/main_window.h"
#include "ui/look.h"

#include <QString>

class QApplication;

namespace mql {

// Terms gate: true lets start-up continue; false ends the process with exit
// status 0 before any window is shown.
bool run_terms_gate();

// Runs the whole start-up sequence and the event loop; returns the exit code.
int run_application(int argc, char** argv, MainWindowOptions opts = {});

} // namespace mql
