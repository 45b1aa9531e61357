#pragma once
// A logo that links somewhere: pointing-hand cursor, a brighter image while the
// pointer is over it, and a left click opens its address in the system browser.
#include <QLabel>
#include <QPixmap>
#include <QUrl>

namespace mql {

class ClickableLogoLabel : public QLabel {
    Q_OBJECT
public:
    ClickableLogoLabel(const QPixmap& normal, const QPixmap& hover, const QUrl& url,
                       QWidget* parent = nullptr);
    const QUrl& url() const { return url_; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap normal_;
    QPixmap hover_;
    QUrl url_;
};

} // namespace mql
