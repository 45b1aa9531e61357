// Path rules shared by every platform's implementation of the seam.
#include "base/platform/file_system.h"

namespace mql::platform {

bool has_drive_prefix(std::string_view component)
{
    if constexpr (!WINDOWS_PATHS) {
        return false;
    } else {
        // The size test guards both index reads: "C:x" matches, "1:" does not.
        return component.size() >= 2 && component[1] == ':' &&
               ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
    }
}

bool has_control_character(std::string_view text)
{
    for (const char c : text) {
        // Where char is signed, the UTF-8 byte 0xC3 would compare as -61, below 0x20, and count as
        // a control character.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return true;
    }
    return false;
}

} // namespace mql::platform
