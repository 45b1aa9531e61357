/*
 * Composes clip names from the naming settings. build_clip_segments() walks the active elements in
 * order and asks get_element_value() for each text, and join_segments() links the texts with
 * underscores. Below that sit the parsers for typed numbers and reel orders, and a small 128-bit
 * integer that lets index sums exceed 64 bits. Input that cannot be parsed never throws here: it
 * falls back to a default or an empty order. The only state kept between calls is the last
 * formatted date, behind a mutex.
 */
#include "naming/composer.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <mutex>

namespace mql {

namespace {

// Returns a view into the caller's text, so that text must outlive the result. Only the six ASCII
// blanks are trimmed.
std::string_view trim_view(std::string_view s)
{
    const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// A whole decimal number with optional sign and surrounding blanks; nullopt on
// anything else, overflow included.
std::optional<std::int64_t> parse_int(std::string_view text)
{
    text = trim_view(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // One sign has been taken by now; a second one, as in "--5", or a sign with nothing after it
    // is refused.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // The parse must reach the end of the text, so "12a" and "- 5" are refused rather than read in
    // part.
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        // The negative side reaches one further than the positive. That lowest value is returned
        // directly, because its magnitude does not fit a signed 64-bit number and could not be
        // negated.
        if (magnitude > max + 1) return std::nullopt;
        return magnitude == max + 1 ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > max) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

// A whole number of 128 bits in two's complement, as two 64-bit halves: room
// for sums of 64-bit numbers without overflow, in portable C++.
struct WideInt {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    // Sign extension: a negative number gets a high half of all ones, so that additions across
    // both halves come out right.
    static WideInt of(std::int64_t v) { return {v < 0 ? ~std::uint64_t{0} : 0, static_cast<std::uint64_t>(v)}; }
    bool negative() const { return (high >> 63) != 0; }
    bool positive() const { return !negative() && (high | low) != 0; }
    WideInt operator+(WideInt other) const
    {
        const std::uint64_t sum = low + other.low;
        // Unsigned addition wraps, so a sum smaller than one of its operands means a carry into
        // the high half.
        return {high + other.high + (sum < low ? 1 : 0), sum};
    }
    WideInt magnitude() const
    {
        if (!negative()) return *this;
        // Negation is inverting all bits and adding one; the one reaches the high half only when
        // the low half wraps to zero.
        const std::uint64_t l = ~low + 1;
        return {~high + (l == 0 ? 1 : 0), l};
    }
    // Divides a value that is not negative by `divisor` in place, in 32-bit
    // steps so that no step needs more than 64 bits; returns the remainder.
    unsigned divide(std::uint32_t divisor)
    {
        std::uint64_t rest = 0;
        for (std::uint64_t* half : {&high, &low}) {
            std::uint64_t quotient = 0;
            for (int shift = 32; shift >= 0; shift -= 32) {
                // rest is below the divisor and so below 2^32. Shifted up, it leaves room for the
                // next 32 bits, and each partial quotient fits in 32 bits. rest also carries over
                // from the high half to the low one.
                const std::uint64_t part = (rest << 32) | ((*half >> shift) & 0xffffffffu);
                quotient |= (part / divisor) << shift;
                rest = part % divisor;
            }
            *half = quotient;
        }
        return static_cast<unsigned>(rest);
    }
};

std::string digits_of(WideInt v)
{
    // Zero would leave the loop without a digit. Negative values also end here, so callers pass a
    // magnitude.
    if (!v.positive()) return "0";
    std::string out;
    while (v.positive()) out.push_back(static_cast<char>('0' + v.divide(10)));
    std::reverse(out.begin(), out.end());
    return out;
}

// Decimal text of n with the digits zero-padded to `width`; a minus sign goes in front.
std::string padded_decimal(WideInt n, std::size_t width)
{
    const bool negative = n.negative();
    std::string digits = digits_of(n.magnitude());
    // The width counts digits only, without the sign: -5 with width 2 becomes "-05".
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

// Spreadsheet-column letters: 1 -> A, 26 -> Z, 27 -> AA; empty for n <= 0.
std::string column_letters(WideInt n, char first)
{
    std::string out;
    while (n.positive()) {
        // These letters have no zero digit, so one is subtracted before each division. For 28: 27
        // divided by 26 leaves 1, "B", and quotient 1; then 0 leaves 0, "A"; reversed, "AB".
        n = n + WideInt::of(-1);
        out.push_back(static_cast<char>(first + static_cast<int>(n.divide(26))));
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Only the haystack is folded to lower case, so the needle must already be lower case. An empty
// needle matches any text.
bool contains_ci_ascii(std::string_view haystack, std::string_view lower_needle)
{
    if (lower_needle.size() > haystack.size()) return false;
    for (std::size_t i = 0; i + lower_needle.size() <= haystack.size(); ++i) {
        bool match = true;
        for (std::size_t k = 0; k < lower_needle.size(); ++k) {
            char c = haystack[i + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != lower_needle[k]) { match = false; break; }
        }
        if (match) return true;
    }
    return false;
}

} // namespace

// ---- Reel order -------------------------------------------------------------

ReelOrder ReelOrder::range(std::int64_t first, std::int64_t last)
{
    ReelOrder r;
    if (last < first) return r;  // empty
    r.is_range_ = true;
    r.first_ = first;
    r.last_ = last;
    return r;
}

ReelOrder ReelOrder::list(std::vector<std::int64_t> items)
{
    ReelOrder r;
    r.items_ = std::move(items);
    return r;
}

std::int64_t ReelOrder::size() const
{
    if (!is_range_) return static_cast<std::int64_t>(items_.size());
    // last_ >= first_, so their distance fits 64 bits without a sign.
    const std::uint64_t span = static_cast<std::uint64_t>(last_) - static_cast<std::uint64_t>(first_);
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    // The full 64-bit range holds more values than the return type can count, so the size is
    // capped at its maximum. Testing before adding one also keeps span + 1 from overflowing.
    return span >= static_cast<std::uint64_t>(max) ? max : static_cast<std::int64_t>(span + 1);
}

std::int64_t ReelOrder::at(std::int64_t position) const
{
    // Positions count from 1 up to size(). A range does not check this, so the caller must; a list
    // throws std::out_of_range.
    if (is_range_) return first_ + (position - 1);
    return items_.at(static_cast<std::size_t>(position - 1));
}

std::vector<std::int64_t> ReelOrder::to_vector(std::size_t limit) const
{
    // The limit applies to ranges, where a few typed characters can stand for billions of numbers.
    // A list is returned whole.
    if (!is_range_) return items_;
    std::vector<std::int64_t> out;
    for (std::int64_t p = 1; p <= size() && out.size() < limit; ++p) out.push_back(at(p));
    return out;
}

ReelOrder _parse_reel_order(std::string_view text)
{
    text = trim_view(text);
    if (text.empty()) return {};
    // A dash without any comma means a range split at the first dash: "3-7" gives 3 to 7. A lone
    // "-5" has no left number and gives an empty order, while "-1,2" is a list and may hold
    // negative numbers.
    if (text.find('-') != std::string_view::npos && text.find(',') == std::string_view::npos) {
        const std::size_t dash = text.find('-');
        const auto a = parse_int(text.substr(0, dash));
        const auto b = parse_int(text.substr(dash + 1));
        if (!a || !b) return {};
        return ReelOrder::range(*a, *b);
    }
    std::vector<std::int64_t> items;
    std::size_t pos = 0;
    // The test includes the end of the text, so a trailing comma yields one last empty item. Empty
    // items are skipped: "3,,1," gives 3 and 1.
    while (pos <= text.size()) {
        std::size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view item = trim_view(text.substr(pos, comma - pos));
        if (!item.empty()) {
            const auto v = parse_int(item);
            // One unreadable item discards the whole order, so "1-3,5" gives an empty one.
            if (!v) return {};
            items.push_back(*v);
        }
        pos = comma + 1;
    }
    return ReelOrder::list(std::move(items));
}

// ---- Index formatting -------------------------------------------------------

std::string _format_index(std::int64_t clip_index, std::string_view fmt, std::int64_t start)
{
    // Clip 1 gets the start value itself: clip 3 with start 5 gives 7. The sum is made in 128
    // bits, since a typed start near the 64-bit limits would overflow.
    const WideInt n = WideInt::of(clip_index) + WideInt::of(-1) + WideInt::of(start);
    // The length of the format text is the digit width, so 7 with "001" becomes "007".
    if (fmt == "1" || fmt == "01" || fmt == "001") return padded_decimal(n, fmt.size());
    if (fmt == "A") return column_letters(n, 'A');
    if (fmt == "a") return column_letters(n, 'a');
    return padded_decimal(n, 1);
}

std::int64_t iterator_start_value(std::string_view start_text)
{
    // Blank, unreadable or overflowing text starts the count at 1.
    return parse_int(start_text).value_or(1);
}

// ---- Date and clip type -----------------------------------------------------

QString _date_qt_format(std::string_view date_format)
{
    // Case matters to Qt: "MM" is the month, while "mm" would be minutes.
    if (date_format == "DDMMYY") return QStringLiteral("ddMMyy");
    if (date_format == "MMDDYY") return QStringLiteral("MMddyy");
    return QStringLiteral("yyMMdd");
}

QString format_date(const QDate& date, std::string_view date_format)
{
    return date.toString(_date_qt_format(date_format));
}

std::string get_date_string(const NamingInputs& in)
{
    // A valid in.today takes the place of the system clock, which makes the result repeatable.
    const QDate today = in.today.isValid() ? in.today : QDate::currentDate();
    // A selected date that was never set falls back to today rather than vanishing.
    const QDate date = in.use_today || !in.selected_date.isValid() ? today : in.selected_date;
    // A preview composes the same date for every clip: the last one written is kept
    // (shared by every thread, so no thread-exit destructor is involved).
    struct Written {
        QDate date;
        std::string format;
        std::string text;
    };
    static std::mutex lock;
    static Written last;
    const std::lock_guard<std::mutex> guard(lock);
    if (last.date != date || last.format != in.date_format || !last.date.isValid())
        last = {date, in.date_format, format_date(date, in.date_format).toStdString()};
    // The returned copy is made before the guard releases the lock, so another thread cannot
    // replace the text during the copy.
    return last.text;
}

std::string get_clip_type_string(const NamingInputs& in)
{
    if (in.clip_type == "LP") return "LP";
    // Ends in "e" because clip_type_value() appends the number: season 1, clip 5 gives "s1e05".
    if (in.clip_type == "S_Ep") return "s" + (in.season.empty() ? std::string("1") : in.season) + "e";
    return "R";
}

std::string clip_type_value(const NamingInputs& in, std::int64_t clip_index)
{
    const std::string prefix = get_clip_type_string(in);
    if (in.clip_type == "LP") return prefix;
    const ReelOrder reels = _parse_reel_order(in.reel_order);
    std::int64_t number = clip_index;
    // The reel order maps clip positions to numbers. With "3,1", clip 1 becomes R03 and clip 2
    // R01; clip 5 lies past the end and keeps its own number, R05.
    if (!reels.empty() && clip_index >= 1 && clip_index <= reels.size()) number = reels.at(clip_index);
    return prefix + padded_decimal(WideInt::of(number), 2);
}

// Matches the three letters anywhere in the name, in either case, so they also count inside a
// longer word.
bool is_mne_track(std::string_view track_name) { return contains_ci_ascii(track_name, "mne"); }

// ---- Element values and composition ------------------------------------------

std::optional<std::string> get_element_value(const NamingInputs& in, const std::string& element_id,
                                             const std::string& track_name, std::int64_t clip_index,
                                             const GlobalIndices& global_indices)
{
    // Fixed ids are tested first, then custom values, then iterators, so an id present in several
    // places takes the earliest. nullopt means the element is left out of the name.
    if (element_id == "date") return get_date_string(in);
    if (element_id == "project") return in.project.empty() ? std::string("Project") : in.project;
    if (element_id == "version") return in.version.empty() ? std::string("V1") : in.version;
    if (element_id == "clip_type") return clip_type_value(in, clip_index);
    if (element_id == "format") return in.format;
    if (element_id == "track") return track_name;
    if (element_id == "ov_dub") {
        // On these tracks the element is dropped whatever its setting, and so is the language
        // below.
        if (is_mne_track(track_name)) return std::nullopt;
        return in.ov_dub;
    }
    if (element_id == "language") {
        if (is_mne_track(track_name)) return std::nullopt;
        return in.language.empty() ? std::string("EN") : in.language;
    }
    if (element_id == "fps") return in.fps;
    if (element_id == "bit_depth") return in.bit_depth + "bit";
    if (element_id == "sample_rate") return in.sample_rate + "khz";
    if (const std::string* value = in.custom_values.find(element_id)) {
        // An empty custom value ends the search here; an iterator with the same id is not
        // consulted.
        if (value->empty()) return std::nullopt;
        return *value;
    }
    if (const IteratorSettings* it = in.iterators.find(element_id)) {
        std::int64_t index = clip_index;
        // An index supplied for this element replaces the clip index, so a count can run on
        // independently of the clip's position.
        if (auto g = global_indices.find(element_id); g != global_indices.end()) index = g->second;
        return it->prefix + _format_index(index, it->format, iterator_start_value(it->start));
    }
    return std::nullopt;
}

NameSegments build_clip_segments(const NamingInputs& in, const std::string& track_name,
                                 std::int64_t clip_index, std::int64_t /*total_clips*/,
                                 const GlobalIndices& global_indices)
{
    NameSegments segments;
    for (const std::string& id : in.active_elements) {
        auto value = get_element_value(in, id, track_name, clip_index, global_indices);
        // Absent and empty values both leave no segment, so the kept segments follow the order of
        // active_elements with no gaps.
        if (value && !value->empty()) segments.emplace_back(id, std::move(*value));
    }
    return segments;
}

std::string join_segments(const NameSegments& segments)
{
    std::string name;
    for (const auto& [id, value] : segments) {
        if (value.empty()) continue;
        // The underscore goes in only once there is text before it, so skipped values cause
        // neither a leading nor a doubled separator.
        if (!name.empty()) name += '_';
        name += value;
    }
    return name;
}

std::string build_clip_name(const NamingInputs& in, const std::string& track_name, std::int64_t clip_index,
                            std::int64_t total_clips, const GlobalIndices& global_indices)
{
    return join_segments(build_clip_segments(in, track_name, clip_index, total_clips, global_indices));
}

std::string sample_clip_name(const NamingInputs& in) { return build_clip_name(in, "TrackName", 1); }

} // namespace mql
