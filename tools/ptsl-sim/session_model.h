#pragma once
// The session served by the Pro Tools stand-in: tracks, clips and audio files
// as described by a session file (JSON), plus the views Pro Tools derives from
// them (clip list, files on the timeline).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mql::sim {

using ojson = nlohmann::ordered_json;

// A session file that cannot be read or does not describe a valid session.
class SessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AudioFile {
    std::string id;
    std::string path_text;               // as written in the session file (may be relative)
    std::filesystem::path abs_path;      // resolved against the session file's folder
    std::optional<bool> on_timeline;     // explicit flag; otherwise derived from the clips
};

struct Clip {
    std::string name;                    // without channel suffix on multichannel tracks
    std::int64_t start = 0;              // samples from the session start, fades included
    std::int64_t end = 0;                // exclusive
    std::vector<std::string> file_ids;   // one per channel of the track, in channel order
    std::int64_t fade_in = 0;            // lengths in samples; 0 = none
    std::int64_t fade_out = 0;
    std::int64_t source_start = 0;       // offset of the clip inside its files
    bool muted = false;
};

struct Track {
    std::string name;
    std::string layout = "Mono";         // Mono, Stereo, LCR, Quad, LCRS, 5.0, 5.1, 7.1
    bool selected = true;
    std::string comments;
    std::int64_t user_delay = 0;
    std::vector<std::string> state;      // Inactive, Hidden, Muted, Solo, SoloSafe
    std::vector<Clip> clips;             // sorted by start; neighbours that overlap are crossfaded
};

struct Session {
    std::string name;
    std::filesystem::path file;          // absolute path of the session file
    int sample_rate = 48000;
    int bit_depth = 24;
    std::string timecode_format = "24 Frame";
    std::string start_timecode = "01:00:00:00";
    std::vector<AudioFile> files;
    std::vector<Track> tracks;

    const AudioFile* find_file(const std::string& id) const;
    AudioFile* find_file(const std::string& id);
    // Whether a file is on the timeline: its explicit flag, else whether any clip uses it.
    bool file_on_timeline(const AudioFile& file) const;
};

// One entry of the session's clip list (what the clip-list command reports).
struct ClipListEntry {
    std::string clip_id;
    std::string full_name;               // with channel suffix for multichannel clips
    std::string root_name;
    std::string file_id;
    std::int64_t source_start = 0;
    std::int64_t source_end = 0;
};

// Channel suffixes (without the dot) of a track layout, in Pro Tools channel
// order; {""} for Mono. Throws SessionError for an unknown layout.
std::vector<std::string> layout_channels(const std::string& layout);

// Reads and checks a session file. Throws SessionError with a readable reason.
Session load_session(const std::filesystem::path& file);
// Builds a session from its JSON form; `file` locates relative audio paths.
Session session_from_json(const ojson& doc, const std::filesystem::path& file);
ojson session_to_json(const Session& session);
// Writes the session file atomically; throws SessionError on failure.
void save_session(const Session& session, const std::filesystem::path& file);

// Clip list: one entry per channel of every distinct clip (same name and same
// files), in track order, then one whole-file clip per file no clip uses.
std::vector<ClipListEntry> build_clip_list(const Session& session);

// Replaces `file` atomically (temporary file in the same folder, flushed, then
// renamed). Returns false with a reason on failure; the old file stays.
bool write_file_atomically(const std::filesystem::path& file, const std::string& bytes,
                           std::string* error = nullptr);

// Timecode formats the session-info header can carry.
bool is_known_timecode_format(const std::string& format);

} // namespace mql::sim
