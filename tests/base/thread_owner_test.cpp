// The one thread owner: a worker ends with its run or at a join, a stop reaches
// it, a thread still busy is never destroyed (let go or parked instead), and the
// worker always goes with its thread.
#include "base/thread_owner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>

namespace mql {
namespace {

// Runs real QThreads through ThreadOwner and release_thread and checks when thread and worker end,
// who owns them meanwhile and what is still delivered. Sleeper supplies work of a known length
// that a token or a flag can cut short. QPointers turn null on deletion, and wait_until pumps the
// test thread's events until they do, since no event loop runs here. Elapsed times tell a stop, a
// bounded wait and an unlimited wait apart, so the busy times and limits in each test depend on
// each other.
bool wait_until(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Sent explicitly because, with no event loop running, processEvents leaves deleteLater
        // requests pending, and the QPointers would stay set until the timeout.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
    return true;
}

// Busy for `busy_ms`, or until its stop token turns when `token` is given.
class Sleeper : public QObject {
    Q_OBJECT
public:
    explicit Sleeper(int busy_ms, StopToken token = {}) : busy_ms_(busy_ms), token_(std::move(token)) {}
    void run()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < busy_ms_ && !token_.stop_requested() && !cancelled) QThread::msleep(2);
        // Emitted after a stop as well as after the full time, so a listener hears of either
        // ending.
        emit done(QThread::currentThread() != qApp->thread());
    }
    // Atomic because the test thread sets it while run() polls it on the worker's thread.
    std::atomic<bool> cancelled{false};

signals:
    void done(bool off_the_interface_thread);

private:
    int busy_ms_;
    StopToken token_;
};

TEST(ThreadOwner, TheWorkRunsOffTheInterfaceThreadAndGoesWithItsThread)
{
    ThreadOwner owner(QStringLiteral("t"));
    auto* worker = new Sleeper(0);
    QPointer<QObject> w = worker;
    std::vector<bool> off;
    int finished = 0;
    // With owner as context the lambda runs in the owner's thread, so the vector needs no lock.
    QObject::connect(worker, &Sleeper::done, &owner, [&](bool o) { off.push_back(o); });
    QObject::connect(&owner, &ThreadOwner::finished, [&] { ++finished; });
    owner.start(worker, &Sleeper::run);
    ASSERT_TRUE(wait_until([&] { return finished == 1 && w.isNull(); }));
    EXPECT_EQ(off, std::vector<bool>{true});
    EXPECT_FALSE(owner.running());
    EXPECT_EQ(owner.thread()->objectName(), QStringLiteral("t"));
}

TEST(ThreadOwner, AnEventLoopWorkerRunsUntilItIsJoined)
{
    ThreadOwner owner(QStringLiteral("loop"));
    auto* worker = new Sleeper(0);
    // The work itself is over at once (0 ms), so a thread still running 50 ms later is kept alive
    // by OnJoin alone.
    owner.start(worker, &Sleeper::run, ThreadOwner::Ending::OnJoin);
    QThread::msleep(50);
    EXPECT_TRUE(owner.running());
    EXPECT_TRUE(owner.join(2000));
    EXPECT_FALSE(owner.running());
}

TEST(ThreadOwner, AStopReachesTheWorkThroughTheTokenAndTheOnStopCall)
{
    for (const bool by_token : {true, false}) {
        ThreadOwner owner(QStringLiteral("stop"));
        auto* worker = new Sleeper(20000, by_token ? owner.stop_token() : StopToken{});
        // The default token given in this round is not tied to the owner, which leaves the
        // callback as the one way to cut the sleep short.
        if (!by_token) owner.set_on_stop([worker] { worker->cancelled = true; });
        owner.start(worker, &Sleeper::run);
        QThread::msleep(30);
        QElapsedTimer t;
        t.start();
        owner.request_stop();
        EXPECT_TRUE(owner.join(5000)) << by_token;
        // The work would last 20 s, so an end within 2 s shows that the stop got through and the
        // join did not just wait it out.
        EXPECT_LT(t.elapsed(), 2000) << by_token;
        owner.request_stop();  // again, after the worker is gone: nothing is called
    }
}

