/*
 * Renders a session as tab-separated text: a header with totals, then a block per track with its
 * clips and fades as numbered rows. session_info_text walks the tracks and their channels,
 * channel_rows turns the clips of one channel into rows, and the padding helpers align the
 * columns. to_latin1 is a separate step that converts UTF-8 text to single bytes.
 */
#include "session_info_text.h"

#include <cstdio>

namespace mql::sim {

namespace {

// Characters (code points) of a UTF-8 text, for column padding.
std::size_t text_width(const std::string& s) {
    // Counts all bytes except UTF-8 continuation bytes (10xxxxxx), so "é", two bytes long, has
    // width 1.
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Text that is already too wide is returned whole, never cut; the tabs between columns still
// separate it.
std::string pad_right(const std::string& s, std::size_t width) {
    const std::size_t w = text_width(s);
    return w >= width ? s : s + std::string(width - w, ' ');
}

std::string pad_left(const std::string& s, std::size_t width) {
    const std::size_t w = text_width(s);
    return w >= width ? s : std::string(width - w, ' ') + s;
}

// Positions are in samples and the end is exclusive, so the duration is end - start.
struct Row {
    std::string name;
    std::int64_t start;
    std::int64_t end;
    bool muted;
};

// Event rows of one channel: fades and crossfades are rows of their own and
// the clip rows exclude them.
std::vector<Row> channel_rows(const Track& track, const std::string& suffix) {
    std::vector<Row> rows;
    const auto& clips = track.clips;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const Clip& c = clips[i];
        // Only direct neighbours are compared, so the clips must be in order of their start. If
        // one clip ends at 1000 and the next starts at 900, the first body ends at 900, the
        // crossfade covers 900 to 1000 and the second body starts at 1000.
        const bool xfade_in = i > 0 && clips[i - 1].end > c.start;
        const bool xfade_out = i + 1 < clips.size() && clips[i + 1].start < c.end;
        std::int64_t body_start = c.start + c.fade_in;
        std::int64_t body_end = c.end - c.fade_out;
        if (xfade_in) body_start = clips[i - 1].end;
        if (xfade_out) body_end = clips[i + 1].start;
        // An overlap takes the place of the clip's own fade on that side.
        if (c.fade_in && !xfade_in) rows.push_back({"(fade in)", c.start, c.start + c.fade_in, c.muted});
        rows.push_back({suffix.empty() ? c.name : c.name + "." + suffix, body_start, body_end, c.muted});
        // The earlier clip of a pair adds the crossfade row, so it appears once. It counts as
        // muted only when both clips are.
        if (xfade_out) rows.push_back({"(cross fade)", clips[i + 1].start, c.end, c.muted && clips[i + 1].muted});
        else if (c.fade_out) rows.push_back({"(fade out)", c.end - c.fade_out, c.end, c.muted});
    }
    return rows;
}

std::string track_title(const Track& t) {
    if (t.layout == "Mono") return t.name;
    return t.name + " (" + t.layout + ")";
}

} // namespace

// Options limit the track blocks only; the totals in the header cover the whole session.
std::string session_info_text(const Session& s, const SessionInfoOptions& options) {
    std::string out;
    auto line = [&out](const std::string& text) {
        out += text;
        out += '\n';
    };
    char rate[64];
    // Gives six decimals, as in 48000.000000.
    std::snprintf(rate, sizeof rate, "%f", static_cast<double>(s.sample_rate));

    line("SESSION NAME:\t" + s.name);
    line(std::string("SAMPLE RATE:\t") + rate);
    line("BIT DEPTH:\t" + std::to_string(s.bit_depth) + "-bit");
    line("SESSION START TIMECODE:\t" + s.start_timecode);
    line("TIMECODE FORMAT:\t" + s.timecode_format);
    line("# OF AUDIO TRACKS:\t" + std::to_string(s.tracks.size()));
    line("# OF AUDIO CLIPS:\t" + std::to_string(build_clip_list(s).size()));
    line("# OF AUDIO FILES:\t" + std::to_string(s.files.size()));
    line("");
    line("");
    line("T R A C K  L I S T I N G");

    const std::string title_row = pad_right("CHANNEL", 8) + "\t" + pad_right("EVENT", 8) + "\t" +
                                  pad_right("CLIP NAME", 30) + "\t" + pad_right("START TIME", 14) + "\t" +
                                  pad_right("END TIME", 14) + "\t" + pad_right("DURATION", 14) + "\tSTATE";
    for (const auto& t : s.tracks) {
        if (options.selected_tracks_only && !t.selected) continue;
        line("TRACK NAME:\t" + track_title(t));
        line("COMMENTS:\t" + t.comments);
        line("USER DELAY:\t" + std::to_string(t.user_delay) + " Samples");
        std::string state = "STATE: ";
        for (const auto& st : t.state) state += st + " ";
        line(state);
        line(title_row);
        const auto suffixes = layout_channels(t.layout);
        // The rows are repeated for each channel with the channel suffix on clip names, and event
        // numbers start again at 1.
        for (std::size_t ch = 0; ch < suffixes.size(); ++ch) {
            // A track without clips keeps its heading and column titles but has no rows.
            if (t.clips.empty()) break;
            if (ch > 0) {
                line("");
                line("");
            }
            int event = 0;
            for (const auto& r : channel_rows(t, suffixes[ch])) {
                ++event;
                line(pad_right(std::to_string(ch + 1), 8) + "\t" + pad_right(std::to_string(event), 8) + "\t" +
                     pad_right(r.name, 30) + "\t" + pad_left(std::to_string(r.start), 14) + "\t" +
                     pad_left(std::to_string(r.end), 14) + "\t" + pad_left(std::to_string(r.end - r.start), 14) +
                     "\t" + (r.muted ? "Muted" : "Unmuted"));
            }
        }
        line("");
        line("");
    }
    return out;
}

// Code points below 256 become one byte and others "?". For "é" the bytes C3 A9 give 3 * 64 + 0x29
// = 0xE9.
std::string to_latin1(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = 0;
        std::size_t len = 1;
        if (c < 0x80) cp = c;
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else { out += '?'; ++i; continue; }
        // A sequence cut off by the end of the text becomes a single "?" and ends the conversion,
        // which keeps the loop below from reading past the end.
        if (i + len > utf8.size()) { out += '?'; break; }
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += cp < 0x100 ? static_cast<char>(cp) : '?';
        i += len;
    }
    return out;
}

} // namespace mql::sim
