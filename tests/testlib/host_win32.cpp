// host.h on Windows: no resource limits, no FIFOs.
#include "testlib/host.h"

#include <stdexcept>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace mql::test {

bool fifos_supported() { return false; }

bool make_fifo(const std::string&) { return false; }

bool stop_signals_supported() { return false; }

bool send_stop_signal(qint64, bool) { return false; }

// Since construction always throws, no object exists here and the members below are never reached
// through one.
RunningProgram::RunningProgram(const std::string&, const std::vector<std::string>&, const std::string&,
                               const std::string&)
{
    throw std::runtime_error("Windows has no stop signals to send to another program");
}

RunningProgram::~RunningProgram() = default;

int RunningProgram::stdout_pending() const { return 0; }

int RunningProgram::finish(std::string*, std::chrono::seconds) { return -1; }

// active_ keeps its false, so a test that asks skips itself with this reason.
FileSizeLimit::FileSizeLimit(std::uint64_t)
    : why_not_("Windows has no limit on the size of the files a process writes")
{
}

FileSizeLimit::~FileSizeLimit() = default;

HeldOpen::HeldOpen(const std::string& path)
{
    // The first call only measures: given the length explicitly, it counts no terminator, and the
    // second call fills exactly `n` characters.
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), w.data(), n);
    // Sharing for reading only makes other attempts to write, rename or delete the file fail until
    // the handle is closed.
    const HANDLE h =
        CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // On failure native_ keeps its -1, so is_open() is false and the destructor closes nothing.
    if (h != INVALID_HANDLE_VALUE) native_ = reinterpret_cast<std::intptr_t>(h);
}

HeldOpen::~HeldOpen()
{
    if (is_open()) CloseHandle(reinterpret_cast<HANDLE>(native_));
}

bool HeldOpen::locks_the_file() { return true; }

} // namespace mql::test
