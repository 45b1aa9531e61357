/*
 * Turns Pro Tools' replies about timeline files and clips into lookup maps, then uses them to
 * match EDL clip names to audio files. A clip name is tried in the clip-name map first and the
 * stem map second, and the first path found is widened to its sibling channel files. Clip-name
 * keys are lower-cased while stem keys keep their case, so building and lookup must treat names
 * alike. Matching only reads the maps.
 */
#include "timeline/session_media.h"

#include "ptsl/pt_commands.h"

#include "timeline/edl_parser.h"
#include "timeline/channel_names.h"

#include "base/platform/file_system.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace mql {

namespace {

// Folds A to Z only, whatever the locale; the bytes of non-ASCII UTF-8 characters pass through, so
// "É" and "é" stay different keys.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A JSON value as text: strings as they are, null as empty, anything else dumped.
std::string as_text(const ojson& v)
{
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    // A numeric id 7 becomes "7", the same key as the string "7", so ids match even if the two
    // replies type them differently.
    return v.dump();
}

void append_distinct(PathList& list, const std::string& path)
{
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}

// The pointer refers into the map and holds only while that entry exists unchanged.
const PathList* non_empty(const std::unordered_map<std::string, PathList>& map, const std::string& key)
{
    auto it = map.find(key);
    if (it == map.end() || it->second.empty()) return nullptr;
    return &it->second;
}

} // namespace