TEST(ThreadOwner, ABusyThreadIsNeverDestroyedWhileItRuns)
{
    {  // the end wait runs out: the thread is let go and deletes itself with its worker once it ends
        QPointer<QThread> thread;
        QPointer<QObject> w;
        QElapsedTimer t;
        t.start();
        {
            ThreadOwner owner(QStringLiteral("busy"));
            // The 50 ms wait must be shorter than the 400 ms of work, and the 300 ms bound below
            // lies between them: a destructor that waited for the work would exceed it.
            owner.set_end_wait(50);
            auto* worker = new Sleeper(400);
            w = worker;
            owner.start(worker, &Sleeper::run);
            thread = owner.thread();
        }
        EXPECT_LT(t.elapsed(), 300);
        ASSERT_TRUE(thread);
        EXPECT_EQ(thread->parent(), nullptr);
        EXPECT_TRUE(wait_until([&] { return thread.isNull() && w.isNull(); }));
    }
    {  // no limit: the owner's end waits for the work
        QElapsedTimer t;
        t.start();
        {
            ThreadOwner owner(QStringLiteral("files"));
            owner.set_end_wait(-1);
            owner.start(new Sleeper(300), &Sleeper::run);
        }
        // Slightly under the 300 ms of work, to leave room for timer granularity.
        EXPECT_GE(t.elapsed(), 280);
    }
}

TEST(ThreadOwner, AParkedThreadWaitsUnderItsKeeperAndSaysNothingMore)
{
    QObject keeper;
    QObject receiver;
    int heard = 0;
    QPointer<QThread> thread;
    {
        ThreadOwner owner(QStringLiteral("scan"));
        auto* worker = new Sleeper(300);
        QObject::connect(worker, &Sleeper::done, &receiver, [&] { ++heard; });
        owner.start(worker, &Sleeper::run);
        thread = owner.thread();
        // The receiver outlives the owner and the work still finishes, so a count of zero at the
        // end means that parking cut the connection.
        owner.park(&receiver, &keeper);
        EXPECT_EQ(owner.thread(), nullptr);
    }
    ASSERT_TRUE(thread);
    auto* parked = keeper.findChild<OrphanThreads*>(QStringLiteral("_orphan_threads"));
    ASSERT_TRUE(parked);
    EXPECT_EQ(thread->parent(), parked);
    EXPECT_TRUE(wait_until([&] { return thread.isNull(); }));
    // The thread must also leave its keeper's count when it ends, not just be deleted.
    EXPECT_EQ(parked->count(), 0);
    EXPECT_EQ(heard, 0);
}

TEST(ReleaseThread, ARunningThreadAndItsWorkerGoWhenItEnds)
{
    for (const int busy_ms : {300, 0}) {
        QObject owner;
        auto* thread = new QThread(&owner);
        auto* worker = new QObject;
        worker->moveToThread(thread);
        // Runs in the new thread as it emits started, before its event loop begins. With 300 ms
        // the thread is therefore still busy when released; with 0 it has already ended.
        QObject::connect(thread, &QThread::started, worker, [busy_ms] { QThread::msleep(busy_ms); },
                         Qt::DirectConnection);
        // Deferred deletions are still carried out as a thread finishes, so the worker goes
        // although the event loop has stopped.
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
        // Once out of the children, the thread cannot be deleted by the owner's destructor while
        // it runs.
        EXPECT_TRUE(owner.children().isEmpty());
        ASSERT_TRUE(wait_until([&] { return t.isNull() && w.isNull(); })) << busy_ms;
    }
}

} // namespace
} // namespace mql

#include "thread_owner_test.moc"
