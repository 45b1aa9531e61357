#include "base/thread_owner.h"

#include <algorithm>
#include <mutex>

namespace mql {

// ---- ThreadOwner ---------------------------------------------------------------------

ThreadOwner::ThreadOwner(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

ThreadOwner::~ThreadOwner()
{
    if (!thread_) return;  // never started (the caller keeps its worker), parked or released
    request_stop();
    if (!join(end_wait_ms_)) let_go(nullptr);
}

void ThreadOwner::start_erased(QObject* worker, std::function<void()> run, Ending ending)
{
    if (started_) return;
    started_ = true;
    auto* thread = new QThread(this);
    thread->setObjectName(name_);
    thread_ = thread;
    worker_ = worker;
    worker->moveToThread(thread);
    // The worker goes with its thread, also when the thread outlives this owner:
    // deleted on its own thread as that ends, under the lock request_stop takes,
    // so the on-stop call never meets a worker being deleted.
    connect(
        thread, &QThread::finished, thread,
        [worker, life = life_] {
            std::lock_guard lock(life->mutex);
            life->alive = false;
            delete worker;
        },
        Qt::DirectConnection);
    connect(thread, &QThread::finished, this, &ThreadOwner::finished);
    connect(thread, &QThread::started, worker, [run = std::move(run), ending] {
        run();
        if (ending == Ending::WhenRunReturns) QThread::currentThread()->quit();
    });
    thread->start();
}

void ThreadOwner::request_stop()
{
    if (stop_requested_) return;
    stop_requested_ = true;
    stop_.request_stop();
    std::lock_guard lock(life_->mutex);
    if (on_stop_ && life_->alive) on_stop_();
}

bool ThreadOwner::join(int timeout_ms)
{
    if (!thread_) return true;
    thread_->quit();  // takes effect once run has returned
    return timeout_ms < 0 ? thread_->wait() : thread_->wait(static_cast<unsigned long>(timeout_ms));
}

void ThreadOwner::park(QObject* receiver, QObject* keeper)
{
    if (!thread_) return;
    if (receiver) {
        std::lock_guard lock(life_->mutex);
        if (life_->alive) disconnect(worker_, nullptr, receiver, nullptr);
    }
    let_go(keeper);
}

void ThreadOwner::let_go(QObject* keeper)
{
    QThread* thread = thread_;
    thread_ = nullptr;
    worker_ = nullptr;
    if (!thread) return;
    disconnect(thread, &QThread::finished, this, &ThreadOwner::finished);
    thread->quit();
    if (keeper) OrphanThreads::on(keeper)->park(thread);
    else release_thread(thread);
}

// ---- OrphanThreads -------------------------------------------------------------------

OrphanThreads::OrphanThreads(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("_orphan_threads"));
}

OrphanThreads* OrphanThreads::on(QObject* owner)
{
    if (auto* existing = owner->findChild<OrphanThreads*>(QStringLiteral("_orphan_threads"), Qt::FindDirectChildrenOnly))
        return existing;
    return new OrphanThreads(owner);
}

void OrphanThreads::park(QThread* thread)
{
    thread->setParent(this);
    threads_.emplace_back(thread);
    connect(thread, &QThread::finished, this, [this, thread] {
        std::erase_if(threads_, [thread](const QPointer<QThread>& t) { return t.isNull() || t == thread; });
        thread->deleteLater();
    });
}

OrphanThreads::~OrphanThreads()
{
    // The owner is going away: give each thread a moment to end; one that does
    // not (a request without deadline) is let go rather than destroyed while
    // running, and deletes itself once it ends.
    for (const QPointer<QThread>& t : threads_) {
        if (!t || !t->isRunning()) continue;
        if (!t->wait(5000)) release_thread(t);
    }
}

void release_thread(QThread* thread)
{
    // The connection comes first, so a thread that finishes meanwhile is still
    // caught; deleteLater twice is harmless.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater, Qt::UniqueConnection);
    thread->setParent(nullptr);
    if (thread->isFinished()) thread->deleteLater();
}

} // namespace mql
