/*
 * Answers numbered commands about one session held in memory: a JSON request body goes in, and a
 * CommandReply with a JSON body or a list of errors comes out. handle() parses the body, serves
 * the commands that need no open session in a first switch, then takes mutex_ and serves the rest
 * against session_. The parameter helpers throw Failure on bad input and handle() turns that into
 * the reply, so command code reads values without testing for errors. open(), session() and
 * modify() use the same mutex, so other threads see the session between commands, not halfway
 * through one. Session changes stay in memory until a save, but a rename with rename_file changes
 * the audio files on disk at once.
 */
#include "command_handlers.h"

#include "session_info_text.h"

#include "ptsl/ptsl.pb.h"

#include <unordered_set>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <random>

namespace mql::sim {

namespace fs = std::filesystem;

namespace {

// A command that ends with an error reply.
struct Failure {
    // Not derived from std::exception, so handlers for that type let it pass and the catch in
    // handle() receives the finished reply.
    CommandReply reply;
};

// Being noreturn, it can end value-returning helpers such as opt_bool and opt_int64 without a
// dummy return after it.
[[noreturn]] void fail(const std::string& type, const std::string& message) {
    throw Failure{SessionHost::failure(type, message)};
}

// The replace handler puts U+FFFD where a string holds invalid UTF-8. The default handler would
// throw, and one odd file or clip name would then cost the whole reply.
std::string dump(const ojson& j) { return j.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace); }

// An empty body and a JSON null both count as an object without parameters, so the helpers below
// can call find() on the result without checking its type. Arrays, numbers and strings are
// refused.
ojson parse_body(const std::string& body) {
    if (body.empty()) return ojson::object();
    ojson j;
    try {
        j = ojson::parse(body);
    } catch (const std::exception& e) {
        fail("PT_InvalidParameter", std::string("Malformed request body: ") + e.what());
    }
    if (j.is_null()) return ojson::object();
    if (!j.is_object()) fail("PT_InvalidParameter", "Malformed request body: a JSON object is expected");
    return j;
}

// A key that is absent and a key set to null both give the fallback; a value of another type is an
// error and is not converted.
std::string opt_string(const ojson& body, const char* key, const std::string& fallback) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return fallback;
    if (!it->is_string()) fail("PT_InvalidParameter", std::string("\"") + key + "\" must be a string");
    return it->get<std::string>();
}

// Demands presence, not content: "" passes. Commands that can't use an empty string check for it
// themselves, as OpenSession does.
std::string required_string(const ojson& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) fail("PT_InvalidParameter", std::string("Missing parameter \"") + key + "\"");
    return opt_string(body, key, "");
}

bool opt_bool(const ojson& body, const char* key, bool fallback) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return fallback;
    if (it->is_boolean()) return it->get<bool>();
    // Accepts the words "true" and "false" as strings too, in lower case only; "True", 1 and 0 end
    // in the error below.
    if (it->is_string() && (*it == "true" || *it == "false")) return *it == "true";
    fail("PT_InvalidParameter", std::string("\"") + key + "\" must be true or false");
}

// int64 values arrive as numbers or, in the proto3 JSON mapping, as strings.
std::int64_t opt_int64(const ojson& obj, const char* key, std::int64_t fallback) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return fallback;
    // A number written with a fraction, such as 5.0, is not an integer to the JSON library and
    // ends in the error at the bottom.
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_string()) {
        const std::string s = it->get<std::string>();
        try {
            std::size_t used = 0;
            const long long v = std::stoll(s, &used);
            // stoll stops at the first character it can't use, so the whole string must have been
            // consumed: "12" gives 12, while "12x" has used == 2 of 3 characters and is refused.
            // Text without digits and values out of range throw, and the empty catch leads to the
            // same error.
            if (used == s.size() && !s.empty()) return v;
        } catch (const std::exception&) {
        }
    }
    fail("PT_InvalidParameter", std::string("\"") + key + "\" must be a whole number");
}

