#pragma once
// Exported clips as a test writes them: tracks in order, each with its clip names
// (a clip's Pro Tools name is its display name; every clip spans samples 0 to 48,000).
#include "timeline/clip_data.h"

#include <string>
#include <utility>
#include <vector>

namespace mql::test {

inline ClipData clips(const std::vector<std::pair<std::string, std::vector<std::string>>>& tracks)
{
    ClipData data;
    for (const auto& [track, names] : tracks)
        for (const std::string& name : names) data[track].push_back(ClipRecord{name, name, 0, 48000});
    return data;
}

} // namespace mql::test
