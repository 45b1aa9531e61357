/*
 * Turns a JSON session description into a checked in-memory model and back, and derives a clip
 * list from that model. Loading parses the text, then checks it field by field and throws
 * SessionError at the first broken rule. Later code can therefore rely on unique file ids and
 * track names, clips sorted by start, and one known file id per channel. Files are read before
 * tracks because clips refer to them by id. Saving builds the JSON again and replaces the target
 * through a temporary file, so the old content stays until the new one is complete.
 */
#include "session_model.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

namespace mql::sim {

namespace fs = std::filesystem;

namespace {

// Compared character for character, so "24" or "24 frame" is refused.
const std::vector<std::string> TIMECODE_FORMATS = {
    "23.976 Frame", "24 Frame", "25 Frame", "29.97 Frame", "29.97 Drop Frame",
    "30 Frame", "30 Drop Frame", "47.952 Frame", "48 Frame", "50 Frame",
    "59.94 Frame", "59.94 Drop Frame", "60 Frame", "60 Drop Frame",
    "100 Frame", "119.88 Frame", "119.88 Drop Frame", "120 Frame", "120 Drop Frame"};

// The error text for an unknown state in session_from_json repeats these names by hand, so a new
// state has to be added in both places.
const std::vector<std::string> TRACK_STATES = {"Inactive", "Hidden", "Muted", "Solo", "SoloSafe"};

// Being noreturn, it lets a function such as get_int end in a call to it without returning a
// value.
[[noreturn]] void fail(const std::string& what) { throw SessionError(what); }

// A missing key and an explicit null both give the fallback. Besides JSON integers it takes floats
// without a fraction (48000.0) and numbers written as strings ("48000"), while 0.5 fails with the
// key and its place in the message.
std::int64_t get_int(const ojson& obj, const char* key, std::int64_t fallback, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return fallback;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (d == static_cast<double>(static_cast<std::int64_t>(d))) return static_cast<std::int64_t>(d);
    }
    if (it->is_string()) {
        const std::string s = it->get<std::string>();
        try {
            std::size_t used = 0;
            const long long v = std::stoll(s, &used);
            // stoll stops quietly at the first character it cannot use. For "480x" it returns 480
            // with used at 3, which differs from the size 4, so the text is refused.
            if (used == s.size()) return v;
        } catch (const std::exception&) {
        }
    }
    fail(where + ": \"" + key + "\" must be a whole number");
}

std::string get_string(const ojson& obj, const char* key, const std::string& fallback, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return fallback;
    if (!it->is_string()) fail(where + ": \"" + key + "\" must be a text");
    return it->get<std::string>();
}

// Unlike get_int this converts nothing: 1 or "true" is an error.
bool get_bool(const ojson& obj, const char* key, bool fallback, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) fail(where + ": \"" + key + "\" must be true or false");
    return it->get<bool>();
}

// Returns a reference, so a missing list needs the static empty one to refer to. Otherwise the
// result points into obj, which must outlive the loop over it.
const ojson& get_array(const ojson& obj, const char* key, const std::string& where) {
    static const ojson empty = ojson::array();
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return empty;
    if (!it->is_array()) fail(where + ": \"" + key + "\" must be a list");
    return *it;
}

} // namespace

bool is_known_timecode_format(const std::string& format) {
    return std::find(TIMECODE_FORMATS.begin(), TIMECODE_FORMATS.end(), format) != TIMECODE_FORMATS.end();
}

// The order within each list matters: build_clip_list pairs the n-th suffix with a clip's n-th
// file id, and session_from_json takes the size as the number of ids required. Mono therefore
// holds one empty suffix, not an empty list. An unknown layout throws.
std::vector<std::string> layout_channels(const std::string& layout) {
    static const std::map<std::string, std::vector<std::string>> layouts = {
        {"Mono", {""}},
        {"Stereo", {"L", "R"}},
        {"LCR", {"L", "C", "R"}},
        {"Quad", {"L", "R", "Ls", "Rs"}},
        {"LCRS", {"L", "C", "R", "S"}},
        {"5.0", {"L", "C", "R", "Ls", "Rs"}},
        {"5.1", {"L", "C", "R", "Ls", "Rs", "LFE"}},
        {"7.1", {"L", "C", "R", "Lss", "Rss", "Lrs", "Rrs", "LFE"}},
    };
    auto it = layouts.find(layout);
    if (it == layouts.end()) fail("unknown track layout \"" + layout + "\"");
    return it->second;
}

