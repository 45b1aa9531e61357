#pragma once
// Parsing of the session-info text Pro Tools writes for the selected tracks:
// the track EDLs into clip data and the header into session values. The
// channel-suffix rules it applies are in timeline/channel_names.h.
//
// Plain functions without shared mutable state: safe on any thread.
#include "timeline/channel_names.h"
#include "timeline/clip_data.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace mql {

// A session-info file that cannot be parsed at all (missing, unreadable, not UTF-8).
class EdlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the track EDLs of a session-info file. Throws EdlError when the file is
// missing, unreadable or not UTF-8; malformed lines are skipped.
// With MQL_DEBUG_EDL=1 in the environment it prints its input and decisions.
ClipData parse_edl(const std::string& filepath);
// Same, on text already in memory (`source` names it in debug output).
ClipData parse_edl_text(std::string_view text, const std::string& source = "<text>");

// The clips and the header of one session-info file, from one reading of it.
// Fails as parse_edl does.
struct SessionInfo {
    ClipData clip_data;
    SessionMeta meta;
};
SessionInfo parse_session_info(const std::string& filepath);

// Sample rate, frame rate and start timecode of the header. Never fails: a
// missing or unreadable file gives the defaults.
SessionMeta _parse_edl_header(const std::string& filepath);
SessionMeta parse_edl_header_text(std::string_view text);

// Frame rate of a "TIMECODE FORMAT:" number with 23.976, 29.97 and 59.94 snapped
// to 24000/1001, 30000/1001 and 60000/1001.
double snap_frame_rate(double fps);

} // namespace mql
