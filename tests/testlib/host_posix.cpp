// host.h on Linux and macOS.
#include "testlib/host.h"

#include <csignal>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace mql::test {

bool fifos_supported() { return true; }

bool make_fifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool stop_signals_supported() { return true; }

bool send_stop_signal(qint64 pid, bool interrupt)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), interrupt ? SIGINT : SIGTERM) == 0;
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
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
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
    rlimit old_limit{};
    old_limit.rlim_cur = static_cast<rlim_t>(saved_[0]);
    old_limit.rlim_max = static_cast<rlim_t>(saved_[1]);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, saved_handler_);
}

} // namespace mql::test
