#pragma once
// Local diagnostics log "diagnostics.log" in the application data folder.
// Never raises, never reports, never sends anything.
#include <QString>

namespace mql {

// level: "info" (default), "warning" or "error".
void log(const QString& msg, const QString& level = QStringLiteral("info"));
void log_startup(const QString& version);
void install_crash_handler();
QString log_file_path();
QString read_log_text();

} // namespace mql