// The pointer leads into the files vector, so adding or removing files can leave it dangling.
const AudioFile* Session::find_file(const std::string& id) const {
    for (const auto& f : files)
        if (f.id == id) return &f;
    return nullptr;
}

AudioFile* Session::find_file(const std::string& id) {
    for (auto& f : files)
        if (f.id == id) return &f;
    return nullptr;
}

bool Session::file_on_timeline(const AudioFile& file) const {
    // An explicit value wins, even false. Only when none was given do the clips decide.
    if (file.on_timeline) return *file.on_timeline;
    for (const auto& t : tracks)
        for (const auto& c : t.clips)
            if (std::find(c.file_ids.begin(), c.file_ids.end(), file.id) != c.file_ids.end()) return true;
    return false;
}

Session session_from_json(const ojson& doc, const fs::path& file) {
    if (!doc.is_object()) fail("the session file must hold a JSON object");
    Session s;
    // Made absolute once, so that relative audio paths do not shift with the working directory.
    // With an empty path the base is empty too, and relative audio paths stay relative.
    s.file = file.empty() ? fs::path() : fs::absolute(file).lexically_normal();
    const fs::path base = s.file.parent_path();
    const std::string top = "session";

    s.name = get_string(doc, "session_name", "", top);
    // For example, demo.json without a "session_name" becomes the session "demo".
    if (s.name.empty()) s.name = s.file.stem().string();
    if (s.name.empty()) fail("session: \"session_name\" is missing");
    const std::int64_t rate = get_int(doc, "sample_rate", 48000, top);
    // Checked while still 64 bits wide, so the narrowing to int below cannot change the value.
    if (rate < 8000 || rate > 768000) fail("session: unsupported sample rate " + std::to_string(rate));
    s.sample_rate = static_cast<int>(rate);
    const std::int64_t depth = get_int(doc, "bit_depth", 24, top);
    if (depth != 16 && depth != 24 && depth != 32) fail("session: bit depth must be 16, 24 or 32");
    s.bit_depth = static_cast<int>(depth);
    s.timecode_format = get_string(doc, "timecode_format", "24 Frame", top);
    if (!is_known_timecode_format(s.timecode_format))
        fail("session: unknown timecode format \"" + s.timecode_format + "\" (for example \"23.976 Frame\")");
    s.start_timecode = get_string(doc, "start_timecode", "01:00:00:00", top);
    // The last separator may be a colon or a semicolon, so both 01:00:00:00 and 01:00:00;00 match.
    static const std::regex tc_re(R"(\d\d:\d\d:\d\d[:;]\d\d)");
    if (!std::regex_match(s.start_timecode, tc_re))
        fail("session: start timecode \"" + s.start_timecode + "\" is not HH:MM:SS:FF");

    // Filled by this loop and consulted again for every clip, so that no clip can name a file that
    // is not listed.
    std::set<std::string> ids;
    for (const auto& f : get_array(doc, "files", top)) {
        if (!f.is_object()) fail("session: every entry of \"files\" must be an object");
        AudioFile af;
        af.id = get_string(f, "id", "", "file");
        if (af.id.empty()) fail("file: \"id\" is missing");
        const std::string where = "file " + af.id;
        if (!ids.insert(af.id).second) fail(where + ": the id is used twice");
        af.path_text = get_string(f, "path", "", where);
        if (af.path_text.empty()) fail(where + ": \"path\" is missing");
        fs::path p(af.path_text);
        // path_text keeps the path as written for saving, while abs_path is resolved against the
        // session file's folder.
        af.abs_path = (p.is_absolute() ? p : base / p).lexically_normal();
        // Left unset when absent or null, because file_on_timeline treats "not given" differently
        // from false.
        if (f.contains("on_timeline") && !f["on_timeline"].is_null())
            af.on_timeline = get_bool(f, "on_timeline", false, where);
        s.files.push_back(std::move(af));
    }

    std::set<std::string> track_names;
    for (const auto& t : get_array(doc, "tracks", top)) {
        if (!t.is_object()) fail("session: every entry of \"tracks\" must be an object");
        Track tr;
        tr.name = get_string(t, "name", "", "track");
        if (tr.name.empty()) fail("track: \"name\" is missing");
        const std::string where = "track \"" + tr.name + "\"";
        if (!track_names.insert(tr.name).second) fail(where + ": two tracks have this name");
        tr.layout = get_string(t, "layout", "Mono", where);
        // This also validates the layout, since layout_channels throws for a name it does not
        // know.
        const std::size_t channels = layout_channels(tr.layout).size();
        tr.selected = get_bool(t, "selected", true, where);
        tr.comments = get_string(t, "comments", "", where);
        tr.user_delay = get_int(t, "user_delay", 0, where);
        for (const auto& st : get_array(t, "state", where)) {
            if (!st.is_string() ||
                std::find(TRACK_STATES.begin(), TRACK_STATES.end(), st.get<std::string>()) == TRACK_STATES.end())
                fail(where + ": unknown state " + st.dump() + " (Inactive, Hidden, Muted, Solo, SoloSafe)");
            tr.state.push_back(st.get<std::string>());
        }
        for (const auto& c : get_array(t, "clips", where)) {
            if (!c.is_object()) fail(where + ": every clip must be an object");
            Clip clip;
            clip.name = get_string(c, "name", "", where);
            if (clip.name.empty()) fail(where + ": a clip has no name");
            const std::string cw = where + ", clip \"" + clip.name + "\"";
            clip.start = get_int(c, "start", 0, cw);
            clip.end = get_int(c, "end", 0, cw);
            // The end is exclusive: a clip from 1000 to 5000 lasts 4000 samples, and an empty clip
            // is refused.
            if (clip.start < 0 || clip.end <= clip.start) fail(cw + ": needs 0 <= start < end");
            clip.fade_in = get_int(c, "fade_in", 0, cw);
            clip.fade_out = get_int(c, "fade_out", 0, cw);
            // The two fades may meet but not overlap: in a clip of 100 samples, 60 and 40 pass
            // while 60 and 41 fail.
            if (clip.fade_in < 0 || clip.fade_out < 0 || clip.fade_in + clip.fade_out > clip.end - clip.start)
                fail(cw + ": fades must be positive and fit inside the clip");
            clip.source_start = get_int(c, "source_start", 0, cw);
            if (clip.source_start < 0) fail(cw + ": \"source_start\" must not be negative");
            clip.muted = get_bool(c, "muted", false, cw);
            // A single id may be written as a plain string instead of a list. Saving turns it into
            // a list.
            auto fit = c.find("files");
            if (fit != c.end() && fit->is_string()) {
                clip.file_ids.push_back(fit->get<std::string>());
            } else {
                for (const auto& id : get_array(c, "files", cw)) {
                    if (!id.is_string()) fail(cw + ": \"files\" must list file ids");
                    clip.file_ids.push_back(id.get<std::string>());
                }
            }
            // Ids are needed per channel, so a Mono clip has one and a 5.1 clip six.
            // build_clip_list indexes the suffixes on the strength of this.
            if (clip.file_ids.size() != channels)
                fail(cw + ": a " + tr.layout + " clip needs " + std::to_string(channels) + " file id(s)");
            for (const auto& id : clip.file_ids)
                if (!ids.count(id)) fail(cw + ": unknown file id \"" + id + "\"");
            tr.clips.push_back(std::move(clip));
        }
        // The overlap checks below compare only clips next to each other in the list, so they
        // depend on this order.
        std::stable_sort(tr.clips.begin(), tr.clips.end(),
                         [](const Clip& a, const Clip& b) { return a.start < b.start; });
        // Neighbours may overlap: the overlap is their crossfade. It must leave
        // both clips some body and replace their own fades at that edge.
        for (std::size_t i = 1; i < tr.clips.size(); ++i) {
            const Clip& a = tr.clips[i - 1];
            const Clip& b = tr.clips[i];
            // Clips that merely touch, one ending at 100 and the next starting at 100, have no
            // crossfade.
            if (b.start >= a.end) continue;
            const std::string cw = where + ": clips \"" + a.name + "\" and \"" + b.name + "\"";
            if (a.fade_out || b.fade_in) fail(cw + " overlap (a crossfade) but also have their own fade there");
            // With a at 0 to 100 and b at 80 to 200, the crossfade covers 80 to 100. b's fade-out
            // must then be shorter than 100 and a's fade-in shorter than 80, so that some unfaded
            // body is left on both sides. Two clips with the same start always fail here or in the
            // check above.
            if (b.end - b.fade_out <= a.end || b.start <= a.start + a.fade_in)
                fail(cw + " overlap too much for a crossfade");
            if (i >= 2 && b.start < tr.clips[i - 2].end) fail(cw + ": three clips overlap");
            // The third clip may not even start where a ends: with clips at 0 to 100, 80 to 200
            // and 100 to 300, b would go from one crossfade straight into the next.
            if (i + 1 < tr.clips.size() && tr.clips[i + 1].start <= a.end) fail(cw + ": three clips overlap");
        }
        s.tracks.push_back(std::move(tr));
    }
    return s;
}

