/*
 * Runs a program as a child process, with a thread per child that starts the QProcess, polls it
 * and collects its standard error. The constructor blocks until the start is decided, wait() hands
 * over error output until the end is reported, and the destructor kills and joins. The threads
 * meet in State, where m and cv pass data from the child's thread to the caller and kill_requested
 * goes the other way. ProcessRegistry lets cancel_all() reach the children that are running.
 */
#include "loudness/child_process.h"

#include "base/platform/process.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

namespace mql {

void ProcessRegistry::add(ChildProcess* child) {
    std::lock_guard<std::mutex> lock(lock_);
    active_.insert(child);
    // A child that starts after cancel_all() is killed here. Both run under lock_, so a child is
    // either in the set when cancel_all() walks it or finds the flag set.
    if (cancelled_) child->kill();
}

void ProcessRegistry::remove(ChildProcess* child) {
    std::lock_guard<std::mutex> lock(lock_);
    active_.erase(child);
}

void ProcessRegistry::cancel_all() {
    std::lock_guard<std::mutex> lock(lock_);
    cancelled_ = true;
    for (ChildProcess* child : active_) child->kill();
}

std::size_t ProcessRegistry::size() const {
    std::lock_guard<std::mutex> lock(lock_);
    return active_.size();
}

namespace {
// How often the child's thread looks for a kill request while it waits.
constexpr int WATCH_MS = 20;
// Consecutive waits that return at once while the child runs: the pipes can
// no longer be watched (the system refuses to poll them).
constexpr int WATCH_FAILURES = 3;
#ifdef Q_OS_WIN
constexpr unsigned long CREATE_NO_WINDOW_FLAG = 0x08000000; // CREATE_NO_WINDOW
#endif
} // namespace

struct ChildProcess::State {
    std::vector<std::string> args;
    ProcessRegistry* registry = nullptr;
    ChildProcess* owner = nullptr;
    std::atomic<bool> kill_requested{false};

    // m guards the fields from started to exit; args, registry and owner are set before the thread
    // starts.
    std::mutex m;
    std::condition_variable cv;
    bool started = false;      // the start has been decided (see start_error)
    std::string start_error;   // non-empty: the child never ran
    std::int64_t pid = 0;
    std::deque<QByteArray> chunks; // standard error not handed over yet
    bool ended = false;
    ChildExit exit;
    std::thread thread;

    void leave_registry() {
        if (registry) registry->remove(owner);
        registry = nullptr;
    }
    void end(ChildExit e) {
        // Leaves the registry before the end is reported, so a caller back from wait() no longer
        // finds the child there, and lock_ is not taken while m is held.
        leave_registry();
        std::lock_guard<std::mutex> lock(m);
        exit = e;
        ended = true;
        cv.notify_all();
    }
    void run();
};

namespace {
std::string start_failure(const QString& program, const QProcess& p) {
    const QFileInfo info(program);
    if (!info.exists()) return std::strerror(ENOENT);
    if (!info.isFile() || !info.isExecutable()) return std::strerror(EACCES);
    return p.errorString().toStdString();
}
} // namespace

void ChildProcess::State::run() {
    QProcess p;
    const QString program = QString::fromStdString(args.front());
    QStringList arguments;
    for (std::size_t i = 1; i < args.size(); ++i) arguments << QString::fromStdString(args[i]);
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    p.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* a) { a->flags |= CREATE_NO_WINDOW_FLAG; });
#else
    p.setChildProcessModifier([] { platform::prepare_child_process(); });
