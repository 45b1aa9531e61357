// host.h on Windows: no resource limits, no FIFOs.
#include "testlib/host.h"

#include <stdexcept>

namespace mql::test {

bool fifos_supported() { return false; }

bool make_fifo(const std::string&) { return false; }

bool stop_signals_supported() { return false; }

bool send_stop_signal(qint64, bool) { return false; }

RunningProgram::RunningProgram(const std::string&, const std::vector<std::string>&, const std::string&,
                               const std::string&)
{
    throw std::runtime_error("Windows has no stop signals to send to another program");
}

RunningProgram::~RunningProgram() = default;

int RunningProgram::stdout_pending() const { return 0; }

int RunningProgram::finish(std::string*, std::chrono::seconds) { return -1; }

FileSizeLimit::FileSizeLimit(std::uint64_t)
    : why_not_("Windows has no limit on the size of the files a process writes")
{
}

FileSizeLimit::~FileSizeLimit() = default;

} // namespace mql::test
