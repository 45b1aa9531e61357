#pragma once
// FFmpeg child processes: started without a shell, standard input from the
// null device, both output pipes drained while the child runs, no console
// window on Windows, and killable from another thread at any moment through
// the registry its caller owns.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace mql {

class ChildProcess;

// Set of running children guarded by its lock. A child stays registered until
// it has exited (or was given up on), so a kill never reaches another process.
class ProcessRegistry {
public:
    // Registers a started child. After cancel_all() a new child is killed at once.
    void add(ChildProcess* child);
    void remove(ChildProcess* child);
    // Kills every registered child and every child added later.
    void cancel_all();
    std::size_t size() const;

private:
    mutable std::mutex lock_;
    std::set<ChildProcess*> active_;
    bool cancelled_ = false;
};

// The child could not be started; what() is the system's reason.
class ProcessStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Exit code reported for a child we killed (SIGKILL's number, as a POSIX
// system reports a child ended by that signal).
inline constexpr int CHILD_KILLED_CODE = 9;

struct ChildExit {
    int code = 0;          // exit status, or minus the signal number when killed
    bool signalled = false;
};

// A started child: args[0] with the remaining arguments (no shell, no path
// search), standard input the null device, standard output and standard error
// piped. It is registered with `registry` (may be null) right after starting
// and removed right after it exits.
//
// The process object lives on a thread of this class from start to end, so
// the constructor, wait() and the registry's kill may be called from any
// threads; a kill is carried out by that thread within a few milliseconds.
class ChildProcess {
public:
    // Throws ProcessStartError with the system's reason.
    ChildProcess(const std::vector<std::string>& args, ProcessRegistry* registry);
    ~ChildProcess(); // kills a child that is still running and waits for its end
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The system's process id.
    std::int64_t pid() const;
    // Returns once the child has exited: standard output is discarded,
    // standard error handed to `on_stderr` in chunks as it arrives (on the
    // calling thread). When the pipes cannot be watched any more, the child is
    // killed (it could block on a full pipe) and its end reported.
    ChildExit wait(const std::function<void(const char*, std::size_t)>& on_stderr);

    // Asks the child's thread to kill it (any thread; idempotent).
    void kill();

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Start, drain and wait in one call.
ChildExit run_child(const std::vector<std::string>& args, ProcessRegistry* registry,
                    const std::function<void(const char*, std::size_t)>& on_stderr);

} // namespace mql