// The part of a list that the client wants. A limit of 0 means no limit, so a default Page selects
// everything.
struct Page {
    std::int64_t limit = 0;
    std::int64_t offset = 0;
};

// A missing or null pagination_request gives the default Page. Negative values are refused here
// because apply_page casts both fields to an unsigned type, where -1 would become a huge number.
Page read_page(const ojson& body) {
    Page p;
    auto it = body.find("pagination_request");
    if (it == body.end() || it->is_null()) return p;
    if (!it->is_object()) fail("PT_InvalidParameter", "\"pagination_request\" must be an object");
    p.limit = opt_int64(*it, "limit", 0);
    p.offset = opt_int64(*it, "offset", 0);
    if (p.limit < 0 || p.offset < 0) fail("PT_InvalidParameter", "Pagination limit and offset must not be negative");
    return p;
}

// Cuts one page out of the full list. With 10 items, offset 8 and limit 4, first is 8 and last is
// min(12, 10) = 10, so two items come back; offset 15 is clamped to 10 and gives an empty page,
// not an error.
template <typename T>
std::vector<T> apply_page(const std::vector<T>& all, const Page& p) {
    const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(p.offset), all.size());
    std::size_t last = all.size();
    if (p.limit > 0) last = std::min<std::size_t>(first + static_cast<std::size_t>(p.limit), all.size());
    return std::vector<T>(all.begin() + static_cast<std::ptrdiff_t>(first), all.begin() + static_cast<std::ptrdiff_t>(last));
}

// Makes a random version 4 UUID from two 64-bit draws. The generator is shared by all threads and
// has its own mutex, because RegisterConnection runs without holding mutex_.
std::string new_uuid() {
    static std::mutex m;
    static std::mt19937_64 rng{std::random_device{}()};
    std::uint64_t a, b;
    {
        std::lock_guard<std::mutex> lock(m);
        a = rng();
        b = rng();
    }
    // Sets the fixed bits of the format: the third group starts with 4 for the version, and the
    // top two bits of b become 10, so the fourth group starts with 8, 9, a or b.
    a = (a & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;
    b = (b & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;
    // The text has 36 characters plus the terminator, so 40 bytes are enough.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return buf;
}

bool ends_with_nocase(const std::string& s, const std::string& tail) {
    // The length test must come first: std::equal reads as many characters from s as tail has. An
    // empty tail counts as no match, so a file without an extension has nothing stripped from the
    // new name.
    if (tail.empty() || s.size() < tail.size()) return false;
    return std::equal(tail.rbegin(), tail.rend(), s.rbegin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                  std::tolower(static_cast<unsigned char>(b)); });
}

// Renames without ever replacing an existing file: a hard link fails on an
// existing target, and only then is the old name removed.
std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec) return ec;
    fs::remove(from, ec);
    return {};
}

// Clip names end up in file names: keep them to one path component.
void check_new_name(const std::string& name) {
    if (name.empty()) fail("PT_InvalidParameter", "The new clip name is empty");
    // Both pass the character test below, yet as path components they mean a folder, not a file.
    if (name == "." || name == "..") fail("PT_InvalidParameter", "Invalid clip name \"" + name + "\"");
    // The unsigned type matters: as a signed char, a UTF-8 byte such as 0xC3 would be negative,
    // hence below 0x20, and every accented name would be refused.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            fail("PT_InvalidParameter", "The clip name \"" + name + "\" contains a character that is not allowed");
}

// True when clip i has a fade of its own or overlaps a direct neighbour, which forms a crossfade.
// It relies on t.clips being in timeline order. Clips that merely meet don't count: after an end
// of 1000, a next start of 1000 gives false and 999 gives true.
bool touches_fade(const Track& t, std::size_t i) {
    const Clip& c = t.clips[i];
    if (c.fade_in || c.fade_out) return true;
    if (i > 0 && t.clips[i - 1].end > c.start) return true;
    if (i + 1 < t.clips.size() && t.clips[i + 1].start < c.end) return true;
    return false;
}

} // namespace

