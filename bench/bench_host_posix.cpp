// bench_host.h on Linux (and macOS, where /proc is missing: those figures are NaN).
#include "bench_host.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>

// Reads the process's costs from getrusage, the thread clock and text files under /proc, and times
// a child by spawning it and waiting for it. CPU times pass through one timeval sum, and memory
// figures through one search of the status file. A /proc file that is missing leaves its figure
// NaN. Nothing is cached, so each call takes a fresh reading.
extern char** environ;

namespace mql::bench {
namespace {

double seconds(const timeval& user, const timeval& system)
{
    return static_cast<double>(user.tv_sec + system.tv_sec) + static_cast<double>(user.tv_usec + system.tv_usec) / 1e6;
}

double cpu_of(int who)
{
    rusage u{};
    getrusage(who, &u);
    return seconds(u.ru_utime, u.ru_stime);
}

// The key includes its colon and must begin the line. The value is in kB, and stod skips the
// padding and stops at the unit: "VmRSS:   2048 kB" gives 2.0.
double status_mb(const char* key)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024.0;
    return NAN;
}

} // namespace

double process_cpu_seconds() { return cpu_of(RUSAGE_SELF); }
double children_cpu_seconds() { return cpu_of(RUSAGE_CHILDREN); }

double thread_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double current_memory_mb() { return status_mb("VmRSS:"); }
double peak_memory_mb() { return status_mb("VmHWM:"); }

bool reset_peak_memory()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return static_cast<bool>(out);
}

double load_average()
{
    std::ifstream in("/proc/loadavg");
    // Stays NaN if the file cannot be opened, since the read then leaves it untouched.
    double l = NAN;
    in >> l;
    return l;
}

ChildCost run_child(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `all`, which must not change until the spawn.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ChildCost cost;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return cost;
    int status = 0;
    rusage u{};
    // Gives the usage of this child alone, where RUSAGE_CHILDREN would add up every child waited
    // for so far.
    wait4(pid, &status, 0, &u);
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cost.cpu = seconds(u.ru_utime, u.ru_stime);
    // A child ended by a signal keeps -1.
    if (WIFEXITED(status)) cost.exit_status = WEXITSTATUS(status);
    return cost;
}

} // namespace mql::bench
