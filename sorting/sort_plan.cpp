/*
 * Builds a PreviewModel of the destination tree, either from naming levels (compute_plan, then
 * chip_preview) or from a template folder (template_tree). The result can then be overlaid with
 * what is on disk, have its unsorted files assigned by shared words, and be read back as a
 * SortPlan. Folders are identified throughout by their subpath, kept in PreviewItem::data and
 * joined with PATH_SEP. The tree owns its items through unique_ptr, so the raw pointers in the
 * indexes stay valid while items are added, but not once an item is removed.
 */
#include "sorting/sort_plan.h"


#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_set>

namespace mql {

namespace fs = std::filesystem;

namespace {

constexpr const char* ROOT_SUBPATH = ".";
// The scanned root is depth 0. Folders at depth 64 are still listed, and their subfolders get an
// item but are not entered.
constexpr int MAX_SCAN_DEPTH = 64;

std::string join(const std::vector<std::string>& parts, std::string_view sep)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// Directory entries of `dir`, ascending by name, hidden ones left out. Empty
// when the directory cannot be listed.
std::vector<fs::directory_entry> listed_entries(const fs::path& dir)
{
    std::vector<fs::directory_entry> out;
    std::error_code ec;
    // The error_code overloads keep an unreadable folder from throwing out of the scan.
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = platform::from_path(it->path().filename());
        if (name.empty() || name[0] == '.') continue;
        out.push_back(*it);
    }
    // A failed increment also makes the iterator equal to the end, so the loop can stop without
    // reaching its own check. Testing again here drops a partial listing instead of passing it off
    // as complete.
    if (ec) out.clear();
    // Directory iteration has no specified order; sorting makes the tree the same on each run.
    std::sort(out.begin(), out.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return platform::from_path(a.path().filename()) < platform::from_path(b.path().filename());
    });
    return out;
}

bool is_dir(const fs::directory_entry& e)
{
    std::error_code ec;
    return e.is_directory(ec);  // follows links: a link to a directory counts as one
}

bool is_regular(const fs::directory_entry& e)
{
    std::error_code ec;
    return e.is_regular_file(ec);
}

// Canonical identity of a directory, for link-cycle protection.
std::string canonical_of(const fs::path& p)
{
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    // When the path cannot be resolved it stands for itself, so cycle detection then compares
    // spellings only.
    return platform::from_path(ec ? p : c);
}

// Calls visit on a folder before its children. The visitor gets a mutable item even from a const
// model, since constness does not pass through unique_ptr. It may add children to the item it is
// given, but not to a list further up, which is being iterated at that moment.
void preorder_folders(const std::vector<std::unique_ptr<PreviewItem>>& items,
                      const std::function<void(PreviewItem&)>& visit)
{
    for (const auto& item : items) {
        if (item->kind != PreviewItem::Kind::Folder) continue;
        visit(*item);
        preorder_folders(item->children, visit);
    }
}

// Get or create the folder of a planned subpath (components split at "/" and "\"),
// indexed by the normalised keys. A subpath without usable components is the root.
PreviewItem* folder_for(PreviewModel& model, std::unordered_map<std::string, PreviewItem*>& index,
                        const std::string& subpath)
{
    const std::vector<std::string> parts = safe_components(subpath);
    if (parts.empty()) return index.at(ROOT_SUBPATH);
    PreviewItem* parent = nullptr;
    std::string key;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) key += PATH_SEP;
        key += parts[i];
        auto it = index.find(key);
        if (it != index.end()) {
            parent = it->second;
            continue;
        }
        auto item = PreviewItem::folder(parts[i], key);
        item->expanded = true;
        PreviewItem* raw = parent ? parent->add_child(std::move(item)) : model.add_top(std::move(item));
        index.emplace(key, raw);
        parent = raw;
    }
    return parent;
}

// The same seen set has to be passed for the whole life of one model's unsorted list, as it alone
// keeps duplicates out.
void add_unsorted_once(PreviewModel& model, std::unordered_set<std::string>& seen, const std::string& path)
{
    if (seen.insert(path).second) model.unsorted.push_back(path);
}

std::unique_ptr<PreviewItem> root_bucket()
{
    auto root = PreviewItem::folder(ROOT_SUBPATH, ROOT_SUBPATH);
    root->expanded = true;
    return root;
}

