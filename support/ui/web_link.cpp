/*
 * Parses an address strictly and hands it to the desktop only when _is_web_address() accepts it.
 */
#include "support/ui/web_link.h"

#include "base/diagnostics_log.h"
#include "support/update_checker.h"

#include <QDesktopServices>
#include <QUrl>

namespace mql {

bool open_web_address(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!_is_web_address(url)) {
        log(QStringLiteral("Refused to open a non-web address: %1")
                .arg(url.scheme().isEmpty() ? QStringLiteral("(no scheme)") : url.scheme() + QLatin1Char(':')),
            QStringLiteral("warning"));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace mql
