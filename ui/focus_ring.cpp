#include "ui/focus_ring.h"

#include "ui/look.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QPainter>
#include <QList>
#include <QPointer>
#include <QRegion>
#include <QWidget>

namespace mql {

namespace {

// How far the ring reaches outside the control, and its line width.
constexpr int RING_GAP = 2;
constexpr int RING_WIDTH = 2;

class RingWidget : public QWidget {
public:
    explicit RingWidget(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("focus_ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(look_colour(QStringLiteral("focus")), RING_WIDTH);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const qreal inset = RING_WIDTH / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 5, 5);
    }
};

class FocusRing : public QObject {
public:
    explicit FocusRing(QApplication& app) : QObject(&app)
    {
        connect(&app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    }

    QWidget* shown() const { return ring_ && ring_->isVisible() ? ring_.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == target_ || watched_.contains(watched)) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ParentChange:
            case QEvent::EnabledChange:
                place();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool wants_ring(const QWidget* w)
    {
        if (!w || !w->parentWidget() || !(w->focusPolicy() & Qt::TabFocus)) return false;
        // A control whose own style sheet draws its focus (focus_ring_rule) needs no second ring.
        if (w->styleSheet().contains(QLatin1String(":focus"))) return false;
        // Open lists and menus show their own current item.
        const Qt::WindowType type = w->window()->windowType();
        return type != Qt::Popup && type != Qt::ToolTip;
    }

    void follow(QWidget* now)
    {
        // The control and everything around it up to its window: scrolling an area
        // moves the control without telling it.
        for (const QPointer<QObject>& w : watched_)
            if (w) w->removeEventFilter(this);
        watched_.clear();
        target_ = wants_ring(now) ? now : nullptr;
        for (QWidget* w = target_; w && !w->isWindow(); w = w->parentWidget()) {
            w->installEventFilter(this);
            watched_.append(w);
        }
        place();
    }

    void place()
    {
        const QRegion seen = target_ && target_->isVisible() ? target_->visibleRegion() : QRegion();
        if (seen.isEmpty() || target_->isWindow()) {
            if (ring_) ring_->hide();
            return;
        }
        // Drawn on the window, over the part of the control in view (a control scrolled
        // partly out of its area is ringed where it shows).
        QWidget* window = target_->window();
        if (!ring_) ring_ = new RingWidget(window);
        if (ring_->parentWidget() != window) ring_->setParent(window);
        const QRect box = seen.boundingRect().translated(target_->mapTo(window, QPoint(0, 0)));
        ring_->setGeometry(box.adjusted(-RING_GAP, -RING_GAP, RING_GAP, RING_GAP));
        ring_->raise();
        ring_->show();
        ring_->update();
    }

    QPointer<QWidget> target_;
    QList<QPointer<QObject>> watched_;
    QPointer<RingWidget> ring_;
};

QPointer<FocusRing>& instance()
{
    static QPointer<FocusRing> ring;
    return ring;
}

} // namespace

void install_focus_ring(QApplication& app)
{
    if (!instance()) instance() = new FocusRing(app);
}

QWidget* focus_ring_widget() { return instance() ? instance()->shown() : nullptr; }

} // namespace mql
