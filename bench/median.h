#pragma once
// The median of a benchmark's runs (the upper middle one for an even count; 0 for
// none).
#include <algorithm>
#include <vector>

namespace mql::bench {

inline double median(std::vector<double> runs)
{
    if (runs.empty()) return 0.0;
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace mql::bench
