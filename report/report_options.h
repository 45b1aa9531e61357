#pragma once
// What goes into a PDF loudness report and who prepared it. The first ten
// fields are the user's report settings, kept in "report_settings.json"; the
// last three are copied from the analysis that produced the results.
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace mql {

struct ReportOptions {
    std::string author_name; // "Prepared by"
    std::string company;
    std::string address;
    std::string contact;
    std::string logo_path;   // absolute path of the logo image, empty for none
    bool include_matrix = true;
    bool include_graphs = true;
    bool include_st = true;  // short-term panel in the graphs
    bool include_ch_peaks = true;
    bool include_paths = true;

    // From the analysis: the standards to show (absent or empty: all), and
    // whether the dialogue-gated loudness and Leq(m) were measured.
    std::optional<std::vector<std::string>> enabled_standards;
    bool run_voxa = true;
    bool run_leqm = true;

    bool operator==(const ReportOptions&) const = default;
};

inline constexpr const char* REPORT_SETTINGS_FILE = "report_settings.json";

// "report_settings.json" in the application data folder.
QString report_settings_path();

// The settings file's text: a JSON object with the ten settings keys in field
// order, indented by 2 spaces. `include_st` is saved true only when the graphs
// are included too.
std::string report_settings_json(const ReportOptions& opts);

// Writes the settings file whole (temporary file, then rename), creating the
// folder when needed. Returns false on failure.
bool save_report_settings(const ReportOptions& opts, const QString& path);

// Reads a settings file leniently: a missing or malformed file, or a key of
// the wrong type, leaves that part at its default.
ReportOptions load_report_settings(const QString& path);

} // namespace mql
