// bench_host.h on Windows.
#include "bench_host.h"

#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cmath>

namespace mql::bench {
namespace {

// Answers from the Win32 process and thread calls, with NaN or false for what is not offered here.
// Times arrive as FILETIME pairs and are summed to seconds here; memory figures share one query.
// To run a child, the arguments are quoted into a single UTF-16 command line, and the process is
// then started, waited for and asked for its times and exit code.
double seconds(const FILETIME& user, const FILETIME& kernel)
{
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(user) + ticks(kernel)) / 1e7; // 100 ns units
}

// The structure carries its own size in cb, which is set before the call.
PROCESS_MEMORY_COUNTERS memory()
{
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof c;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
    return c;
}

// The first call only counts the UTF-16 units, the second fills the string. The length is passed
// explicitly, so no terminator is counted.
std::wstring wide(const std::string& s)
{
    std::wstring w(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), static_cast<int>(w.size()));
    return w;
}

// Backslashes are special only before a quote, so they are counted and held back until the next
// character is known. Before a quote they are doubled and one more escapes it: a\"b becomes
// "a\\\"b". Elsewhere they stay as they are.
std::wstring quoted(const std::string& arg)
{
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : wide(arg)) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

} // namespace

double process_cpu_seconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return NAN;
    return seconds(user, kernel);
}

double children_cpu_seconds() { return NAN; }

double thread_cpu_seconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return NAN;
    return seconds(user, kernel);
}

double current_memory_mb() { return static_cast<double>(memory().WorkingSetSize) / (1024.0 * 1024.0); }
double peak_memory_mb() { return static_cast<double>(memory().PeakWorkingSetSize) / (1024.0 * 1024.0); }
bool reset_peak_memory() { return false; }
double load_average() { return NAN; }

ChildCost run_child(const std::string& program, const std::vector<std::string>& args)
{
    std::wstring line = quoted(program);
    for (const auto& a : args) line += L" " + quoted(a);
    // TRUE makes the NUL handle inheritable; without it the child could not use it as its output.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE null_out = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = null_out;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    ChildCost cost;
    const auto t0 = std::chrono::steady_clock::now();
    // CreateProcessW may write into the command line, so it gets the string's own buffer. With no
    // application name, the program is taken from the first quoted token.
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The child holds its own inherited copy by now, and closing here also covers a failed start.
    if (null_out != INVALID_HANDLE_VALUE) CloseHandle(null_out);
    if (!started) return cost;
    WaitForSingleObject(pi.hProcess, INFINITE);
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The process handle still answers for times and exit code after the child has ended, so it is
    // closed last.
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(pi.hProcess, &created, &exited, &kernel, &user)) cost.cpu = seconds(user, kernel);
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code)) cost.exit_status = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return cost;
}

} // namespace mql::bench
