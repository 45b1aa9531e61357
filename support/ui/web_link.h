#pragma once
// Opening addresses in the user's web browser. Only web pages are opened: an
// address with any other scheme (a local file, a script, another program's
// scheme) is refused and logged as a warning.
#include <QString>

namespace mql {

// Opens `address` with the desktop's default browser when it is an http or https
// address with a host; returns whether it was handed to the desktop.
bool open_web_address(const QString& address);

} // namespace mql
