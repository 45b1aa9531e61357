#include "base/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace mql {

std::string format_decimal(double value, int decimals)
{
    if (!std::isfinite(value)) return {};
    decimals = std::clamp(decimals, 0, 9);
    // The largest double has 309 integer digits.
    char buf[352];
    // std::to_chars never looks at the locale and rounds the exact binary value,
    // ties to even.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return {};
    std::string text(buf, end);
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

} // namespace mql