// Adds the subfolders of dir below parent, or at the top level when parent is null. stack holds
// the canonical paths of the folders now being descended through, not of all those visited, so two
// sibling links to one directory are both scanned.
void scan_template(const fs::path& dir, const std::string& rel, PreviewItem* parent, PreviewModel& model,
                   std::vector<std::string>& stack, int depth)
{
    if (depth > MAX_SCAN_DEPTH) return;
    for (const auto& entry : listed_entries(dir)) {
        if (!is_dir(entry)) continue;
        const std::string name = platform::from_path(entry.path().filename());
        const std::string sub = rel.empty() ? name : rel + PATH_SEP + name;
        auto item = PreviewItem::folder(name, sub);
        item->expanded = true;
        PreviewItem* raw = parent ? parent->add_child(std::move(item)) : model.add_top(std::move(item));
        const std::string id = canonical_of(entry.path());
        // The item was added before this test, so a link to an ancestor still shows as a folder
        // but is not entered.
        if (std::find(stack.begin(), stack.end(), id) != stack.end()) continue;  // a link back up
        stack.push_back(id);
        scan_template(entry.path(), sub, raw, model, stack, depth + 1);
        stack.pop_back();
    }
}

// Walks the destination and merges it into the tree through index, which maps subpath to folder. A
// directory is indexed before the descent, so that its files and subfolders find their parent by
// rel.
void scan_dest(const fs::path& dir, const std::string& rel, PreviewModel& model,
               std::unordered_map<std::string, PreviewItem*>& index, std::vector<std::string>& stack, int depth)
{
    if (depth > MAX_SCAN_DEPTH) return;
    for (const auto& entry : listed_entries(dir)) {
        const std::string name = platform::from_path(entry.path().filename());
        if (is_dir(entry)) {
            const std::string sub = rel.empty() ? name : rel + PATH_SEP + name;
            auto it = index.find(sub);
            if (it != index.end()) {
                // A planned folder that is already on disk is marked, not added a second time.
                it->second->existing = true;
            } else {
                auto item = PreviewItem::folder(name, sub);
                item->existing = true;
                item->expanded = true;
                auto parent = rel.empty() ? index.end() : index.find(rel);
                PreviewItem* raw = parent != index.end() ? parent->second->add_child(std::move(item))
                                                         : model.add_top(std::move(item));
                index[sub] = raw;
            }
            const std::string id = canonical_of(entry.path());
            if (std::find(stack.begin(), stack.end(), id) != stack.end()) continue;
            stack.push_back(id);
            scan_dest(entry.path(), sub, model, index, stack, depth + 1);
            stack.pop_back();
        } else if (is_regular(entry)) {
            // An empty rel means the destination root itself: its loose files get no item, even
            // when the model has a "." bucket.
            auto it = rel.empty() ? index.end() : index.find(rel);
            if (it != index.end()) it->second->add_child(PreviewItem::existing_file(platform::from_path(entry.path())));
        }
    }
}

} // namespace

// ---- Folder names ---------------------------------------------------------------

std::vector<std::string> safe_components(std::string_view raw)
{
    // Control characters first: a NUL would cut the name short in the system call
    // ("..\0x" would become ".."), the others have no place in a folder name.
    std::string subpath(raw);
    for (char& ch : subpath)
        if (platform::has_control_character(std::string_view(&ch, 1))) ch = '_';
    std::vector<std::string> out;
    std::size_t pos = 0;
    // The bound includes size(), so empty text or a trailing separator yields one last empty
    // component, which is dropped below. "a//../b" gives "a" and "b": ".." is removed, not
    // resolved against "a".
    while (pos <= subpath.size()) {
        std::size_t end = subpath.find_first_of(platform::PATH_SEPARATORS, pos);
        if (end == std::string::npos) end = subpath.size();
        std::string_view c = std::string_view(subpath).substr(pos, end - pos);
        // The prefix has to go before the dot test: where drive prefixes apply, "C:.." becomes
        // ".." and is then dropped.
        if (platform::has_drive_prefix(c)) c.remove_prefix(2);
        if (!c.empty() && c != "." && c != "..") out.emplace_back(c);
        pos = end + 1;
    }
    return out;
}

std::string safe_subpath(std::string_view subpath)
{
    return join(safe_components(subpath), std::string(1, PATH_SEP));
}

