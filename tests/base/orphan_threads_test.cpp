// Letting a worker thread go: it is never destroyed while it runs, and it and
// its worker are deleted once it ends.
#include "base/orphan_threads.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

namespace mql {
namespace {

bool wait_until(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
    return true;
}

TEST(ReleaseThread, ARunningThreadAndItsWorkerGoWhenItEnds)
{
    for (const int busy_ms : {300, 0}) {
        QObject owner;
        auto* thread = new QThread(&owner);
        auto* worker = new QObject;
        worker->moveToThread(thread);
        QObject::connect(thread, &QThread::started, worker, [busy_ms] { QThread::msleep(busy_ms); },
                         Qt::DirectConnection);
        QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
        QPointer<QThread> t = thread;
        QPointer<QObject> w = worker;
        thread->start();
        thread->quit();
        if (busy_ms == 0) {
            ASSERT_TRUE(thread->wait(5000));  // already over when let go
        }
        release_thread(thread);
        EXPECT_EQ(thread->parent(), nullptr);
        EXPECT_TRUE(owner.children().isEmpty());
        ASSERT_TRUE(wait_until([&] { return t.isNull() && w.isNull(); })) << busy_ms;
    }
}

} // namespace
} // namespace mql
