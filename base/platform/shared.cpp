// What every platform's implementation of the seam shares: Handle but for
// closing the native handle (Handle::close, each platform its own way), and the
// case probe.
#include "base/platform/shared.h"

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

std::optional<bool> probe_case_insensitivity(const Handle& dir, const std::function<std::string()>& unique_suffix)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string lower = ".mql-case-probe-" + unique_suffix();
        std::string upper = lower;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        Handle probe;
        const Status made = create_new_at(dir, lower, probe);
        if (made.code == Errc::exists) continue;
        if (!made) return std::nullopt;
        probe.close();
        const auto a = info_at(dir, lower);
        const auto b = info_at(dir, upper);
        remove_at(dir, lower);
        if (!a) return std::nullopt;
        return b && b->identity == a->identity;
    }
    return std::nullopt;
}

} // namespace mql::platform
