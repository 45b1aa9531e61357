#pragma once
// What the benchmarks measure of the machine, in one place: processor time,
// memory, the load and a child program's cost. One implementation per
// platform family (bench_host_posix.cpp, bench_host_win32.cpp), chosen by the
// build; the benchmarks include no operating-system header. A figure the
// platform does not give is NaN (printed as "nan"), a reset it cannot do is
// false.
#include <string>
#include <vector>

namespace mql::bench {

// Processor time (user + system) of this process, in seconds.
double process_cpu_seconds();
// Processor time of this process's children that have been waited for (NaN on
// Windows, which keeps no such total).
double children_cpu_seconds();
// Processor time of the calling thread.
double thread_cpu_seconds();

// Resident memory of this process now and at its peak since the last reset,
// in MB (Windows: the working set).
double current_memory_mb();
double peak_memory_mb();
// Starts a new peak; false where the platform cannot (the peak is then the
// process lifetime's).
bool reset_peak_memory();

// The one-minute load average (NaN where the platform has none).
double load_average();

struct ChildCost {
    int exit_status = -1; // -1: it could not start or did not end normally
    double wall = 0.0, cpu = 0.0;
};
// Runs `program` with `args`, standard output discarded, and waits for it:
// its exit status, wall time and processor time.
ChildCost run_child(const std::string& program, const std::vector<std::string>& args);

} // namespace mql::bench
