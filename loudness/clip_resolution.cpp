/*
 * Builds the clip map in a fixed chain: the export writes the text file that the parser then
 * reads, media enumeration follows, and the map is built from both results. An exception at any
 * step ends the chain and becomes the error text beside an empty map.
 */
#include "loudness/clip_resolution.h"

#include "timeline/edl_parser.h"
#include "timeline/session_export.h"

#include <exception>
#include <utility>

namespace mql {

ClipFileMap build_clip_file_map(const ClipData& clip_data, const SessionMediaMaps& maps)
{
    ClipFileMap out;
    for (const auto& [track, records] : clip_data) {
        for (const ClipRecord& clip : records) {
            const std::string display = clip_display_name(clip.name);
            // Only resolved clips occupy a name, so when the first clip's files are not found, a
            // later clip with the same display name can still supply the entry.
            if (out.contains(display)) continue;  // the first appearance keeps its track and start
            std::optional<std::vector<std::string>> paths = resolve_clip_paths(maps, clip.name);
            if (!paths) continue;
            out.insert_or_assign(display, ClipFileEntry{track, std::move(*paths), clip.start});
        }
    }
    return out;
}

ClipResolution resolve_clips_for_analysis(PTSLClient& client, const std::string& edl_path, double timeout_s)
{
    ClipResolution out;
    try {
        export_track_edl(client, edl_path);
        const ClipData clip_data = parse_edl(edl_path);
        const SessionMediaMaps maps = enumerate_session_media(client, timeout_s);
        out.clips = build_clip_file_map(clip_data, maps);
    } catch (const std::exception& e) {
        out.clips = {};
        out.error = e.what();
    } catch (...) {
        out.clips = {};
        out.error = "unknown error";
    }
    return out;
}

} // namespace mql