// Lists warnings along with errors; is_warning tells them apart. Without entries the result is an
// empty string, not an empty "errors" list.
std::string CommandReply::error_json() const {
    if (errors.empty()) return "";
    ojson list = ojson::array();
    for (const auto& e : errors) {
        ojson j;
        j["command_error_type"] = e.type;
        j["command_error_message"] = e.message;
        j["is_warning"] = e.is_warning;
        list.push_back(std::move(j));
    }
    ojson doc;
    doc["errors"] = std::move(list);
    return dump(doc);
}

std::string command_name(int command_id) {
    if (ptsl::CommandId_IsValid(command_id)) return ptsl::CommandId_Name(static_cast<ptsl::CommandId>(command_id));
    return "#" + std::to_string(command_id);
}

int command_id_from_name(const std::string& name) {
    ptsl::CommandId id;
    if (ptsl::CommandId_Parse(name, &id)) return static_cast<int>(id);
    // Second try for the short form: "GetClipList" fails above and is found here as
    // "CId_GetClipList".
    if (ptsl::CommandId_Parse("CId_" + name, &id)) return static_cast<int>(id);
    return -1;
}

SessionHost::SessionHost(HandlerOptions options) : options_(std::move(options)) {}

// Loads before taking the lock, so a SessionError leaves the current session in place and other
// threads aren't held up by the file access. Unlike the OpenSession command, it replaces a session
// that is already open.
void SessionHost::open(const std::string& session_file) {
    Session s = load_session(session_file);
    std::lock_guard<std::mutex> lock(mutex_);
    session_ = std::move(s);
}

// Returns a copy taken under the lock. The caller can read it at leisure, but changes to it don't
// reach the host; use modify() for those.
std::optional<Session> SessionHost::session() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return session_;
}

// Runs the callback with mutex_ held, and does nothing when no session is open. The callback must
// not call open(), session(), modify() or handle() on this host, since the mutex isn't recursive.
void SessionHost::modify(const std::function<void(Session&)>& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (session_) change(*session_);
}

// Builds a Failed reply with one entry that is not a warning. It touches no member, so fail() can
// use it without a host.
CommandReply SessionHost::failure(const std::string& type, const std::string& message) {
    CommandReply r;
    r.status = ptsl::Failed;
    r.errors.push_back({type, message, false});
    return r;
}