std::string file_name_of(std::string_view path)
{
    // A path without a separator is returned whole; one that ends in a separator gives an empty
    // name.
    const std::size_t cut = path.find_last_of(platform::PATH_SEPARATORS);
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// ---- Positions ---------------------------------------------------------------------

std::unordered_map<std::string, ClipPosition> clip_positions(const ClipData& clip_data)
{
    std::unordered_map<std::string, ClipPosition> out;
    for (const auto& [track, clips] : clip_data) {
        std::int64_t index = 0;
        // Plain assignment lets later clips overwrite earlier ones: for clips A, B, A on one
        // track, A ends with index 3.
        for (const ClipRecord& clip : clips) out[clip_display_name(clip.name)] = {track, ++index};
    }
    return out;
}

std::unordered_map<std::string, ClipPosition> path_positions(const ClipData& clip_data,
                                                             const ResolvedMap& resolved)
{
    std::unordered_map<std::string, ClipPosition> out;
    for (const auto& [track, clips] : clip_data) {
        std::int64_t index = 0;
        for (const ClipRecord& clip : clips) {
            // Counted before the lookup, so clips without resolved files still take up an index
            // and the numbers match clip_positions.
            ++index;
            if (const auto* paths = resolved.find(clip_display_name(clip.name)))
                for (const std::string& p : *paths) out[p] = {track, index};
        }
    }
    return out;
}

// ---- Plan ----------------------------------------------------------------------------

PlanResult compute_plan(const std::vector<std::string>& levels, const ResolvedMap& resolved,
                        const ClipData& clip_data, const ElementValueFn& value)
{
    PlanResult out;
    const auto positions = clip_positions(clip_data);
    struct Valued {
        // Points into resolved, which must stay unchanged until the plan is built.
        const std::vector<std::string>* paths;
        std::vector<std::string> values;
    };
    std::vector<Valued> valued;
    for (const auto& [display, paths] : resolved) {
        // A display name with no known position keeps the defaults, an empty track and index 1,
        // and value decides whether that yields text.
        ClipPosition pos;
        if (auto it = positions.find(display); it != positions.end()) pos = it->second;
        std::vector<std::string> values;
        bool ok = true;
        for (const std::string& level : levels) {
            std::optional<std::string> v = value(level, pos.track, pos.index);
            // One missing or empty value makes the whole clip unresolved. Such clips are also left
            // out of the uniform test below, so they cannot change the folder layout of the
            // others.
            if (!v || v->empty()) {
                ok = false;
                break;
            }
            values.push_back(std::move(*v));
        }
        if (ok) valued.push_back({&paths, std::move(values)});
        else out.unresolved.push_back(display);
    }

    std::vector<bool> uniform(levels.size(), true);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        std::set<std::string> distinct;
        for (const Valued& v : valued) {
            distinct.insert(v.values[i]);
            if (distinct.size() > 1) break;
        }
        uniform[i] = distinct.size() <= 1;
    }
    // Runs: [begin, end) of neighbouring levels with the same mark.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // The first level of a run stands for its mark, because a run only grows while the marks
        // are equal.
        if (runs.empty() || uniform[runs.back().first] != uniform[i]) runs.push_back({i, i + 1});
        else runs.back().second = i + 1;
    }

    const std::string sep(1, PATH_SEP);
    std::unordered_set<std::string> listed;  // subpath + '\0' + path
    for (const Valued& v : valued) {
        std::vector<std::string> segments;
        for (const auto& [b, e] : runs) {
            std::vector<std::string> run(v.values.begin() + static_cast<std::ptrdiff_t>(b),
                                         v.values.begin() + static_cast<std::ptrdiff_t>(e));
            segments.push_back(join(run, "_"));
        }
        const std::string subpath = join(segments, sep);
        std::vector<std::string>& list = out.plan[subpath];
        for (const std::string& p : *v.paths)
            if (listed.insert(subpath + '\0' + p).second) list.push_back(p);
    }
    return out;
}

// ---- Model -------------------------------------------------------------------------

PreviewItem* PreviewItem::add_child(std::unique_ptr<PreviewItem> child)
{
    // The returned pointer is to the heap item, so it survives later growth of children.
    children.push_back(std::move(child));
    return children.back().get();
}

std::unique_ptr<PreviewItem> PreviewItem::folder(std::string label, std::string subpath)
{
    auto item = std::make_unique<PreviewItem>();
    item->kind = Kind::Folder;
    item->label = std::move(label);
    item->data = std::move(subpath);
    return item;
}

