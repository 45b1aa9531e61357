#include "timeline/edl_parser.h"

namespace mql {

std::string _strip_channel_suffix(std::string_view stem)
{
    for (std::string_view suffix : _CHANNEL_SUFFIXES)
        if (stem.size() > suffix.size() && stem.ends_with(suffix)) return std::string(stem.substr(0, stem.size() - suffix.size()));
    return std::string(stem);
}
bool is_channel_role_token(std::string_view) { return false; }
ClipData parse_edl(const std::string&) { return {}; }
ClipData parse_edl_text(std::string_view, const std::string&) { return {}; }
SessionMeta _parse_edl_header(const std::string&) { return {}; }
SessionMeta parse_edl_header_text(std::string_view) { return {}; }
double snap_frame_rate(double fps) { return fps; }

} // namespace mql