Session load_session(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) fail("cannot open session file " + file.string() + ": " + std::strerror(errno));
    std::stringstream buf;
    buf << in.rdbuf();
    ojson doc;
    // Only parsing is wrapped, to add the file name to the parser's message. Errors from
    // session_from_json already say where they arose and pass through unchanged.
    try {
        doc = ojson::parse(buf.str());
    } catch (const std::exception& e) {
        fail("session file " + file.string() + " is not valid JSON: " + e.what());
    }
    return session_from_json(doc, file);
}

// Optional fields are left out while they hold the value that session_from_json would fall back
// to, so a default changed there must change here as well. "selected" defaults to true and is
// written every time.
ojson session_to_json(const Session& s) {
    ojson doc;
    doc["session_name"] = s.name;
    doc["sample_rate"] = s.sample_rate;
    doc["bit_depth"] = s.bit_depth;
    doc["timecode_format"] = s.timecode_format;
    doc["start_timecode"] = s.start_timecode;
    ojson files = ojson::array();
    for (const auto& f : s.files) {
        ojson jf;
        jf["id"] = f.id;
        jf["path"] = f.path_text;
        if (f.on_timeline) jf["on_timeline"] = *f.on_timeline;
        files.push_back(std::move(jf));
    }
    doc["files"] = std::move(files);
    ojson tracks = ojson::array();
    for (const auto& t : s.tracks) {
        ojson jt;
        jt["name"] = t.name;
        jt["layout"] = t.layout;
        jt["selected"] = t.selected;
        if (!t.comments.empty()) jt["comments"] = t.comments;
        if (t.user_delay) jt["user_delay"] = t.user_delay;
        if (!t.state.empty()) jt["state"] = t.state;
        ojson clips = ojson::array();
        for (const auto& c : t.clips) {
            ojson jc;
            jc["name"] = c.name;
            jc["start"] = c.start;
            jc["end"] = c.end;
            jc["files"] = c.file_ids;
            if (c.fade_in) jc["fade_in"] = c.fade_in;
            if (c.fade_out) jc["fade_out"] = c.fade_out;
            if (c.source_start) jc["source_start"] = c.source_start;
            if (c.muted) jc["muted"] = true;
            clips.push_back(std::move(jc));
        }
        jt["clips"] = std::move(clips);
        tracks.push_back(std::move(jt));
    }
    doc["tracks"] = std::move(tracks);
    return doc;
}

