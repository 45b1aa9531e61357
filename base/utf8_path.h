#pragma once
// std::filesystem paths from and to UTF-8 text, the encoding of every path the
// program keeps. A path made straight from a std::string (or a std::string
// taken from one) is in the system's narrow encoding, which on Windows is a
// code page, not UTF-8: a name beyond it would be lost.
#include <filesystem>
#include <string>
#include <string_view>

namespace mql {

inline std::filesystem::path path_from_utf8(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string utf8_of(const std::filesystem::path& p)
{
    const std::u8string s = p.u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// The last component of a UTF-8 path ("Take 1.wav").
inline std::string utf8_file_name(std::string_view utf8) { return utf8_of(path_from_utf8(utf8).filename()); }

} // namespace mql
