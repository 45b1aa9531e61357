#pragma once
// Catches what the desktop is asked to open: while it lives, the addresses of the
// given schemes are recorded instead of reaching a browser.
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace mql::test {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QStringList& schemes);
    ~UrlCatcher() override;

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url);

private:
    QStringList schemes_;
};

} // namespace mql::test