// Throws SessionError when the write fails. Relative audio paths are written as they were given,
// so a session saved into another folder will look for its audio from there.
void save_session(const Session& session, const fs::path& file) {
    const std::string text =
        session_to_json(session).dump(2, ' ', false, nlohmann::detail::error_handler_t::replace) + "\n";
    std::string error;
    if (!write_file_atomically(file, text, &error)) fail("cannot save session: " + error);
}

// Lists one entry per channel of each distinct clip, in track and timeline order, followed by the
// files no clip uses.
std::vector<ClipListEntry> build_clip_list(const Session& s) {
    std::vector<ClipListEntry> list;
    // Clips with the same name and the same files count as one, however often they are placed. The
    // entry keeps the source range of the first placement.
    std::set<std::pair<std::string, std::vector<std::string>>> seen;
    std::set<std::string> used_files;
    // The number comes from the current list size, so it must be called before the entry is
    // pushed: the first id ends in 000000000001. An id therefore reflects a position and can shift
    // when clips are added or removed.
    auto make_id = [&list]() {
        char buf[40];
        std::snprintf(buf, sizeof buf, "5c1d0000-0000-4000-8000-%012zu", list.size() + 1);
        return std::string(buf);
    };
    for (const auto& t : s.tracks) {
        const auto suffixes = layout_channels(t.layout);
        for (const auto& c : t.clips) {
            for (const auto& id : c.file_ids) used_files.insert(id);
            if (!seen.insert({c.name, c.file_ids}).second) continue;
            for (std::size_t ch = 0; ch < c.file_ids.size(); ++ch) {
                ClipListEntry e;
                e.clip_id = make_id();
                e.root_name = c.name;
                // A stereo clip "Door" gives "Door.L" and "Door.R", both with the root name
                // "Door"; a Mono clip keeps its bare name.
                e.full_name = suffixes[ch].empty() ? c.name : c.name + "." + suffixes[ch];
                e.file_id = c.file_ids[ch];
                e.source_start = c.source_start;
                // The source range is as long as the clip on the timeline: a clip from 1000 to
                // 5000 with source_start 200 ends at 4200 in its file.
                e.source_end = c.source_start + (c.end - c.start);
                list.push_back(std::move(e));
            }
        }
    }
    for (const auto& f : s.files) {
        if (used_files.count(f.id)) continue;
        ClipListEntry e;
        e.clip_id = make_id();
        // With no clip to name it, the entry takes the file name without folder and extension:
        // "Audio Files/Door.wav" gives "Door".
        e.full_name = fs::path(f.path_text).stem().string();
        e.root_name = e.full_name;
        e.file_id = f.id;
        list.push_back(std::move(e));
    }
    return list;
}