std::unique_ptr<PreviewItem> PreviewItem::file(std::string src_path)
{
    auto item = std::make_unique<PreviewItem>();
    item->kind = Kind::File;
    // The label must be taken before the next line moves the path away.
    item->label = file_name_of(src_path);
    item->data = std::move(src_path);
    return item;
}

std::unique_ptr<PreviewItem> PreviewItem::existing_file(std::string path)
{
    auto item = std::make_unique<PreviewItem>();
    item->kind = Kind::Existing;
    item->label = file_name_of(path);
    item->data = std::move(path);
    item->existing = true;
    return item;
}

PreviewItem* PreviewModel::add_top(std::unique_ptr<PreviewItem> item)
{
    top.push_back(std::move(item));
    return top.back().get();
}

PreviewModel chip_preview(const std::vector<std::string>& levels, const ResolvedMap& resolved,
                          const ClipData& clip_data, const ElementValueFn& value)
{
    PreviewModel model;
    std::unordered_map<std::string, PreviewItem*> index;
    // The bucket is added first, so it heads the tree and is there for subpaths without usable
    // components.
    index.emplace(ROOT_SUBPATH, model.add_top(root_bucket()));
    std::unordered_set<std::string> seen;

    if (levels.empty()) {
        for (const auto& [display, paths] : resolved)
            for (const std::string& p : paths) add_unsorted_once(model, seen, p);
        return model;
    }

    PlanResult planned = compute_plan(levels, resolved, clip_data, value);
    std::vector<const std::pair<std::string, std::vector<std::string>>*> entries;
    // Sorts pointers rather than the plan itself, whose keys are in order of first appearance;
    // planned.plan must not change while they are in use.
    for (const auto& entry : planned.plan) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* entry : entries) {
        PreviewItem* folder = folder_for(model, index, entry->first);
        std::vector<std::string> paths = entry->second;
        std::sort(paths.begin(), paths.end());
        for (std::string& p : paths) folder->add_child(PreviewItem::file(std::move(p)));
    }
    for (const std::string& display : planned.unresolved)
        for (const std::string& p : resolved.at(display)) add_unsorted_once(model, seen, p);
    return model;
}

PreviewModel template_tree(const std::string& template_root, const ResolvedMap& resolved)
{
    PreviewModel model;
    if (!template_root.empty()) {
        const fs::path root = platform::to_path(template_root);
        // Starting the stack with the root lets a link back to the template folder be recognised
        // at the first level.
        std::vector<std::string> stack{canonical_of(root)};
        scan_template(root, "", nullptr, model, stack, 0);
    }
    std::unordered_set<std::string> seen;
    for (const auto& [display, paths] : resolved)
        for (const std::string& p : paths) add_unsorted_once(model, seen, p);
    return model;
}

bool overlay_existing_dest(PreviewModel& model, const std::string& dest_root)
{
    std::error_code ec;
    const fs::path root = platform::to_path(dest_root);
    if (dest_root.empty() || !fs::is_directory(root, ec)) return false;
    std::unordered_map<std::string, PreviewItem*> index;
    // If two folders share a subpath, the later one in pre-order takes the index entry.
    preorder_folders(model.top, [&](PreviewItem& f) { index[f.data] = &f; });
    std::vector<std::string> stack{canonical_of(root)};
    scan_dest(root, "", model, index, stack, 0);
    return true;
}

std::vector<std::string> collect_folder_subpaths(const PreviewModel& model)
{
    std::vector<std::string> out;
    preorder_folders(model.top, [&](PreviewItem& f) {
        if (!f.data.empty()) out.push_back(f.data);
    });
    return out;
}

PreviewItem* find_folder_item(PreviewModel& model, const std::string& subpath)
{
    PreviewItem* found = nullptr;
    preorder_folders(model.top, [&](PreviewItem& f) {
        // The walk cannot stop early, so the !found test is what keeps the first match.
        if (!found && f.data == subpath) found = &f;
    });
    return found;
}

