// host.h on Windows: no resource limits, no FIFOs.
#include "testlib/host.h"

namespace mql::test {

bool fifos_supported() { return false; }

bool make_fifo(const std::string&) { return false; }

bool stop_signals_supported() { return false; }

bool send_stop_signal(qint64, bool) { return false; }

FileSizeLimit::FileSizeLimit(std::uint64_t)
    : why_not_("Windows has no limit on the size of the files a process writes")
{
}

FileSizeLimit::~FileSizeLimit() = default;

} // namespace mql::test
