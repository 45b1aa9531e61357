/*
 * Walks the selection's clips track by track and keeps one entry per display name, with a failed
 * read or a throwing build handed back as an error beside an empty map.
 */
#include "loudness/clip_resolution.h"

#include "timeline/selection.h"

#include <exception>
#include <utility>

namespace mql {

ClipFileMap build_clip_file_map(const ClipData& clip_data, const SessionMediaMaps& maps)
{
    ClipFileMap out;
    for (const auto& [track, records] : clip_data) {
        for (const ClipRecord& clip : records) {
            const std::string display = clip_display_name(clip.name);
            // Checked before the file lookup, so later clips of a resolved name cost no search.
            if (out.contains(display)) continue;  // the first appearance keeps its track and start
            std::optional<std::vector<std::string>> paths = resolve_clip_paths(maps, clip.name);
            // An unresolved clip leaves its name free, so a later clip with the same display name
            // can still give the entry.
            if (!paths) continue;
            out.insert_or_assign(display, ClipFileEntry{track, std::move(*paths), clip.start});
        }
    }
    return out;
}

ClipResolution resolve_clips_for_analysis(const std::shared_ptr<PTSLClient>& client, const std::string& edl_path,
                                          double timeout_s)
{
    ClipResolution out;
    const Selection selection = read_selection(client, SelectionRequest{edl_path, true, timeout_s});
    if (selection.failure) {
        out.error = selection.failure;
        return out;
    }
    out.meta = selection.meta;
    try {
        out.clips = build_clip_file_map(selection.clip_data, selection.media);
    } catch (const std::exception& e) {
        out.clips = {};
        out.error = call_failure(e);
    }
    return out;
}

} // namespace mql
