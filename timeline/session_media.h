#pragma once
// Session media resolution: which audio files lie on the session's timeline,
// which file every clip plays, and the matching of EDL clip names to those
// files. Shared by the sort dialog's scan and the loudness clip resolution.
//
// Widget-free; no shared mutable state. enumerate_session_media may run on any
// thread (the PTSL client accepts calls from several threads at once).
#include "base/ordered_map.h"
#include "ptsl/pt_commands.h"
#include "timeline/clip_data.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mql {

// Deadline of each of the two enumeration requests, in seconds.
inline constexpr double SORT_SCAN_TIMEOUT_S = pt::MEDIA_LIST_TIMEOUT_S;

// An ordered list of distinct paths (first insertion order, exact string compare).
using PathList = std::vector<std::string>;

// What Pro Tools says about the session's timeline files and clips.
struct SessionMediaMaps {
    // PTSL file id -> absolute path, for every location carrying both keys.
    std::unordered_map<std::string, std::string> file_by_id;
    // Lower-cased clip name (with and without channel suffix) -> paths.
    std::unordered_map<std::string, PathList> clip_name_to_paths;
    // Stem key (case kept) -> paths.
    std::unordered_map<std::string, PathList> stem_to_paths;
};

// Display name -> the clip's channel files, sorted ascending by code point.
// Entries in the order in which clips first resolve.
using ResolvedMap = OrderedMap<std::string, std::vector<std::string>>;

struct ScanStats {
    bool empty = true;          // no stats (failed or no scan)
    std::int64_t files = 0;     // entries of file_by_id
    std::int64_t clips = 0;     // clips over all tracks, resolved or not
    std::int64_t matched = 0;   // entries of the resolved map
    double seconds = 0;         // enumeration start to end of matching, 2 decimals
    bool operator==(const ScanStats&) const = default;
};

// Final path component (on Windows either separator ends a component, elsewhere
// only "/") without its last extension, then without one channel suffix:
// "Dx_04.L.wav" -> "Dx_04".
std::string stem_key(std::string_view path);
// The channel files of the clip whose file is `path`: `path` and those of
// `candidates` in the same folder that carry a channel suffix and share its stem
// key ("Dx_04.L.wav" with "Dx_04.R.wav"), sorted ascending. A file without a
// channel suffix has no siblings: "Amb.wav" stays alone beside "Amb.L.wav", and
// "Imported/Dx_04.wav" never joins "Audio Files/Dx_04.wav".
std::vector<std::string> channel_files(const std::string& path, const std::vector<std::string>& candidates);
// A clip's name without a channel suffix; the whole name when nothing would remain.
std::string clip_display_name(const std::string& name);

// Builds the maps from the replies of the timeline files and the clip list (ptsl/pt_commands.h).
// Reads the clip list under "clips", or "clip_list" when that is absent.
SessionMediaMaps build_session_media_maps(const ojson& file_reply, const ojson& clip_reply);

// Asks for the timeline files and then the clip list, each with
// `timeout_s`, and builds the maps. Failures of either request propagate unchanged;
// the clip list is not asked for when the file request fails.
SessionMediaMaps enumerate_session_media(PTSLClient& client, double timeout_s = SORT_SCAN_TIMEOUT_S);
inline SessionMediaMaps _enumerate_session_media(PTSLClient& client, double timeout_s = SORT_SCAN_TIMEOUT_S)
{
    return enumerate_session_media(client, timeout_s);
}

// The paths of one EDL clip name by the clip lookup order (clip-name map with the
// name, then without channel suffix, both lower-cased; then the stem map with the
// name, then without suffix, case kept), widened to the channel files of the
// first path found (channel_files, among the paths of its stem key), sorted
// ascending. nullopt when nothing matches. The sort and the loudness report both
// resolve clips through this one function.
std::optional<std::vector<std::string>> resolve_clip_paths(const SessionMediaMaps& maps,
                                                           const std::string& clip_name);

using ScanClock = std::chrono::steady_clock;

struct ResolveResult {
    ResolvedMap resolved;
    ScanStats stats;
};
// Matches every clip of `clip_data` (tracks and clips in order); a display name
// keeps the paths of its first clip. `t0` is when enumeration began.
ResolveResult _build_resolved_map(const ClipData& clip_data, const SessionMediaMaps& maps,
                                  ScanClock::time_point t0);

// Seconds as written in the scan log line: rounded to 2 decimals, shortest form ("3.5").
std::string format_scan_seconds(double seconds);

} // namespace mql
