#pragma once
// Threads that outlive the object that started them. A dialog dismissed while
// its worker still runs must not destroy the running QThread: it either parks
// the thread under a longer-lived owner or lets it go on its own.
#include <QObject>
#include <QPointer>
#include <QThread>

#include <vector>

namespace mql {

// Worker threads still running after their dialog went away, kept under `owner`
// until they end (created on first use, named "_orphan_threads").
class OrphanThreads : public QObject {
    Q_OBJECT
public:
    static OrphanThreads* on(QObject* owner);
    void park(QThread* thread);
    int count() const { return static_cast<int>(threads_.size()); }
    ~OrphanThreads() override;

private:
    explicit OrphanThreads(QObject* owner);
    std::vector<QPointer<QThread>> threads_;
};

// Lets `thread` go without an owner: it loses its parent, so nothing destroys it
// while it runs, and it deletes itself once it has finished (at once when it
// already has). Whatever lives on the thread must be deleted by the thread's
// finished signal, connected before the thread started (the usual
// `finished -> worker->deleteLater`). Interface thread only.
void release_thread(QThread* thread);

} // namespace mql
