#pragma once
// What one loudness analysis measures and how many clips run at once, and the
// "analysis_opts.json" file that keeps the user's last choice.
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace mql {

struct AnalysisOptions {
    std::vector<std::string> enabled_standards; // ticked standards, table order
    std::vector<std::string> known_standards;   // every standard known when made
    bool run_voxa = true;  // dialogue-gated loudness
    bool run_leqm = true;  // Leq(m)
    int max_workers = 4;   // clips analysed in parallel, 1 to 8

    bool operator==(const AnalysisOptions&) const = default;
};

inline constexpr const char* ANALYSIS_OPTS_FILE = "analysis_opts.json";

// "analysis_opts.json" in the application data folder.
QString analysis_opts_path();

// Logical processors of this machine; empty when the system does not say.
std::optional<int> logical_processors();
// Most clips analysed in parallel: min(8, processors), 4 when the count is
// unknown (empty or below 1).
int max_workers_limit(std::optional<int> cpus);
int max_workers_limit();
// Clips analysed in parallel unless the user chose otherwise: min(4, processors),
// 4 when the count is unknown.
int default_max_workers(std::optional<int> cpus);
int default_max_workers();

// Every delivery standard's name, in table order.
std::vector<std::string> all_standard_names();

// The options for the ticked standards: `enabled_standards` are the ticked names
// in table order (names outside the table are dropped), `run_voxa` / `run_leqm`
// whether any of them is dialogue-gated / has an Leq(m) limit, `known_standards`
// every name in table order.
AnalysisOptions derive_analysis_options(const std::vector<std::string>& ticked, int max_workers);

// The file's text: a JSON object with the five fields as keys, in field order,
// indented by 2 spaces.
std::string analysis_opts_json(const AnalysisOptions& opts);

// Writes the file whole (temporary file, then rename), creating the folder when
// needed. Returns false on failure; the old file then stays as it was.
bool save_analysis_opts(const AnalysisOptions& opts, const QString& path);

// The choice a saved file restores.
struct RestoredTicks {
    std::vector<bool> ticked; // per standard, in table order
    int max_workers = 1;      // within [1, spin_max]

    bool operator==(const RestoredTicks&) const = default;
};

// Reads a saved file's text. A standard is ticked when the file enables it or
// did not know it (`known_standards`, else `enabled_standards`, else nothing;
// no `enabled_standards` enables all); `max_workers` (or `spin_default` when
// absent) is clamped to [1, spin_max]. Empty when the text is not a JSON object
// or a value has the wrong type: the caller then keeps what it shows.
// `run_voxa` and `run_leqm` are never read: they follow from the ticks.
std::optional<RestoredTicks> restore_analysis_opts(const std::string& file_text, int spin_max, int spin_default);

// Reads the file at `path`; empty when it is missing or unreadable, or as above.
std::optional<RestoredTicks> load_analysis_opts(const QString& path, int spin_max, int spin_default);

} // namespace mql
