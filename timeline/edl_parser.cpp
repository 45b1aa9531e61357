/*
 * Turns session-info text into SessionMeta and ClipData. parse_edl and parse_session_info map or
 * read the file, refuse anything but strict UTF-8 and hand a view of it to the text parsers, which
 * copy what they keep into strings. The track parser goes row by row with the current track, the
 * column positions and a state per channel, so row order matters: a fade changes the clip before
 * or after it on its channel. Channels of one clip fold into one record. _parse_edl_header is
 * lenient instead: an unreadable file gives defaults, and undecodable bytes are replaced.
 */
#include "timeline/edl_parser.h"

#include "base/diagnostics_log.h"
#include "base/number_format.h"

#include <QChar>
#include <QFile>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace mql {

namespace {

constexpr std::string_view DEBUG_PREFIX = "[MQL_DEBUG_EDL] ";

// A fixed set of ASCII characters, independent of the locale, so no byte of a multi-byte UTF-8
// character is taken for a blank.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the same text and lives no longer than that text does.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Bytes outside A to Z stay as they are, so UTF-8 text remains valid.
std::string lower_ascii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// ASCII case-insensitive equality with a lower-case literal.
bool equals_ci(std::string_view s, std::string_view lower)
{
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        // Runs of ASCII, eight bytes at a time.
        while (end - p >= 8) {
            // memcpy because `p` may have any alignment. A set top bit in any of the eight bytes
            // means non-ASCII text; the code below then takes one character, and the outer loop
            // returns to the fast path.
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL) break;
            p += 8;
        }
        if (p >= end) break;
        const unsigned char c = *p;
        if (c < 0x80) { ++p; continue; }
        int len;
        // E0 and F0 raise the lower bound to shut out overlong forms, ED lowers the upper bound to
        // shut out surrogates, and F4 lowers it to stop at U+10FFFF. For example, ED A0 80 would
        // be U+D800 and fails because A0 is above 9F.
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
        else return false;
        // A sequence cut off by the end of the text is invalid; testing this first keeps the reads
        // of the following bytes inside the buffer.
        if (end - p < len) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int k = 2; k < len; ++k)
            if (p[k] < 0x80 || p[k] > 0xBF) return false;
        p += len;
    }
    return true;
}

std::string upper_ascii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Calls `fn(line)` for every line ended by LF, CRLF or CR; stops early when fn
// returns false.
template <typename Fn>
void for_each_line(std::string_view text, Fn&& fn)
{
    // Start of the line not yet passed on. "a\r\nb" gives "a" and "b": the LF after a CR is
    // skipped, so the pair makes no empty line. A line end at the very end of the text adds no
    // further line.
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            if (!fn(text.substr(begin, i - begin))) return;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            begin = i + 1;
        }
    }
    if (begin < text.size()) fn(text.substr(begin));
}

std::size_t count_lines(std::string_view text)
{
    std::size_t n = 0;
    for_each_line(text, [&](std::string_view) { ++n; return true; });
    return n;
}

// Gives one cell more than there are tabs, empty ones included, so column numbers hold when a cell
// is blank: "a\t\tb" gives "a", "" and "b". The cells are views into `line`; the vector is the
// caller's, so its storage is reused from row to row.
void split_tabs(std::string_view line, std::vector<std::string_view>& cells)
{
    cells.clear();
    std::size_t begin = 0;
    while (true) {
        const std::size_t tab = line.find('\t', begin);
        if (tab == std::string_view::npos) {
            cells.push_back(line.substr(begin));
            return;
        }
        cells.push_back(line.substr(begin, tab - begin));
        begin = tab + 1;
    }
}

