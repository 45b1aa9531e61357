#pragma once
// How the interface reports outcomes: every user-visible outcome is one line on
// standard output and in the diagnostics log; a failure is also shown in a
// critical message box.
#include <QString>

namespace mql {

class Prompter;

// level: "info", "warning" or "error".
void log_outcome(const QString& msg, const QString& level = QStringLiteral("info"));
// Logs `log_msg` at `level`, then shows a critical box `title` with `text`.
void report_failure(Prompter& prompter, const QString& log_msg, const QString& level, const QString& title,
                    const QString& text);

} // namespace mql
