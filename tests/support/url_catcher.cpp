/*
 * Routes desktop open requests for the given schemes to this object's slot by its name, "open",
 * until the destructor unregisters them.
 */
#include "support/url_catcher.h"

#include <QDesktopServices>

namespace mql::test {

UrlCatcher::UrlCatcher(const QStringList& schemes) : schemes_(schemes)
{
    for (const QString& s : schemes_) QDesktopServices::setUrlHandler(s, this, "open");
}

UrlCatcher::~UrlCatcher()
{
    for (const QString& s : schemes_) QDesktopServices::unsetUrlHandler(s);
}

void UrlCatcher::open(const QUrl& url) { opened << url; }

} // namespace mql::test