#endif
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(-1)) {
        std::lock_guard<std::mutex> lock(m);
        start_error = start_failure(program, p);
        // The constructor takes an empty text for success, so a failure needs some text.
        if (start_error.empty()) start_error = "unknown reason";
        started = true;
        cv.notify_all();
        return;
    }
    // Added before started is set, so cancel_all() can reach the child once the constructor
    // returns. A failed start is not added and needs no removal.
    if (registry) registry->add(owner);
    {
        std::lock_guard<std::mutex> lock(m);
        pid = p.processId();
        started = true;
        cv.notify_all();
    }

    int instant_returns = 0;
    bool given_up = false;
    for (;;) {
        // kill() just sets the flag, so the QProcess is used from this thread alone; a request
        // normally takes effect after at most one wait of WATCH_MS.
        if (kill_requested) p.kill();
        QElapsedTimer waited;
        waited.start();
        const bool finished = p.waitForFinished(WATCH_MS);
        p.readAllStandardOutput(); // discarded
        // Read before the loop can break, so that the last error output is queued before end() is
        // called.
        QByteArray err = p.readAllStandardError();
        if (!err.isEmpty()) {
            std::lock_guard<std::mutex> lock(m);
            chunks.push_back(std::move(err));
            cv.notify_all();
        }
        if (finished || p.state() == QProcess::NotRunning) break;
        if (given_up) {
            // Its end is reported; wait quietly until the system lets us see it.
            std::this_thread::sleep_for(std::chrono::milliseconds(WATCH_MS));
            continue;
        }
        // A wait that returns in under 10 ms while the child runs counts as instant; three in a
        // row give up, and one slower wait resets the count.
        instant_returns = waited.elapsed() < WATCH_MS / 2 ? instant_returns + 1 : 0;
        if (instant_returns >= WATCH_FAILURES) {
            // A child whose output is no longer read may block on a full pipe
            // and never exit: it is killed and its end reported now.
            p.kill();
            given_up = true;
            end({-CHILD_KILLED_CODE, true});
        }
    }
    if (given_up) return;
    ChildExit e;
    if (p.exitStatus() == QProcess::CrashExit) {
        e.signalled = true;
#ifdef Q_OS_WIN
        e.code = -CHILD_KILLED_CODE;
#else
        e.code = -p.exitCode(); // the signal's number
#endif
    } else {
        e.code = p.exitCode();
    }
    end(e);
}

ChildProcess::ChildProcess(const std::vector<std::string>& args, ProcessRegistry* registry)
    : state_(std::make_shared<State>()) {
    if (args.empty()) throw ProcessStartError(std::strerror(EINVAL));
    state_->args = args;
    state_->registry = registry;
    state_->owner = this;
    State* s = state_.get();
    s->thread = std::thread([s] { s->run(); });
    std::string error;
    {
        std::unique_lock<std::mutex> lock(s->m);
        s->cv.wait(lock, [s] { return s->started; });
        error = s->start_error;
    }
    if (!error.empty()) {
        // The destructor does not run when the constructor throws, and destroying a joinable
        // std::thread would end the whole program.
        s->thread.join();
        throw ProcessStartError(error);
    }
}

ChildProcess::~ChildProcess() {
    // Without the kill, the join would last until the child ended by itself.
    kill();
    if (state_->thread.joinable()) state_->thread.join();
}

std::int64_t ChildProcess::pid() const {
    std::lock_guard<std::mutex> lock(state_->m);
    return state_->pid;
}

void ChildProcess::kill() {
    state_->kill_requested = true;
}

ChildExit ChildProcess::wait(const std::function<void(const char*, std::size_t)>& on_stderr) {
    State& s = *state_;
    for (;;) {
        std::deque<QByteArray> got;
        bool ended = false;
        {
            std::unique_lock<std::mutex> lock(s.m);
            s.cv.wait(lock, [&s] { return !s.chunks.empty() || s.ended; });
            // Chunks and the end flag are taken under one lock, so output queued before the end is
            // delivered before returning. The callback runs unlocked and does not hold up the
            // child's thread.
            got.swap(s.chunks);
            ended = s.ended;
        }
        if (on_stderr)
            for (const QByteArray& c : got) on_stderr(c.constData(), static_cast<std::size_t>(c.size()));
        if (ended) {
            std::lock_guard<std::mutex> lock(s.m);
            return s.exit;
        }
    }
}

ChildExit run_child(const std::vector<std::string>& args, ProcessRegistry* registry,
                    const std::function<void(const char*, std::size_t)>& on_stderr) {
    ChildProcess child(args, registry);
    return child.wait(on_stderr);
}

} // namespace mql
