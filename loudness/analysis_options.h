#pragma once
// What one loudness analysis measures and how many clips run at once.
#include <string>
#include <vector>

namespace mql {

struct AnalysisOptions {
    std::vector<std::string> enabled_standards; // ticked standards, table order
    std::vector<std::string> known_standards;   // every standard known when made
    bool run_voxa = true;  // dialogue-gated loudness
    bool run_leqm = true;  // Leq(m)
    int max_workers = 4;   // clips analysed in parallel, 1 to 8
};

} // namespace mql
