// host.h on Windows: no resource limits; processes asked through their handles.
#include "testlib/host.h"

#include <windows.h>

namespace mql::test {

bool process_alive(qint64 pid)
{
    HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!h) return false;
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    ::CloseHandle(h);
    return running;
}

FileSizeLimit::FileSizeLimit(std::uint64_t)
    : why_not_("Windows has no limit on the size of the files a process writes")
{
}

FileSizeLimit::~FileSizeLimit() = default;

} // namespace mql::test
