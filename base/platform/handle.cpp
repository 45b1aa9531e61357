// The parts of Handle that every platform shares; each implementation of the
// seam closes the native handle its own way (Handle::close).
#include "base/platform/file_system.h"

namespace mql::platform {

Handle::~Handle() { close(); }

Handle& Handle::operator=(Handle&& o) noexcept
{
    if (this != &o) {
        close();
        native_ = o.release();
    }
    return *this;
}

std::intptr_t Handle::release()
{
    const std::intptr_t n = native_;
    native_ = INVALID;
    return n;
}

} // namespace mql::platform