std::string_view strip_bom(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

// A whole decimal number with an optional sign; no fraction, no blanks inside.
std::optional<std::int64_t> parse_whole(std::string_view s)
{
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // The sign is already off, because from_chars does not accept a "+". Asking for digits only
    // also refuses a second sign, as in "+-5", which from_chars would otherwise read as -5.
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;  // out of range
    return negative ? -value : value;
}

// A decimal number as the header writes it ("48000.000000", "+44100", "4.8e4").
std::optional<double> parse_decimal(std::string_view s)
{
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    return read_decimal(s, true);
}

// Quoted form of a raw line for debug output: control characters escaped.
std::string quoted(std::string_view line)
{
    std::string out = "'";
    for (char c : line) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // would be escaped as control characters; as it is, UTF-8 names stay readable.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += "'";
    return out;
}

// Only the exact value "1" turns the output on.
bool debug_enabled() { return qEnvironmentVariable("MQL_DEBUG_EDL") == QLatin1String("1"); }

void debug_print(const std::string& msg)
{
    const std::string line = std::string(DEBUG_PREFIX) + msg + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// Letters only (any script), at most 4 characters.
bool is_short_alpha_suffix(std::string_view suffix)
{
    if (suffix.empty()) return false;
    // Plain ASCII is decided on the bytes, without building a QString. Other text has to be
    // decoded first, because the limit counts characters: four two-byte letters are eight bytes
    // and still pass.
    const bool ascii = std::all_of(suffix.begin(), suffix.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        return suffix.size() <= 4 &&
               std::all_of(suffix.begin(), suffix.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
    }
    const QList<uint> codepoints = QString::fromUtf8(suffix.data(), static_cast<qsizetype>(suffix.size())).toUcs4();
    if (codepoints.size() > 4) return false;
    return std::all_of(codepoints.begin(), codepoints.end(), [](uint cp) { return QChar::isLetter(static_cast<char32_t>(cp)); });
}

// The whole file in one buffer, read in one go: its size is asked first, so the
// bytes land in place without growing a buffer piece by piece (a file that
// grows meanwhile is read to its end all the same).
std::optional<QByteArray> read_file(const std::string& filepath, std::string* error)
{
    QFile file(QString::fromStdString(filepath));
    if (!file.exists()) {
        if (error) *error = "Session info file not found: " + filepath;
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (error) *error = "Cannot read session info file " + filepath + ": " + file.errorString().toStdString();
        return std::nullopt;
    }
    const auto failed = [&] {
        if (error) *error = "Cannot read session info file " + filepath + ": " + file.errorString().toStdString();
        return std::nullopt;
    };
    const qint64 size = file.size();
    // Left uninitialized because the reads below fill it; truncate() then cuts off whatever was
    // not filled.
    QByteArray bytes(static_cast<qsizetype>(std::max<qint64>(size, 0)), Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(bytes.data() + got, size - got);
        if (n < 0) return failed();
        if (n == 0) break; // the file shrank meanwhile
        got += n;
    }
    bytes.truncate(static_cast<qsizetype>(got));
    // Picks up what was added since the size was asked, and the whole content where the reported
    // size was 0. readAll() has no error result of its own, so error() is checked after it.
    const QByteArray rest = file.readAll();
    if (file.error() != QFileDevice::NoError) return failed();
    if (!rest.isEmpty()) bytes.append(rest);
    return bytes;
}

// Per-channel state of the current track: the record the channel's latest clip
// row added or matched, and a fade-in (or crossfade) start waiting for its clip.
struct ChannelState {
    // An index rather than a pointer, because adding clips can move the records in memory.
    std::optional<std::size_t> last_clip;
    std::optional<std::int64_t> pending_start;
};

// State of the track being read, replaced as a whole at each "TRACK NAME:" line, so no fade or
// fold entry carries over to the next track. `clips` points into the ClipData being built; it is
// used only until the next track is inserted there.
struct TrackState {
    std::vector<ClipRecord>* clips = nullptr;
    std::string name;
    bool multichannel = false;
    std::unordered_map<std::string, std::size_t> by_name_and_start;  // fold index
    std::unordered_map<std::string, ChannelState> channels;
};

// The NUL keeps name and start apart: without it, "A1" at 23 and "A" at 123 would share the key
// "A123".
std::string fold_key(const std::string& name, std::int64_t start)
{
    std::string key = name;
    key += '\0';
    key += std::to_string(start);
    return key;
}

} // namespace

// Replaces the rounded NTSC rates with their exact fractions, since the rounding error would add
// up over a long timeline. 23.98 is 0.004 from 23.976 and becomes 24000/1001; 24 is 0.024 away and
// stays 24.
double snap_frame_rate(double fps)
{
    if (std::abs(fps - 23.976) <= 0.01) return 24000.0 / 1001.0;
    if (std::abs(fps - 29.97) <= 0.01) return 30000.0 / 1001.0;
    if (std::abs(fps - 59.94) <= 0.01) return 60000.0 / 1001.0;
    return fps;
}

// ---- Header -------------------------------------------------------------------

SessionMeta parse_edl_header_text(std::string_view text)
{
    SessionMeta meta;
    for_each_line(strip_bom(text), [&meta](std::string_view raw) {
        // The header ends at the first track, so the track rows are not searched.
        if (raw.starts_with("TRACK NAME:")) return false;
        const std::string_view line = trim(raw);
        const std::size_t colon = line.find(':');
        // Split at the first colon only, so a start timecode such as "01:00:00:00" keeps its own
        // colons.
        const std::string_view value = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
        if (line.starts_with("SAMPLE RATE:")) {
            // Thousands separators are dropped and a fraction is cut off: "48,000.000000" gives
            // 48000. The upper bound in the test below keeps the conversion to int defined.
            std::string digits;
            for (char c : trim(value))
                if (c != ',') digits += c;
            const auto rate = parse_decimal(digits);
            // Keep the previous value for anything that is not a usable rate.
            if (rate && std::isfinite(*rate) && *rate >= 1.0 && *rate < static_cast<double>(std::numeric_limits<int>::max()))
                meta.sample_rate = static_cast<int>(std::trunc(*rate));
        } else if (line.starts_with("TIMECODE FORMAT:")) {
            // Takes the first run of digits and dots and ignores the words around it: "29.97 Drop
            // Frame" gives 29.97, which then snaps to 30000/1001. A value with no such run leaves
            // the default rate.
            const std::size_t first = value.find_first_of("0123456789.");
            if (first == std::string_view::npos) return true;
            std::size_t last = value.find_first_not_of("0123456789.", first);
            if (last == std::string_view::npos) last = value.size();
            const auto fps = parse_decimal(value.substr(first, last - first));
            if (!fps) return false;  // a run such as "." or "1.2.3": stop reading the header here
            if (std::isfinite(*fps) && *fps > 0) meta.fps = snap_frame_rate(*fps);
        } else if (line.starts_with("SESSION START TIMECODE:")) {
            const std::string_view tc = trim(value);
            if (!tc.empty()) meta.start_tc = std::string(tc);
        }
        return true;
    });
    return meta;
}

SessionMeta _parse_edl_header(const std::string& filepath)
{
    const auto bytes = read_file(filepath, nullptr);
    // A missing or unreadable file is no error here: the caller gets the defaults of SessionMeta.
    if (!bytes) return {};
    const std::string_view view(bytes->constData(), static_cast<std::size_t>(bytes->size()));
    if (is_valid_utf8(view)) return parse_edl_header_text(view);
    // Undecodable bytes are replaced; the header values are plain ASCII anyway.
    const std::string text = QString::fromUtf8(*bytes).toStdString();
    return parse_edl_header_text(text);
}

// ---- Track EDLs ---------------------------------------------------------------

ClipData parse_edl_text(std::string_view text, const std::string& source)
{
    const bool debug = debug_enabled();
    text = strip_bom(text);
    if (debug) {
        debug_print("file " + source + ", " + std::to_string(count_lines(text)) + " lines");
        for_each_line(text, [](std::string_view raw) { debug_print(quoted(raw)); return true; });
        debug_print("=== end raw file ===");
    }

    ClipData data;
    std::optional<TrackState> track;
    // Column positions used until a "CHANNEL" row names others. They belong to the whole text, not
    // to one track, so a track without such a row uses those of the track before.
    std::size_t name_col = 2, start_col = 3, end_col = 4;
    std::vector<std::string_view> cells;

    for_each_line(text, [&](std::string_view raw) {
        const std::string_view line = trim(raw);

        if (line.starts_with("TRACK NAME:")) {
            std::string_view name = trim(line.substr(std::string_view("TRACK NAME:").size()));
            bool multichannel = false;
            // The last " (" starts the layout, so a name may hold brackets of its own: "FX (old)
            // (Stereo)" gives the name "FX (old)" and the layout "stereo". Without a layout, or
            // with "mono", the track counts as single-channel.
            if (const std::size_t paren = name.rfind(" ("); paren != std::string_view::npos) {
                std::string_view layout = name.substr(paren + 2);
                while (!layout.empty() && layout.back() == ')') layout.remove_suffix(1);
                const std::string kind = lower_ascii(trim(layout));
                multichannel = !kind.empty() && kind != "mono";
                name = name.substr(0, paren);
            }
            track.emplace();
            track->name = std::string(name);
            track->multichannel = multichannel;
            // A track met again starts afresh and keeps its place in the order.
            track->clips = &data.insert_or_assign(track->name, {});
            return true;
        }

        if (line.starts_with("CHANNEL")) {
            split_tabs(line, cells);
            // The first cell with a matching title wins, and a title that is not found leaves its
            // column where it was.
            std::optional<std::size_t> n, s, e;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const std::string title = upper_ascii(trim(cells[i]));
                if (title == "CLIP NAME" && !n) n = i;
                else if (title == "START TIME" && !s) s = i;
                else if (title == "END TIME" && !e) e = i;
            }
            if (n) name_col = *n;
            if (s) start_col = *s;
            if (e) end_col = *e;
            if (debug) {
                const std::string msg = "EDL header row: " + quoted(line) + " -> name " + std::to_string(name_col) +
                                        ", start " + std::to_string(start_col) + ", end " + std::to_string(end_col);
                debug_print(msg);
                log(QString::fromStdString(msg));
            }
            return true;
        }

        // The bare "TRACK" prefix may be tested only here, after the "TRACK NAME:" branch has
        // taken its lines. Rows before the first track have no clip list to go to and are skipped.
        if (!track || line.empty() || line.starts_with("COMMENTS") || line.starts_with("USER DELAY") ||
            line.starts_with("STATE") || line.starts_with("TRACK"))
            return true;

        // Event line.
        split_tabs(line, cells);
        // With the default columns 2, 3 and 4 a row needs five cells; a shorter one is skipped
        // before any cell is read.
        const std::size_t needed = std::max({name_col, start_col, end_col}) + 1;
        if (cells.size() < needed) {
            if (debug)
                debug_print("skipped " + quoted(line) + ": " + std::to_string(cells.size()) + " cells, needs " +
                            std::to_string(needed));
            return true;
        }
        const std::string name(trim(cells[name_col]));
        const auto start = parse_whole(trim(cells[start_col]));
        const auto end = parse_whole(trim(cells[end_col]));
        // A row with an unreadable time is dropped before the channel state is touched, so a
        // waiting fade-in start stays for the next good row.
        if (!start || !end) {
            if (debug) {
                const std::string msg = "EDL parse failure under " + track->name + ": " + quoted(line);
                debug_print(msg);
                log(QString::fromStdString(msg), QStringLiteral("warning"));
            }
            return true;
        }

        std::vector<ClipRecord>& clips = *track->clips;
        // The first cell identifies the channel. Fades have to be matched per channel, because the
        // rows of one channel are listed in full before those of the next.
        ChannelState& channel = track->channels[std::string(trim(cells[0]))];
        const bool fade_out = equals_ci(name, "(fade out)");
        const bool cross_fade = !fade_out && equals_ci(name, "(cross fade)");

        if (equals_ci(name, "(fade in)")) {
            // Kept until this channel's next clip row, which takes it as its own start.
            channel.pending_start = *start;
            if (debug)
                debug_print("fade-in " + std::to_string(*start) + "-" + std::to_string(*end) + " on " + track->name +
                            " pending as next clip start");
            return true;
        }
        // Example: clip A 0-1000, "(cross fade)" 1000-1200, clip B 1200-2000 on one channel. A's
        // end becomes 1200 and 1000 is left pending, so B is recorded as 1000-2000 and the two
        // overlap by the crossfade.
        if (fade_out || cross_fade) {
            // Widen the clip of this channel's preceding clip row to the fade's end.
            // Channels are listed one after the other, so the track's last record
            // may belong to a later clip than this fade.
            if (channel.last_clip) {
                clips[*channel.last_clip].end = *end;
                if (debug)
                    debug_print(name + " " + std::to_string(*start) + "-" + std::to_string(*end) + " on " + track->name +
                                " merged into '" + clips[*channel.last_clip].name + "'");
            } else if (debug) {
                debug_print(name + " " + std::to_string(*start) + "-" + std::to_string(*end) + " on " + track->name +
                            " ignored: no clip before it");
            }
            // A crossfade also starts the clip after it.
            if (cross_fade) channel.pending_start = *start;
            return true;
        }

        ClipRecord clip;
        clip.name = name;
        clip.raw_name = name;
        clip.start = *start;
        clip.end = *end;
        // On a multichannel track "Mix.L" gives "Mix" for both names, since "l" is a channel role,
        // while "Mix.wav" is displayed as "Mix" but keeps "Mix.wav" as raw_name. On a mono track
        // "Mix.L" also keeps its raw_name. "Take.2" stays whole, as its suffix is not made of
        // letters.
        if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {
            const std::string_view suffix = std::string_view(name).substr(dot + 1);
            if (is_short_alpha_suffix(suffix)) {
                clip.name = name.substr(0, dot);
                if (track->multichannel && is_channel_role_token(lower_ascii(suffix))) clip.raw_name = clip.name;
            }
        }
        // Has to come before the key is built: the channels of a clip fold together by the widened
        // start, and each channel has its own fade-in row. Clearing the value keeps it from
        // widening a later clip too.
        if (channel.pending_start) {
            clip.start = *channel.pending_start;
            channel.pending_start.reset();
        }
        const std::string key = fold_key(clip.name, clip.start);
        if (auto it = track->by_name_and_start.find(key); it != track->by_name_and_start.end()) {
            channel.last_clip = it->second;  // another channel of a clip already recorded
        } else {
            // The size before push_back is the index the new record will have. Indexes stay valid
            // because records are only ever appended within a track.
            track->by_name_and_start.emplace(key, clips.size());
            channel.last_clip = clips.size();
            clips.push_back(std::move(clip));
        }
        return true;
    });

    if (debug) {
        std::string summary = "EDL parsed result: ";
        bool first = true;
        for (const auto& [name, clips] : data) {
            if (!first) summary += ", ";
            first = false;
            summary += "'" + name + "': " + std::to_string(clips.size()) + " clip(s)";
        }
        if (first) summary += "no tracks";
        debug_print(summary);
        log(QString::fromStdString(summary));
    }
    return data;
}

namespace {

// Calls `parse` on the file's text where it lies: mapped into memory (no copy),
// or read in one go where it cannot be mapped.
template <class Parse>
auto with_session_info_text(const std::string& filepath, Parse parse)
{
    QFile file(QString::fromStdString(filepath));
    // A missing, unopenable or empty file gets size 0 and is not mapped; it goes on to read_file,
    // which reads it or supplies the error message.
    const qint64 size = file.exists() && file.open(QIODevice::ReadOnly) ? file.size() : 0;
    if (uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
        // The view is valid only while `file` lives, that is until this function returns, so the
        // result of `parse` must own its strings.
        const std::string_view text(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(size));
        if (!is_valid_utf8(text)) throw EdlError("Session info file is not UTF-8 text: " + filepath);
        return parse(text);
    }
    file.close();
    std::string error;
    const auto bytes = read_file(filepath, &error);
    // The message tells a missing file from one that cannot be read.
    if (!bytes) throw EdlError(error);
    const std::string_view text(bytes->constData(), static_cast<std::size_t>(bytes->size()));
    if (!is_valid_utf8(text)) throw EdlError("Session info file is not UTF-8 text: " + filepath);
    return parse(text);
}

} // namespace

ClipData parse_edl(const std::string& filepath)
{
    return with_session_info_text(filepath, [&](std::string_view text) { return parse_edl_text(text, filepath); });
}

SessionInfo parse_session_info(const std::string& filepath)
{
    // Both parsers work on the same view, so the clips and the header values come from one reading
    // of the file.
    return with_session_info_text(filepath, [&](std::string_view text) {
        return SessionInfo{parse_edl_text(text, filepath), parse_edl_header_text(text)};
    });
}

} // namespace mql
