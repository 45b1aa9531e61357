// host.h on Linux and macOS.
#include "testlib/host.h"

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; RunningProgram copies it to build the child's
// environment.
extern char** environ;

namespace mql::test {

bool fifos_supported() { return true; }

// Readable and writable by the owner only; fails too when something already exists at `path`.
bool make_fifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool stop_signals_supported() { return true; }

bool send_stop_signal(qint64 pid, bool interrupt)
{
    // kill() takes 0 or a negative pid as a whole group of processes, and RunningProgram::pid() is
    // -1 once finish() has reaped its program, so such values are refused.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), interrupt ? SIGINT : SIGTERM) == 0;
}

// `program` is started as the path given, without a search of PATH; `path_front` affects only what
// the child looks up itself.
RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& err_path, const std::string& path_front)
{
    // Both ends are close-on-exec, so the child keeps only the copy dup2 makes as its descriptor
    // 1.
    int p[2];
    if (::pipe(p) != 0) throw std::runtime_error("pipe");
    ::fcntl(p[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(p[1], F_SETFD, FD_CLOEXEC);
    out_ = p[0];
#ifdef F_SETPIPE_SZ
    ::fcntl(p[1], F_SETPIPE_SZ, 4096);
#endif
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, p[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // With `path_front` "/t/bin", "PATH=/usr/bin" becomes "PATH=/t/bin:/usr/bin". An
        // environment without PATH gets none.
        if (!path_front.empty() && entry.rfind("PATH=", 0) == 0) env.push_back("PATH=" + path_front + ":" + entry.substr(5));
        else env.push_back(entry);
    }
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    // These point into the strings of `all` and `env`, which must stay unchanged until the spawn
    // returns.
    std::vector<char*> argv, envp;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent's write end must be closed as well, or finish() would never see the end of the
    // output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(p[1]);
    // posix_spawn returns the error number itself. A throwing constructor runs no destructor, so
    // the read end is closed here.
    if (rc != 0) {
        ::close(out_);
        throw std::runtime_error(std::strerror(rc));
    }
    pid_ = pid;
}

RunningProgram::~RunningProgram()
{
    // Still positive when finish() was not called or timed out; waitpid then leaves no zombie
    // behind.
    if (pid_ > 0) {
        ::kill(static_cast<pid_t>(pid_), SIGKILL);
        ::waitpid(static_cast<pid_t>(pid_), nullptr, 0);
    }
    ::close(out_);
}

int RunningProgram::stdout_pending() const
{
    int n = 0;
    ::ioctl(out_, FIONREAD, &n);
    return n;
}

// Output is drained before the program is reaped, because one blocked on a full pipe could not
// end. One deadline covers both steps; after a timeout pid_ stays set for the destructor.
int RunningProgram::finish(std::string* out, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buf[65536];
    for (;;) {
        pollfd fd{out_, POLLIN, 0};
        // Waits in slices of 100 ms, so a silent program cannot hold up the deadline check.
        if (::poll(&fd, 1, 100) > 0) {
            const ssize_t got = ::read(out_, buf, sizeof buf);
            if (got == 0) break;
            if (got > 0) out->append(buf, static_cast<std::size_t>(got));
        }
        if (std::chrono::steady_clock::now() > deadline) return -1;
    }
    int status = 0;
    while (::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Keeps the destructor from signalling a reaped pid. An end by SIGINT (2) gives 130.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes)
{
    rlimit old_limit{};
    if (::getrlimit(RLIMIT_FSIZE, &old_limit) != 0) {
        why_not_ = "the file-size limit cannot be read";
        return;
    }
    saved_[0] = old_limit.rlim_cur;
    saved_[1] = old_limit.rlim_max;
    // By default SIGXFSZ ends the process; ignored, it leaves the write to fail with an error.
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    // Only the soft limit is lowered, so the destructor can raise it again without privileges.
    small.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
        std::signal(SIGXFSZ, saved_handler_);
        why_not_ = "the file-size limit cannot be lowered";
        return;
    }
    active_ = true;
}

FileSizeLimit::~FileSizeLimit()
{
    if (!active_) return;
    // The limit goes back before the handler, so the low limit never meets the default action.
    rlimit old_limit{};
    old_limit.rlim_cur = static_cast<rlim_t>(saved_[0]);
    old_limit.rlim_max = static_cast<rlim_t>(saved_[1]);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, saved_handler_);
}

HeldOpen::HeldOpen(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) native_ = fd;
}

HeldOpen::~HeldOpen()
{
    if (is_open()) ::close(static_cast<int>(native_));
}

bool HeldOpen::locks_the_file() { return false; }

} // namespace mql::test
