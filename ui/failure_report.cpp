/*
 * Writes an outcome to the console and the log, and for a failure goes on to tell the user.
 */
#include "ui/failure_report.h"

#include "base/diagnostics_log.h"
#include "ui/prompter.h"

#include <iostream>

namespace mql {

void log_outcome(const QString& msg, const QString& level)
{
    std::cout << msg.toStdString() << std::endl;
    log(msg, level);
}

void report_failure(Prompter& prompter, const QString& log_msg, const QString& level, const QString& title,
                    const QString& text)
{
    // Logged before the box is requested, so the record does not depend on the user's answer.
    log_outcome(log_msg, level);
    prompter.critical(title, text);
}

} // namespace mql
