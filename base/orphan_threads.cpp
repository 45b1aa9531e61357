#include "base/orphan_threads.h"

#include <algorithm>

namespace mql {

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
