#pragma once
// Values describing the clips on the selected tracks, as read from the
// session-info text that Pro Tools exports.
#include "base/ordered_map.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mql {

struct ClipRecord {
    std::string name;      // display name (short alphabetic dot-suffix removed)
    std::string raw_name;  // name Pro Tools knows the clip by (used for renaming)
    std::int64_t start = 0; // timeline samples, widened by an adjoining fade-in
    std::int64_t end = 0;   // timeline samples, widened by an adjoining fade-out
    bool operator==(const ClipRecord&) const = default;
};

// Track name (without layout suffix) -> clips in EDL order; tracks in order of first appearance.
using ClipData = OrderedMap<std::string, std::vector<ClipRecord>>;

struct SessionMeta {
    int sample_rate = 48000;
    double fps = 24.0;
    std::string start_tc = "00:00:00:00";
    bool operator==(const SessionMeta&) const = default;
};

} // namespace mql