std::vector<std::string> tokens_of(std::string_view text)
{
    std::vector<std::string> out;
    std::string piece;
    auto flush = [&] {
        // Length is counted in bytes, so a single letter stored as two UTF-8 bytes passes.
        // "Kick_In-01 kick" gives "kick", "in", "01".
        if (piece.size() >= 2 && std::find(out.begin(), out.end(), piece) == out.end()) out.push_back(piece);
        piece.clear();
    };
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '_' || c == '-' || c == '/' || c == '\\' || c == ' ' || (c >= '\t' && c <= '\r')) {
            flush();
        } else {
            // Only ASCII letters are lowered; other bytes pass unchanged, which leaves multi-byte
            // characters intact.
            piece += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : ch;
        }
    }
    // The last piece has no separator after it, so it is flushed here.
    flush();
    return out;
}

// Scores each folder by how many of the clip's words occur in its subpath. A clip with the words
// "drums" and "kick" scores 1 for "Drums" and 2 for "Drums/Kick", so the deeper folder wins; with
// "drums" alone both score 1 and "Drums" wins as the earlier one.
void auto_assign(PreviewModel& model, const ResolvedMap& resolved, const ClipData& clip_data,
                 const std::vector<std::string>& element_ids, const ElementValueFn& value)
{
    if (model.unsorted.empty()) return;
    const std::vector<std::string> subpaths = collect_folder_subpaths(model);
    if (subpaths.empty()) return;
    const auto positions = path_positions(clip_data, resolved);

    // Words of every folder, once; words of every clip position, once.
    std::vector<std::unordered_set<std::string>> folder_tokens;
    folder_tokens.reserve(subpaths.size());
    for (const std::string& sp : subpaths) {
        auto t = tokens_of(sp);
        folder_tokens.emplace_back(t.begin(), t.end());
    }
    std::unordered_map<std::string, std::vector<std::string>> clip_token_cache;
    auto clip_tokens = [&](const ClipPosition& pos) -> const std::vector<std::string>& {
        // The separator keeps track "T1" with index 2 apart from track "T" with index 12.
        const std::string key = pos.track + '\x1f' + std::to_string(pos.index);
        auto it = clip_token_cache.find(key);
        if (it != clip_token_cache.end()) return it->second;
        std::vector<std::string> words;
        for (const std::string& id : element_ids) {
            std::optional<std::string> v = value(id, pos.track, pos.index);
            if (!v || v->empty()) continue;
            for (std::string& w : tokens_of(*v))
                if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(std::move(w));
        }
        // References to unordered_map elements survive rehashing, so the caller may hold this one
        // while the cache grows.
        return clip_token_cache.emplace(key, std::move(words)).first->second;
    };

    std::vector<std::string> remaining;
    for (const std::string& path : model.unsorted) {
        ClipPosition pos;
        if (auto it = positions.find(path); it != positions.end()) pos = it->second;
        const auto& words = clip_tokens(pos);
        int best = 0;
        std::size_t best_i = 0;
        for (std::size_t i = 0; i < subpaths.size(); ++i) {
            int score = 0;
            for (const std::string& w : words) score += folder_tokens[i].count(w) ? 1 : 0;
            // The strict comparison gives ties to the earlier folder and leaves a score of 0
            // without a match.
            if (score > best) {
                best = score;
                best_i = i;
            }
        }
        PreviewItem* folder = best >= 1 ? find_folder_item(model, subpaths[best_i]) : nullptr;
        if (!folder) {
            remaining.push_back(path);
            continue;
        }
        // Only file items are added here, so subpaths and folder_tokens stay aligned with the
        // tree's folders during the loop.
        folder->add_child(PreviewItem::file(path));
        folder->expanded = true;
    }
    // Replaced after the loop, because the loop iterates over this very list.
    model.unsorted = std::move(remaining);
}

ReadPlan read_plan(const PreviewModel& model)
{
    ReadPlan out;
    // A std::function because the lambda calls itself by name. Existing items match neither
    // branch, so files already at the destination never enter the plan.
    std::function<void(const PreviewItem&, const PreviewItem*)> walk = [&](const PreviewItem& item,
                                                                           const PreviewItem* parent) {
        if (item.kind == PreviewItem::Kind::Folder) {
            for (const auto& c : item.children) walk(*c, &item);
        } else if (item.kind == PreviewItem::Kind::File) {
            if (parent && parent->kind == PreviewItem::Kind::Folder)
                out.plan[parent->data.empty() ? std::string(ROOT_SUBPATH) : parent->data].push_back(item.data);
            else
                out.orphans.push_back(item.data);
        }
    };
    for (const auto& item : model.top) walk(*item, nullptr);
    return out;
}

} // namespace mql
