#pragma once
// Name composition: the value of every naming element for one clip and the
// composed clip name. Pure functions of a NamingInputs record (everything the
// main window's naming inputs hold plus the active element order), so the
// preview, the sort planner and tests call them without widgets.
#include "base/ordered_map.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mql {

// Settings of one iterator field.
struct IteratorSettings {
    std::string prefix;          // text written before the number or letters
    std::string format = "1";    // "1", "01", "001", "A" or "a" (anything else: plain decimal)
    std::string start = "1";     // start text; read as an integer, 1 when it is not one
    bool per_track = true;       // "Reset/Track": restart on every track
    bool operator==(const IteratorSettings&) const = default;
};

// Everything the composer reads. Defaults equal the inputs' start state.
struct NamingInputs {
    std::vector<std::string> active_elements;  // ids of the active bar, in order

    std::string project;                       // empty: "Project"
    std::string version;                       // empty: "V1"
    std::string format = "Theatrical";
    bool use_today = true;                     // "Today"
    std::string date_format = "YYMMDD";        // "YYMMDD", "DDMMYY", "MMDDYY"
    QDate selected_date;                       // date from the calendar dialog
    std::string clip_type = "LP";              // "LP", "Reels", "S_Ep"
    std::string season;                        // empty: "1"
    std::string reel_order;                    // e.g. "4-6", "2,3,5"
    std::string ov_dub = "OV";
    std::string language;                      // empty: "EN"
    std::string fps = "24fps";
    std::string sample_rate = "48";
    std::string bit_depth = "24";

    OrderedMap<std::string, std::string> custom_values;    // custom field id -> value text
    OrderedMap<std::string, IteratorSettings> iterators;   // iterator id -> settings

    // "Today" as the composer sees it; an invalid date means the current date at
    // the moment of each call. Lets callers (and tests) pin the date.
    QDate today;
};

// Iterator id -> running index across all tracks (iterators that do not restart per track).
using GlobalIndices = std::map<std::string, std::int64_t>;

// (element id, value) pairs of a composed name, in active order, empty values left out.
using NameSegment = std::pair<std::string, std::string>;
using NameSegments = std::vector<NameSegment>;

// Text of one element for one clip, or nullopt (no value). `clip_index` is the
// clip's 1-based position in its track, counting every clip.
std::optional<std::string> get_element_value(const NamingInputs& in, const std::string& element_id,
                                             const std::string& track_name, std::int64_t clip_index,
                                             const GlobalIndices& global_indices = {});

// The active elements' non-empty values joined with "_". `total_clips` is unused.
std::string build_clip_name(const NamingInputs& in, const std::string& track_name,
                            std::int64_t clip_index, std::int64_t total_clips = 0,
                            const GlobalIndices& global_indices = {});
// The same composition as segments; joining their values with "_" gives build_clip_name.
NameSegments build_clip_segments(const NamingInputs& in, const std::string& track_name,
                                 std::int64_t clip_index, std::int64_t total_clips = 0,
                                 const GlobalIndices& global_indices = {});
std::string join_segments(const NameSegments& segments);

// Sample name of the builder's preview line: track "TrackName", clip 1, no global indices.
std::string sample_clip_name(const NamingInputs& in);

// The date as composed: today (or in.today) when use_today, else the selected date.
std::string get_date_string(const NamingInputs& in);
// Qt date format of a date-format item: "YYMMDD" -> "yyMMdd", "DDMMYY" -> "ddMMyy",
// "MMDDYY" -> "MMddyy", anything else -> "yyMMdd".
QString _date_qt_format(std::string_view date_format);
// `date` written in the Qt format of a date-format item (names and the date button).
QString format_date(const QDate& date, std::string_view date_format);
// Clip-type prefix: "LP", "R", or "s{season}e" (season "1" when empty).
std::string get_clip_type_string(const NamingInputs& in);
// Clip-type value of the clip at `clip_index` ("LP", "R01", "s1e03").
std::string clip_type_value(const NamingInputs& in, std::int64_t clip_index);
// True when the track name contains "mne" in any case (M&E track).
bool is_mne_track(std::string_view track_name);

// Reel numbers from the reel-order text. A range is kept as its two ends, so a
// huge range costs nothing; `at` and `size` read it like the expanded list.
class ReelOrder {
public:
    ReelOrder() = default;
    static ReelOrder range(std::int64_t first, std::int64_t last);
    static ReelOrder list(std::vector<std::int64_t> items);
    std::int64_t size() const;
    bool empty() const { return size() == 0; }
    std::int64_t at(std::int64_t position) const;  // 1-based; position in [1, size()]
    // The expanded list (for display and tests; ranges capped at `limit` entries).
    std::vector<std::int64_t> to_vector(std::size_t limit = 100000) const;
    bool operator==(const ReelOrder&) const = default;

private:
    bool is_range_ = false;
    std::int64_t first_ = 0, last_ = -1;
    std::vector<std::int64_t> items_;
};
ReelOrder _parse_reel_order(std::string_view text);

// Index text of n = clip_index - 1 + start in format "1", "01", "001" (zero-padded
// digits, minus sign in front), "A"/"a" (spreadsheet letters, empty for n <= 0),
// anything else plain decimal.
std::string _format_index(std::int64_t clip_index, std::string_view fmt, std::int64_t start);
// Iterator start text as an integer; 1 when it is not an integer.
std::int64_t iterator_start_value(std::string_view start_text);

} // namespace mql
