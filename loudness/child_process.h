#pragma once
// FFmpeg child processes: started without a shell, standard input from
// /dev/null, both output pipes drained while the child runs, and killable from
// another thread at any moment through the registry its caller owns.
#include <sys/types.h>

#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace mql {

// Set of running children guarded by its lock. A child stays registered until
// it has exited and before it is reaped, so a kill never reaches a recycled id.
class ProcessRegistry {
public:
    // Registers a started child. After cancel_all() a new child is killed at once.
    void add(pid_t pid);
    void remove(pid_t pid);
    // Kills every registered child (failures ignored) and every child added later.
    void cancel_all();
    std::size_t size() const;

private:
    mutable std::mutex lock_;
    std::set<pid_t> active_;
    bool cancelled_ = false;
};

// The child could not be started; what() is the system's reason.
class ProcessStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ChildExit {
    int code = 0;          // exit status, or minus the signal number when killed
    bool signalled = false;
};

// A started child: args[0] with the remaining arguments (no shell, no path
// search), standard input /dev/null, standard output and standard error piped.
// It is registered with `registry` (may be null) right after starting and
// removed right after it exits.
class ChildProcess {
public:
    // Throws ProcessStartError with the system's reason.
    ChildProcess(const std::vector<std::string>& args, ProcessRegistry* registry);
    ~ChildProcess(); // kills and reaps a child that was never waited for
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Drains both pipes until the child has exited: standard output is
    // discarded, standard error handed to `on_stderr` in chunks as it arrives.
    // When the pipes cannot be watched or read any more, the child is killed
    // (it could block on a full pipe) and its end reported.
    ChildExit wait(const std::function<void(const char*, std::size_t)>& on_stderr);

private:
    ProcessRegistry* registry_;
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    bool reaped_ = false;
};

// Start, drain and wait in one call.
ChildExit run_child(const std::vector<std::string>& args, ProcessRegistry* registry,
                    const std::function<void(const char*, std::size_t)>& on_stderr);

} // namespace mql
