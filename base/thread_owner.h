#pragma once
// The one place that makes worker threads. A ThreadOwner runs one worker object
// on a thread of its own and ends it in one of three ways:
//   - join: ask the thread to end and wait for it, at most a given time;
//   - park: let it run on under a longer-lived owner (OrphanThreads) that keeps
//     it until it ends, nothing of it reaching the one who started it any more;
//   - release: let it go without an owner; it deletes itself once it ends.
// A running thread is never destroyed: the owner's destructor asks for a stop,
// joins for its end wait and releases what is still running after that.
//
// The worker is deleted on its own thread's end, wherever the thread then is.
// Interface thread only (the stop token may be read anywhere).
#include "base/stop_token.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace mql {

class ThreadOwner : public QObject {
    Q_OBJECT
public:
    // How the thread ends once its work is done.
    enum class Ending {
        WhenRunReturns,  // the work is the run call: the thread ends when it returns
        OnJoin,          // the work goes on in the thread's event loop until join (or park)
    };

    explicit ThreadOwner(QString name, QObject* parent = nullptr);
    ~ThreadOwner() override;

    // Moves `worker` (parentless) onto a new thread and calls `run` on it there. Once per owner.
    template <class W, class Run>
    void start(W* worker, Run run, Ending ending = Ending::WhenRunReturns)
    {
        start_erased(worker, [worker, run = std::move(run)] { std::invoke(run, worker); }, ending);
    }

    // How long the destructor waits for the thread after asking it to stop;
    // negative: as long as it takes (a file being moved is never cut short).
    void set_end_wait(int ms) { end_wait_ms_ = ms; }
    // Called (on the interface thread) by request_stop while the worker still exists,
    // e.g. the worker's own cancel(); the worker is not deleted meanwhile.
    void set_on_stop(std::function<void()> on_stop) { on_stop_ = std::move(on_stop); }

    // Asks the work to stop: the stop token turns, then the on-stop call runs. Idempotent.
    void request_stop();
    StopToken stop_token() const { return stop_.get_token(); }

    // Ends the thread's event loop (once run has returned) and waits at most
    // `timeout_ms` (negative: without limit). True when the thread has ended.
    bool join(int timeout_ms);
    // Cuts every connection from the worker to `receiver` and parks the thread under
    // `keeper` (released when null) until it ends. The owner is then empty.
    void park(QObject* receiver, QObject* keeper);

    bool started() const { return started_; }
    bool running() const { return thread_ && thread_->isRunning(); }
    QThread* thread() const { return thread_; }

signals:
    // The thread has ended (delivered on the owner's thread); not after park.
    void finished();

private:
    void start_erased(QObject* worker, std::function<void()> run, Ending ending);
    void let_go(QObject* keeper);

    QString name_;
    QPointer<QThread> thread_;
    QObject* worker_ = nullptr;  // valid while the life record says so
    StopSource stop_;
    struct Life {
        std::mutex mutex;
        bool alive = true;  // the worker exists
    };
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
    std::function<void()> on_stop_;
    int end_wait_ms_ = 3000;
    bool started_ = false;
    bool stop_requested_ = false;
};

// Worker threads still running after their starter went away, kept under `owner`
// until they end (created on first use, named "_orphan_threads"). Its own end
// gives each thread a moment and lets go of one that does not end.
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
// finished signal (ThreadOwner connects its worker so). Interface thread only.
void release_thread(QThread* thread);

} // namespace mql