// Reports failure by returning false, with the reason in error unless that is null. Each failure
// path after the temporary file is opened tries to remove it.
bool write_file_atomically(const fs::path& file, const std::string& bytes, std::string* error) {
    auto set_error = [error](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    // The temporary file has to share the target's folder, because a rename cannot replace a file
    // across file systems. A bare file name has no parent, hence ".".
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // A fresh temporary name beside the file, then a rename over it.
    std::random_device random;
    fs::path tmp;
    std::error_code ec;
    for (int attempt = 0;; ++attempt) {
        // Two 32-bit values of eight hex digits each, plus the terminating zero, make 17.
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%08x%08x", random(), random());
        tmp = dir / ("." + file.filename().string() + "." + suffix);
        // symlink_status does not follow links, so a link pointing nowhere also counts as a taken
        // name. After 17 taken names the function gives up.
        if (!fs::exists(fs::symlink_status(tmp, ec))) break;
        if (attempt == 16) return set_error(file.string() + ": no free temporary name");
    }
    {
        // The inner block closes the stream before the rename, since Windows may refuse to rename
        // a file that is still open.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            return set_error(file.string() + ": cannot write " + tmp.filename().string());
        }
    }
    // Lets other users read the file, whatever the umask gave it. A failure here is not reported,
    // as the rename overwrites ec.
    fs::permissions(tmp,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    ec);
    fs::rename(tmp, file, ec);
    if (ec) {
        // The message is saved first because the remove below reuses ec.
        const std::string why = ec.message();
        fs::remove(tmp, ec);
        return set_error(file.string() + ": " + why);
    }
    return true;
}

} // namespace mql::sim
