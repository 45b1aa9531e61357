#include "loudness/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mql {

void ProcessRegistry::add(pid_t pid) {
    std::lock_guard<std::mutex> lock(lock_);
    active_.insert(pid);
    if (cancelled_) ::kill(pid, SIGKILL);
}

void ProcessRegistry::remove(pid_t pid) {
    std::lock_guard<std::mutex> lock(lock_);
    active_.erase(pid);
}

void ProcessRegistry::cancel_all() {
    std::lock_guard<std::mutex> lock(lock_);
    cancelled_ = true;
    for (pid_t pid : active_) ::kill(pid, SIGKILL); // a failure leaves the others to be killed
}

std::size_t ProcessRegistry::size() const {
    std::lock_guard<std::mutex> lock(lock_);
    return active_.size();
}

namespace {
struct Fd {
    int fd = -1;
    ~Fd() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};
} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, ProcessRegistry* registry)
    : registry_(registry) {
    if (args.empty()) throw ProcessStartError(std::strerror(EINVAL));
    // Close-on-exec pipes, so children started at the same time by other
    // threads never inherit (and hold open) our ends.
    int out_p[2], err_p[2];
    if (::pipe2(out_p, O_CLOEXEC) != 0) throw ProcessStartError(std::strerror(errno));
    Fd out_r{out_p[0]}, out_w{out_p[1]};
    if (::pipe2(err_p, O_CLOEXEC) != 0) throw ProcessStartError(std::strerror(errno));
    Fd err_r{err_p[0]}, err_w{err_p[1]};

    SpawnSetup s;
    posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&s.actions, out_w.fd, 1);
    posix_spawn_file_actions_adddup2(&s.actions, err_w.fd, 2);
    // Own process group (terminal signals reach only us, and we decide), a
    // clean signal mask and default dispositions whatever the calling thread has.
    sigset_t empty, defaults;
    sigemptyset(&empty);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&s.attr, &empty);
    posix_spawnattr_setsigdefault(&s.attr, &defaults);
    posix_spawnattr_setpgroup(&s.attr, 0);
    posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, args[0].c_str(), &s.actions, &s.attr, argv.data(), environ);
    if (rc != 0) throw ProcessStartError(std::strerror(rc));
    if (registry_) registry_->add(pid_);
    out_ = out_r.fd;
    err_ = err_r.fd;
    out_r.fd = err_r.fd = -1;
}

ChildProcess::~ChildProcess() {
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait(nullptr);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
}

ChildExit ChildProcess::wait(const std::function<void(const char*, std::size_t)>& on_stderr) {
    ChildExit exit;
    if (reaped_) return exit;
    char buf[65536];
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    int open_count = 2;
    bool drained = true; // false: we stopped reading a pipe before its end
    while (open_count > 0 && drained) {
        const int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            drained = false;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                if (i == 1 && on_stderr) on_stderr(buf, static_cast<std::size_t>(got));
            } else if (got == 0) {
                fds[i].fd = -1;
                --open_count;
            } else if (errno != EINTR && errno != EAGAIN) {
                drained = false;
                break;
            }
        }
    }
    // A child whose output is no longer read may block on a full pipe and
    // never exit: it is killed rather than waited for.
    if (!drained) ::kill(pid_, SIGKILL);
    // Wait for the exit without reaping, leave the registry, then reap: the id
    // cannot be recycled while a canceller may still send it a signal.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    if (registry_) registry_->remove(pid_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    if (WIFSIGNALED(status)) {
        exit.signalled = true;
        exit.code = -WTERMSIG(status);
    } else if (WIFEXITED(status)) {
        exit.code = WEXITSTATUS(status);
    }
    return exit;
}

ChildExit run_child(const std::vector<std::string>& args, ProcessRegistry* registry,
                    const std::function<void(const char*, std::size_t)>& on_stderr) {
    ChildProcess child(args, registry);
    return child.wait(on_stderr);
}

} // namespace mql