namespace {

// The final component of a path: either separator ends a component on Windows, "/" elsewhere.
std::string_view final_component(std::string_view path)
{
    const std::size_t cut = path.find_last_of(platform::PATH_SEPARATORS);
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// A bare file name gives an empty folder, so two bare names count as lying in the same one.
std::string_view folder_of(std::string_view path)
{
    const std::size_t cut = path.find_last_of(platform::PATH_SEPARATORS);
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
}

// The final component without its last extension. The extension starts at the
// last dot, unless every dot is a leading one.
std::string_view without_extension(std::string_view path)
{
    std::string_view name = final_component(path);
    const std::size_t first_other = name.find_first_not_of('.');
    const std::size_t dot = name.rfind('.');
    // ".wav" stays whole (dot at 0, first other character at 1), while "Dx_04.L.wav" is cut at its
    // last dot to "Dx_04.L", which leaves the channel suffix at the end for stripping.
    if (dot != std::string_view::npos && first_other != std::string_view::npos && dot > first_other)
        name = name.substr(0, dot);
    return name;
}

bool has_channel_suffix(std::string_view path)
{
    const std::string_view name = without_extension(path);
    return _strip_channel_suffix(name).size() != name.size();
}

} // namespace

std::string stem_key(std::string_view path) { return _strip_channel_suffix(without_extension(path)); }

std::vector<std::string> channel_files(const std::string& path, const std::vector<std::string>& candidates)
{
    // Starting with the path itself means the result is never empty, even when no candidate
    // qualifies.
    std::vector<std::string> out{path};
    if (has_channel_suffix(path)) {
        const std::string key = stem_key(path);
        const std::string_view folder = folder_of(path);
        for (const std::string& c : candidates)
            if (c != path && folder_of(c) == folder && has_channel_suffix(c) && stem_key(c) == key) out.push_back(c);
    }
    std::sort(out.begin(), out.end());  // byte order of UTF-8 is code-point order
    // Unique removes only neighbouring duplicates, so it depends on the sort above; it drops a
    // sibling that was listed twice.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string clip_display_name(const std::string& name)
{
    std::string base = _strip_channel_suffix(name);
    return base.empty() ? name : base;
}

SessionMediaMaps build_session_media_maps(const ojson& file_reply, const ojson& clip_reply)
{
    SessionMediaMaps maps;
    const ojson* locations = nullptr;
    if (file_reply.is_object()) {
        auto it = file_reply.find("file_locations");
        if (it != file_reply.end() && it->is_array()) locations = &*it;
    }
    if (locations) {
        for (const ojson& loc : *locations) {
            if (!loc.is_object() || !loc.contains("file_id") || !loc.contains("path")) continue;
            // This pass must finish before the clips are read, since they find their path by file
            // id. If an id occurs twice, the later path wins.
            maps.file_by_id[as_text(loc["file_id"])] = as_text(loc["path"]);
        }
    }

    const ojson* clips = nullptr;
    if (clip_reply.is_object()) {
        auto it = clip_reply.find("clips");
        // The fallback applies only when "clips" is absent; a "clips" value that is not an array
        // yields no clips.
        if (it == clip_reply.end()) it = clip_reply.find("clip_list");
        if (it != clip_reply.end() && it->is_array()) clips = &*it;
    }
    if (clips) {
        for (const ojson& clip : *clips) {
            if (!clip.is_object()) continue;
            const std::string name = clip.contains("clip_full_name") ? as_text(clip["clip_full_name"]) : "";
            const std::string id = clip.contains("file_id") ? as_text(clip["file_id"]) : "";
            if (name.empty() || id.empty()) continue;
            auto file = maps.file_by_id.find(id);
            if (file == maps.file_by_id.end()) continue;
            const std::string& path = file->second;
            const std::string key = lower(name);
            const std::string base_key = lower(_strip_channel_suffix(name));
            append_distinct(maps.clip_name_to_paths[key], path);
            // "Dx_04.L" is filed under "dx_04.l" and "dx_04", so the shared key can collect the
            // files of both "Dx_04.L" and "Dx_04.R".
            if (base_key != key) append_distinct(maps.clip_name_to_paths[base_key], path);
            append_distinct(maps.stem_to_paths[stem_key(path)], path);
        }
    }

    // Adds files that no clip led to, including locations without a file id. Running after the
    // clip pass keeps files used by clips at the front of each stem list, and lookup starts from
    // the front.
    if (locations) {
        for (const ojson& loc : *locations) {
            if (!loc.is_object() || !loc.contains("path")) continue;
            const std::string path = as_text(loc["path"]);
            if (path.empty()) continue;
            append_distinct(maps.stem_to_paths[stem_key(path)], path);
        }
    }
    return maps;
}

SessionMediaMaps enumerate_session_media(PTSLClient& client, double timeout_s)
{
    const ojson files = pt::timeline_files(client, timeout_s);
    const ojson clips = pt::clip_list(client, timeout_s);
    return build_session_media_maps(files, clips);
}

std::optional<std::vector<std::string>> resolve_clip_paths(const SessionMediaMaps& maps,
                                                           const std::string& clip_name)
{
    const std::string base = _strip_channel_suffix(clip_name);
    // The full name goes first so that "Dx_04.R" finds its own file before the shared key "dx_04",
    // whose list may begin with another channel.
    const PathList* found = non_empty(maps.clip_name_to_paths, lower(clip_name));
    if (!found) found = non_empty(maps.clip_name_to_paths, lower(base));
    if (!found) found = non_empty(maps.stem_to_paths, clip_name);
    if (!found) found = non_empty(maps.stem_to_paths, base);
    if (!found) return std::nullopt;

    // Only the first path counts from here on; other matches survive only as its channel siblings.
    // For "Dx_04.L" the stem list of "Dx_04" also offers "Dx_04.R.wav", so both files are returned
    // if they share a folder.
    auto widened = maps.stem_to_paths.find(stem_key(found->front()));
    return channel_files(found->front(), widened != maps.stem_to_paths.end() ? widened->second : *found);
}

ResolveResult _build_resolved_map(const ClipData& clip_data, const SessionMediaMaps& maps,
                                  ScanClock::time_point t0)
{
    ResolveResult out;
    std::int64_t clips = 0;
    for (const auto& [track, records] : clip_data) {
        for (const ClipRecord& clip : records) {
            ++clips;
            const std::string display = clip_display_name(clip.name);
            // "Dx_04.L" and "Dx_04.R" share the display name "Dx_04", so the second is counted but
            // not looked up. Matched can therefore be lower than clips even when every clip
            // resolves. A clip that failed leaves no entry, so a later one with the same display
            // name still gets its try.
            if (out.resolved.contains(display)) continue;  // the earlier clip's entry stays
            auto paths = resolve_clip_paths(maps, clip.name);
            if (!paths) continue;
            out.resolved.insert_or_assign(display, std::move(*paths));
        }
    }
    const double elapsed = std::chrono::duration<double>(ScanClock::now() - t0).count();
    out.stats.empty = false;
    out.stats.files = static_cast<std::int64_t>(maps.file_by_id.size());
    out.stats.clips = clips;
    out.stats.matched = static_cast<std::int64_t>(out.resolved.size());
    out.stats.seconds = std::round(elapsed * 100.0) / 100.0;
    return out;
}

std::string format_scan_seconds(double seconds)
{
    const double rounded = std::round(seconds * 100.0) / 100.0;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, rounded);
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buf, res.ptr);
}

} // namespace mql
