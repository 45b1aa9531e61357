#include "base/number_format.h"

#include <QByteArray>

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

std::optional<double> read_decimal(std::string_view text, bool exponent)
{
    std::size_t k = !text.empty() && text[0] == '-' ? 1 : 0;
    std::size_t digits = 0;
    bool point = false;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.' && !point) point = true;
        else break;
    }
    if (digits == 0) return std::nullopt;
    if (k < text.size()) {
        if (!exponent || (text[k] != 'e' && text[k] != 'E')) return std::nullopt;
        ++k;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
        if (k == text.size()) return std::nullopt;
        for (; k < text.size(); ++k)
            if (text[k] < '0' || text[k] > '9') return std::nullopt;
    }
    // The text is checked: Qt's converter (never the C library's, which follows
    // the locale) reads it.
    bool ok = false;
    const double v = QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())).toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

} // namespace mql
