#pragma once
// Where every resolved audio file should go: the plan from stacked naming
// elements, the template-folder tree, the overlay of what already exists at the
// destination, and the auto-assignment of unsorted files by shared words.
//
// All of it works on PreviewModel, a widget-free picture of the destination tree
// and the unsorted panel; the sort dialog fills its widgets from it and reads
// them back into it.
#include "base/ordered_map.h"
#include "base/platform/file_system.h"
#include "timeline/clip_data.h"
#include "timeline/session_media.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mql {

inline constexpr char PATH_SEP = platform::PATH_SEP;

// Folder subpath relative to the destination root ("." for the root itself) ->
// the source paths planned there. Keys in order of first appearance.
using SortPlan = OrderedMap<std::string, std::vector<std::string>>;

// Text of one element for one clip (track name, 1-based index in its track);
// nullopt for no value. The dialog binds it to the naming composer.
using ElementValueFn =
    std::function<std::optional<std::string>(const std::string& element_id, const std::string& track_name,
                                              std::int64_t clip_index)>;

// ---- Folder names from outside input ------------------------------------------
// The components of a subpath that may be used under the destination root: control
// characters (U+0000 to U+001F, U+007F) first replaced by "_", then split at the
// platform's separators ("/", and "\" on Windows), with empty, "." and ".."
// components dropped and, on Windows, a drive prefix ("C:") taken off. Nothing
// that is left can leave the root.
std::vector<std::string> safe_components(std::string_view subpath);
// The same components joined by PATH_SEP; empty for the root itself.
std::string safe_subpath(std::string_view subpath);

// ---- Clip positions -----------------------------------------------------------
struct ClipPosition {
    std::string track;
    std::int64_t index = 1;
    bool operator==(const ClipPosition&) const = default;
};
// Display name -> (track, 1-based index); the last occurrence wins.
std::unordered_map<std::string, ClipPosition> clip_positions(const ClipData& clip_data);
// Source path -> position of the last clip whose display name lists it.
std::unordered_map<std::string, ClipPosition> path_positions(const ClipData& clip_data,
                                                             const ResolvedMap& resolved);

// ---- Plan from levels -----------------------------------------------------------
struct PlanResult {
    SortPlan plan;
    std::vector<std::string> unresolved;  // display names with a level lacking a value
};
// Levels that are uniform (at most one value among the clips with values) or
// varying are cut into runs of neighbours with the same mark; each run is one
// path segment, its values joined by "_". Needs at least one level.
PlanResult compute_plan(const std::vector<std::string>& levels, const ResolvedMap& resolved,
                        const ClipData& clip_data, const ElementValueFn& value);

// ---- The preview model ------------------------------------------------------------
struct PreviewItem {
    enum class Kind { Folder, File, Existing };
    Kind kind = Kind::Folder;
    std::string label;   // folder name, or the file name (without the leading spaces)
    std::string data;    // folder subpath, source path, or existing file's path
    bool existing = false;  // drawn in the "already there" colour
    bool expanded = false;
    std::vector<std::unique_ptr<PreviewItem>> children;

    PreviewItem* add_child(std::unique_ptr<PreviewItem> child);
    static std::unique_ptr<PreviewItem> folder(std::string label, std::string subpath);
    static std::unique_ptr<PreviewItem> file(std::string src_path);
    static std::unique_ptr<PreviewItem> existing_file(std::string path);
};

struct PreviewModel {
    std::vector<std::unique_ptr<PreviewItem>> top;
    std::vector<std::string> unsorted;  // source paths of the unsorted panel, in order

    PreviewItem* add_top(std::unique_ptr<PreviewItem> item);
};

std::string file_name_of(std::string_view path);

// Chip-mode preview: the root bucket "." and, with levels, the planned folders
// (subpaths in ascending order, "/" and "\" in values nesting) with their files;
// unresolved clips' files unsorted. Without levels every file is unsorted.
PreviewModel chip_preview(const std::vector<std::string>& levels, const ResolvedMap& resolved,
                          const ClipData& clip_data, const ElementValueFn& value);
// Template-mode tree: the template root's directories (names in ascending order,
// hidden ones skipped), every resolved file unsorted.
PreviewModel template_tree(const std::string& template_root, const ResolvedMap& resolved);
// Marks and adds what exists under `dest_root`: existing folders turn blue, new
// ones are added, files in indexed folders become "existing" items. False (and
// nothing done) when `dest_root` is empty or not a directory.
bool overlay_existing_dest(PreviewModel& model, const std::string& dest_root);

// Subpaths of all folders in pre-order (top level first, through folders only),
// empty subpaths left out.
std::vector<std::string> collect_folder_subpaths(const PreviewModel& model);
// First folder in that pre-order with this subpath.
PreviewItem* find_folder_item(PreviewModel& model, const std::string& subpath);

// Lower-cased pieces of `text` split at "_", "-", white space, "/" and "\", at
// least 2 characters long, each once.
std::vector<std::string> tokens_of(std::string_view text);
// Puts each unsorted file into the folder whose subpath shares the most words
// with its clip's element values (all of `element_ids`); ties go to the first
// folder in pre-order. Files sharing no word stay unsorted.
void auto_assign(PreviewModel& model, const ResolvedMap& resolved, const ClipData& clip_data,
                 const std::vector<std::string>& element_ids, const ElementValueFn& value);

// The plan as the tree holds it: files under folders, "." for an empty subpath.
struct ReadPlan {
    SortPlan plan;
    std::vector<std::string> orphans;  // files without a folder parent
};
ReadPlan read_plan(const PreviewModel& model);

} // namespace mql
