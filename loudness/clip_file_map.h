#pragma once
// Clips to measure: display name -> track, the clip's audio files (several for
// per-channel files of one multichannel clip) and its timeline start.
#include "base/ordered_map.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mql {

struct ClipFileEntry {
    std::string track;
    std::vector<std::string> paths;
    std::int64_t start = 0; // samples on the session timeline
    bool operator==(const ClipFileEntry&) const = default;
};

using ClipFileMap = OrderedMap<std::string, ClipFileEntry>;

} // namespace mql
