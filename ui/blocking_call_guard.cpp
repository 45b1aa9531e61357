#include "ui/blocking_call_guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace mql {

namespace {

bool is_user_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

std::vector<QPointer<QObject>> allowed;

bool is_allowed(QObject* receiver)
{
    for (const QPointer<QObject>& a : allowed) {
        if (!a) continue;
        if (auto* w = qobject_cast<QWidget*>(a.data()); w && w->windowHandle() == receiver) return true;
        for (QObject* o = receiver; o; o = o->parent())
            if (o == a) return true;
    }
    return false;
}

class InputDropper : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!is_user_input(event->type())) return false;
        if (!allowed.empty() && is_allowed(receiver)) return false;
        // Accepted, so nothing else (a parent, a shortcut) takes it up either.
        event->accept();
        return true;
    }
};

int depth = 0;
InputDropper* dropper = nullptr;

} // namespace

BlockingCallGuard::BlockingCallGuard()
{
    if (depth++ > 0) return;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        dropper = new InputDropper;
        app->installEventFilter(dropper);
    }
}

BlockingCallGuard::~BlockingCallGuard()
{
    if (depth > 1) {
        --depth;
        return;
    }
    // What the user did while the call blocked is waiting in the queue: deliver it
    // to the filter, which drops it. Still counted as active meanwhile, so a guard
    // made by a handler that runs here just nests; a second pass takes what such
    // handlers queued or what arrived while they blocked.
    if (dropper) {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    --depth;
    delete dropper;  // removes the filter
    dropper = nullptr;
}

bool BlockingCallGuard::active() { return dropper != nullptr; }

void BlockingCallGuard::allow(QObject* target)
{
    std::erase_if(allowed, [](const QPointer<QObject>& a) { return a.isNull(); });
    if (target) allowed.emplace_back(target);
}

} // namespace mql