// Every outcome leaves as a CommandReply, including exceptions from the JSON, file system or
// session code, which the two catch blocks at the end convert. Unwinding also releases the mutex.
CommandReply SessionHost::handle(int command_id, const std::string& body_text) {
    const bool int64_str = options_.int64_as_strings;
    // Gives 48000 as the number 48000 or as the string "48000", the form the proto3 JSON mapping
    // uses for int64, depending on the option.
    auto i64 = [int64_str](std::int64_t v) { return int64_str ? ojson(std::to_string(v)) : ojson(v); };
    try {
        // Parsed before the command number is looked at, so a malformed body gives
        // PT_InvalidParameter even for an unsupported command.
        const ojson body = parse_body(body_text);
        CommandReply reply;
        reply.status = ptsl::Completed;

        // These commands work without an open session and return before the lock further down.
        // OpenSession locks for itself, so it can't move below that point: locking mutex_ twice in
        // one thread isn't allowed.
        switch (command_id) {
        case ptsl::CId_RegisterConnection: {
            // The results are dropped; the calls are there to refuse values that aren't strings.
            opt_string(body, "company_name", "");
            opt_string(body, "application_name", "");
            ojson r;
            r["session_id"] = new_uuid();
            reply.body = dump(r);
            return reply;
        }
        case ptsl::CId_GetPTSLVersion: {
            ojson r;
            r["version"] = 2025;
            r["version_minor"] = 10;
            r["version_revision"] = 0;
            reply.body = dump(r);
            return reply;
        }
        case ptsl::CId_OpenSession: {
            const std::string path = required_string(body, "session_path");
            if (path.empty()) fail("PT_InvalidParameter", "The session path is empty");
            {
                // An early check, so a request that can't succeed doesn't load a file. The lock
                // ends with this block, and loading runs without it.
                std::lock_guard<std::mutex> lock(mutex_);
                if (session_) fail("PT_UnknownError", "A session is already open. Close it before opening another.");
            }
            std::error_code ec;
            // With an error code passed in, a path that can't be examined gives false rather than
            // an exception, and so ends as PT_FileNotFound.
            if (!fs::is_regular_file(path, ec)) fail("PT_FileNotFound", "Session file not found: " + path);
            Session s;
            try {
                s = load_session(path);
            } catch (const SessionError& e) {
                fail("PT_UnknownError", std::string("Could not open the session: ") + e.what());
            }
            std::lock_guard<std::mutex> lock(mutex_);
            // Checked again because another thread may have opened a session while this one was
            // loading without the lock.
            if (session_) fail("PT_UnknownError", "A session is already open. Close it before opening another.");
            session_ = std::move(s);
            return reply;
        }
        default:
            break;
        }

        // Held until the reply is returned, file access included. Commands therefore run one after
        // another, and the reference s and the pointers into its tracks stay valid throughout.
        std::lock_guard<std::mutex> lock(mutex_);
        // Unsupported commands are sorted out before the session check, so CreateSession and
        // unknown numbers get the same answer with or without a session. A valid command without a
        // case below gets PT_NoOpenedSession first, and the default branch once a session is open.
        const bool known = ptsl::CommandId_IsValid(command_id) && command_id != ptsl::CId_CreateSession;
        if (!known) fail("PT_UnknownError", "Command " + command_name(command_id) + " is not supported here");
        if (!session_) fail("PT_NoOpenedSession", "No session is open");
        Session& s = *session_;

        switch (command_id) {
        case ptsl::CId_GetSessionName: {
            ojson r;
            r["session_name"] = s.name;
            reply.body = dump(r);
            return reply;
        }
        case ptsl::CId_GetSessionPath: {
            std::error_code ec;
            ojson r;
            r["session_path"]["path"] = s.file.string();
            r["session_path"]["info"]["is_online"] = fs::exists(s.file, ec);
            reply.body = dump(r);
            return reply;
        }
        case ptsl::CId_SaveSession: {
            try {
                save_session(s, s.file);
            } catch (const SessionError& e) {
                fail("PT_UnknownError", e.what());
            }
            return reply;
        }
        case ptsl::CId_CloseSession: {
            // A failed save leaves through fail() before the reset, so the session stays open and
            // its changes aren't lost.
            if (opt_bool(body, "save_on_close", false)) {
                try {
                    save_session(s, s.file);
                } catch (const SessionError& e) {
                    fail("PT_UnknownError", e.what());
                }
            }
            session_.reset();
            return reply;
        }
        case ptsl::CId_GetFileLocation: {
            std::vector<std::string> filters;
            auto it = body.find("file_filters");
            if (it != body.end() && !it->is_null()) {
                if (!it->is_array()) fail("PT_InvalidParameter", "\"file_filters\" must be a list");
                for (const auto& f : *it) {
                    if (!f.is_string()) fail("PT_InvalidParameter", "\"file_filters\" must list filter names");
                    filters.push_back(f.get<std::string>());
                }
            }
            // The names are checked before any file is looked at. All_Files and Audio_Files are
            // accepted but narrow nothing in the loop below.
            static const std::set<std::string> known_filters = {
                "All_Files", "OnTimeline_Files", "NotOnTimeline_Files", "Audio_Files",
                "Online_Files", "Offline_Files"};
            for (const auto& f : filters)
                if (!known_filters.count(f)) fail("PT_InvalidParameter", "Unknown file filter \"" + f + "\"");
            const Page page = read_page(body);
            std::vector<ojson> all;
            // Files that clips use, gathered once: large sessions have tens of thousands of both.
            std::unordered_set<std::string> used;
            for (const auto& t : s.tracks)
                for (const auto& c : t.clips) used.insert(c.file_ids.begin(), c.file_ids.end());
            for (const auto& f : s.files) {
                std::error_code ec;
                const bool online = fs::is_regular_file(f.abs_path, ec);
                // A flag stored with the file decides; without one, the file counts as on the
                // timeline when some clip uses its id.
                const bool on_tl = f.on_timeline ? *f.on_timeline : used.count(f.id) != 0;
                bool keep = true;
                // Filters combine with "and": OnTimeline_Files with Offline_Files keeps missing
                // files that are in use, and a filter paired with its opposite keeps nothing.
                for (const auto& flt : filters) {
                    if (flt == "OnTimeline_Files") keep = keep && on_tl;
                    else if (flt == "NotOnTimeline_Files") keep = keep && !on_tl;
                    else if (flt == "Online_Files") keep = keep && online;
                    else if (flt == "Offline_Files") keep = keep && !online;
                }
                if (!keep) continue;
                ojson e;
                e["path"] = f.abs_path.string();
                e["info"]["is_online"] = online;
                e["file_id"] = f.id;
                all.push_back(std::move(e));
            }
            ojson r;
            // The page is cut after filtering, while the total counts all matches: with 250
            // matches, limit 100 and offset 200, 50 entries are sent and the total says 250. Limit
            // and offset are echoed as requested, not clamped.
            r["file_locations"] = apply_page(all, page);
            r["pagination_response"]["total"] = i64(static_cast<std::int64_t>(all.size()));
            r["pagination_response"]["limit"] = i64(page.limit);
            r["pagination_response"]["offset"] = i64(page.offset);
            reply.body = dump(r);
            return reply;
        }
        case ptsl::CId_GetClipList: {
            const Page page = read_page(body);
            std::vector<ojson> all;
            for (const auto& c : build_clip_list(s)) {
                ojson e;
                e["file_id"] = c.file_id;
                e["clip_id"] = c.clip_id;
                e["clip_full_name"] = c.full_name;
                e["clip_root_name"] = c.root_name;
                e["clip_type"] = "ClipType_Audio";
                e["start_point"]["position"] = i64(c.source_start);
                e["start_point"]["time_type"] = "TLType_Samples";
                e["end_point"]["position"] = i64(c.source_end);
                e["end_point"]["time_type"] = "TLType_Samples";
                all.push_back(std::move(e));
            }
            ojson r;
            // The name of the list field comes from the options, so it can be changed without
            // touching this code.
            r[options_.clip_list_key] = apply_page(all, page);
            r["pagination_response"]["total"] = i64(static_cast<std::int64_t>(all.size()));
            r["pagination_response"]["limit"] = i64(page.limit);
            r["pagination_response"]["offset"] = i64(page.offset);
            reply.body = dump(r);
            return reply;
        }
        case ptsl::CId_ExportSessionInfoAsText: {
            // Settings that are left out take the defaults given here. Values this code can't
            // honour are refused, so the client doesn't get a text that silently differs from its
            // request.
            SessionInfoOptions opts;
            const std::string list_type = opt_string(body, "track_list_type", "AllTracks");
            if (list_type == "SelectedTracksOnly") opts.selected_tracks_only = true;
            else if (list_type == "AllTracks") opts.selected_tracks_only = false;
            else fail("PT_InvalidParameter", "Unknown track_list_type \"" + list_type + "\"");
            const std::string fades = opt_string(body, "fade_handling_type", "ShowCrossfades");
            if (fades != "ShowCrossfades")
                fail("PT_InvalidParameter", "fade_handling_type \"" + fades + "\" is not supported by this stand-in");
            const std::string location = opt_string(body, "location_type", "TLType_Samples");
            if (location != "TLType_Samples")
                fail("PT_InvalidParameter", "location_type \"" + location + "\" is not supported by this stand-in");
            const std::string format = opt_string(body, "text_as_file_format", "TextEdit");
            if (format != "UTF8" && format != "TextEdit")
                fail("PT_InvalidParameter", "Unknown text_as_file_format \"" + format + "\"");
            const std::string output = opt_string(body, "output_type", "ESI_File");
            if (output != "ESI_File" && output != "ESI_String")
                fail("PT_InvalidParameter", "Unknown output_type \"" + output + "\"");
            const bool edls = opt_bool(body, "include_track_edls", false);
            // Checked for type only: the values are dropped and have no effect on the text.
            for (const char* key : {"include_file_list", "include_clip_list", "include_markers",
                                    "include_plugin_list", "show_sub_frames", "include_user_timestamps"})
                opt_bool(body, key, false);

            std::string text = session_info_text(s, opts);
            // Cuts the text just before the track listing heading. If the heading isn't there,
            // find() returns npos and the whole text stays.
            if (!edls) text = text.substr(0, text.find("T R A C K  L I S T I N G"));
            if (format == "TextEdit") text = to_latin1(text);
            ojson r;
            if (output == "ESI_String") {
                r["session_info"] = text;
                reply.body = dump(r);
                return reply;
            }
            // Needed for file output only; an ESI_String request has returned by now, whatever its
            // output_path held.
            const std::string path = opt_string(body, "output_path", "");
            if (path.empty()) fail("PT_InvalidParameter", "Missing parameter \"output_path\"");
            const fs::path out(path);
            std::error_code ec;
            // A bare file name such as "out.txt" has no parent path and is refused, rather than
            // being written to the working directory of the process.
            if (!out.has_parent_path() || !fs::is_directory(out.parent_path(), ec))
                fail("PT_FileNotFound", "The folder of the output path does not exist: " + path);
            std::string error;
            // skip_export_write leaves out the writing alone; the path checks above still apply,
            // and the reply is the same as after a real export.
            if (!options_.skip_export_write && !write_file_atomically(out, text, &error))
                fail("PT_UnknownError", "Could not write " + error);
            r["session_info"] = "";
            reply.body = dump(r);
            return reply;
        }
        case ptsl::CId_RenameTargetClip: {
            const std::string old_name = required_string(body, "clip_name");
            const std::string new_name = required_string(body, "new_name");
            const bool rename_file = opt_bool(body, "rename_file", false);
            check_new_name(new_name);

            // The clip: the first one of that name; its instances share name and files.
            const Track* target_track = nullptr;
            const Clip* target = nullptr;
            for (const auto& t : s.tracks) {
                for (const auto& c : t.clips)
                    if (c.name == old_name) { target = &c; target_track = &t; break; }
                if (target) break;
            }
            if (!target) fail("PT_UnknownError", "Clip \"" + old_name + "\" was not found in the session");
            // Must come before the search for duplicates, which could otherwise find the clip
            // itself and report its own name as taken.
            if (new_name == old_name) return reply;
            const std::vector<std::string> files = target->file_ids;
            // Instances must match in name and file ids, so a different clip that happens to share
            // the name is left alone. It compares with the old_name string and not with
            // target->name, which changes during the final loop.
            auto same_clip = [&](const Clip& c) { return c.name == old_name && c.file_ids == files; };

            for (const auto& entry : build_clip_list(s))
                if (entry.root_name == new_name)
                    fail("PT_UnknownError", "A clip named \"" + new_name + "\" already exists");

            // A refusal is a warning on a Completed reply, unlike fail(), which sets the status to
            // Failed. Clients must therefore read the error list even when the status is good.
            auto refuse = [&reply](const std::string& why) {
                reply.errors.push_back({"PT_UnknownError", why, true});
                return reply;
            };
            if (options_.refuse_clips.count(old_name))
                return refuse("Clip \"" + old_name + "\" could not be renamed");
            // One instance next to a fade blocks the rename for all of them, since they share one
            // name.
            for (const auto& t : s.tracks)
                for (std::size_t i = 0; i < t.clips.size(); ++i)
                    if (same_clip(t.clips[i]) && touches_fade(t, i))
                        return refuse("Clip \"" + old_name +
                                      "\" could not be renamed because it is adjacent to a fade");

            // Works in three passes: plan and check every move, rename on disk, then update the
            // session. Most conflicts show up in the first pass, before anything has changed.
            if (rename_file) {
                const auto suffixes = layout_channels(target_track->layout);
                struct Move { AudioFile* file; fs::path to; };
                std::vector<Move> moves;
                // The position in the id list is the channel number, which picks the matching
                // suffix of the track layout.
                for (std::size_t ch = 0; ch < files.size(); ++ch) {
                    AudioFile* f = s.find_file(files[ch]);
                    if (!f) continue;
                    const std::string ext = f->abs_path.extension().string();
                    std::string stem = new_name;
                    // Avoids a doubled extension: for a ".wav" file, "Scene 12.wav" gives the stem
                    // "Scene 12", and a channel suffix "L" then makes "Scene 12.L.wav". The size
                    // test keeps a name that is just ".wav" from becoming an empty stem.
                    if (ends_with_nocase(stem, ext) && stem.size() > ext.size()) stem.resize(stem.size() - ext.size());
                    if (!suffixes[ch].empty()) stem += "." + suffixes[ch];
                    const fs::path to = f->abs_path.parent_path() / (stem + ext);
                    // The file has the wanted name already; going on would report it as a
                    // duplicate of itself.
                    if (to == f->abs_path) continue;
                    std::error_code ec;
                    if (!fs::exists(f->abs_path, ec)) continue;  // offline media: only the clip is renamed
                    // symlink_status doesn't follow links, so a dangling link at the target also
                    // counts as taken.
                    if (fs::exists(fs::symlink_status(to, ec)))
                        fail("OS_DuplicateName", "Cannot rename the audio file: \"" + to.string() + "\" already exists");
                    moves.push_back({f, to});
                }
                std::vector<std::size_t> done;
                for (std::size_t k = 0; k < moves.size(); ++k) {
                    const std::error_code err = rename_no_replace(moves[k].file->abs_path, moves[k].to);
                    if (err) {
                        // Takes back the finished renames, newest first, so a multichannel clip
                        // doesn't end up with some files renamed and others not.
                        for (auto it = done.rbegin(); it != done.rend(); ++it)
                            rename_no_replace(moves[*it].to, moves[*it].file->abs_path);
                        // Possible in spite of the check above, as another program can create the
                        // file in between.
                        const bool taken = err == std::errc::file_exists;
                        fail(taken ? "OS_DuplicateName" : "PT_UnknownError",
                             "Cannot rename the audio file \"" + moves[k].file->abs_path.string() + "\": " +
                                 (taken ? std::string("the new name already exists") : err.message()));
                    }
                    done.push_back(k);
                }
                // Reached only when every rename worked. path_text keeps its own folder part and
                // swaps the file name: "Audio Files/A.wav" becomes "Audio Files/B.wav".
                for (auto& m : moves) {
                    const fs::path text(m.file->path_text);
                    m.file->path_text = (text.parent_path() / m.to.filename()).string();
                    m.file->abs_path = m.to;
                }
            }
            // Comes last, so that any failure above leaves the clip names as they were.
            for (auto& t : s.tracks)
                for (auto& c : t.clips)
                    if (same_clip(c)) c.name = new_name;
            return reply;
        }
        default:
            fail("PT_UnknownError", "Command " + command_name(command_id) + " is not supported here");
        }
    } catch (const Failure& f) {
        return f.reply;
    } catch (const std::exception& e) {
        return failure("PT_UnknownError", e.what());
    }
}

} // namespace mql::sim
