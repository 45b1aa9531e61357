/*
 * Turns the ticked delivery standards into an AnalysisOptions, writes that as JSON, and turns a
 * saved file back into ticks for the current table. DELIVERY_STANDARDS drives both directions, so
 * results follow table order, not the order of the caller's list or of the file. Reading goes from
 * load_analysis_opts() through restore_analysis_opts(), which checks the type of a value before
 * using it and returns empty instead of a partial result.
 */
#include "loudness/analysis_options.h"

#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "loudness/standards.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <thread>

namespace mql {

QString analysis_opts_path() { return app_data_path(QString::fromLatin1(ANALYSIS_OPTS_FILE)); }

std::optional<int> logical_processors() {
    const unsigned n = std::thread::hardware_concurrency();
    if (n == 0) return std::nullopt;
    return static_cast<int>(std::min<unsigned>(n, std::numeric_limits<int>::max()));
}

namespace {
int known_or_four(std::optional<int> cpus) { return cpus && *cpus >= 1 ? *cpus : 4; }
} // namespace

int max_workers_limit(std::optional<int> cpus) { return std::min(8, known_or_four(cpus)); }
int max_workers_limit() { return max_workers_limit(logical_processors()); }
int default_max_workers(std::optional<int> cpus) { return std::min(4, known_or_four(cpus)); }
int default_max_workers() { return default_max_workers(logical_processors()); }

std::vector<std::string> all_standard_names() {
    std::vector<std::string> names;
    names.reserve(DELIVERY_STANDARDS.size());
    for (const auto& [name, spec] : DELIVERY_STANDARDS) names.push_back(name);
    return names;
}

AnalysisOptions derive_analysis_options(const std::vector<std::string>& ticked, int max_workers) {
    AnalysisOptions o;
    // The struct's defaults are true, so both flags must be cleared before the loop can OR in what
    // the ticked standards need.
    o.run_voxa = false;
    o.run_leqm = false;
    for (const auto& [name, spec] : DELIVERY_STANDARDS) {
        // Recorded before the tick test, so an unticked standard is saved as known and is not
        // ticked again as new on restore.
        o.known_standards.push_back(name);
        if (std::find(ticked.begin(), ticked.end(), name) == ticked.end()) continue;
        o.enabled_standards.push_back(name);
        o.run_voxa = o.run_voxa || spec.dialog_gated;
        o.run_leqm = o.run_leqm || spec.leqm_max.has_value();
    }
    o.max_workers = max_workers;
    return o;
}

std::string analysis_opts_json(const AnalysisOptions& o) {
    nlohmann::ordered_json j;
    j["enabled_standards"] = o.enabled_standards;
    j["known_standards"] = o.known_standards;
    j["run_voxa"] = o.run_voxa;
    j["run_leqm"] = o.run_leqm;
    j["max_workers"] = o.max_workers;
    // The arguments escape non-ASCII characters and replace invalid UTF-8, where the default
    // handler would throw.
    return j.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

bool save_analysis_opts(const AnalysisOptions& opts, const QString& path) {
    return write_file_atomically(path, QByteArray::fromStdString(analysis_opts_json(opts)));
}

namespace {

// A list of names; empty when the value is not a list of texts.
std::optional<std::vector<std::string>> names_of(const nlohmann::json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& item : value) {
        if (!item.is_string()) return std::nullopt;
        names.push_back(item.get<std::string>());
    }
    return names;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::optional<RestoredTicks> restore_analysis_opts(const std::string& file_text, int spin_max, int spin_default) {
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the next test.
    const nlohmann::json j = nlohmann::json::parse(file_text, nullptr, false);
    if (!j.is_object()) return std::nullopt;

    std::optional<std::vector<std::string>> enabled;
    if (const auto it = j.find("enabled_standards"); it != j.end()) {
        enabled = names_of(*it);
        if (!enabled) return std::nullopt;
    }
    std::vector<std::string> known;
    if (const auto it = j.find("known_standards"); it != j.end()) {
        const auto names = names_of(*it);
        if (!names) return std::nullopt;
        known = *names;
    } else if (enabled) {
        known = *enabled;
    }
    if (!enabled) enabled = all_standard_names();

    RestoredTicks r;
    // A file that knows A and B but enables A alone ticks A, leaves B off, and ticks a C that has
    // joined the table since.
    for (const auto& [name, spec] : DELIVERY_STANDARDS) r.ticked.push_back(holds(*enabled, name) || !holds(known, name));

    std::int64_t workers = spin_default;
    if (const auto it = j.find("max_workers"); it != j.end()) {
        // Tested first because is_number_integer() is also true for unsigned values. A number
        // above the signed 64-bit range is capped here; converted directly it could turn negative
        // and be clamped to 1 instead of spin_max.
        if (it->is_number_unsigned()) {
            workers = static_cast<std::int64_t>(
                std::min<std::uint64_t>(it->get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()));
        } else if (it->is_number_integer()) {
            workers = it->get<std::int64_t>();
        } else {
            return std::nullopt;
        }
    }
    // The lower bound is applied last, so the result is at least 1 even when spin_max is smaller.
    // With spin_max 8, 0 gives 1 and 20 gives 8.
    r.max_workers = static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(workers, spin_max)));
    return r;
}

std::optional<RestoredTicks> load_analysis_opts(const QString& path, int spin_max, int spin_default) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return restore_analysis_opts(f.readAll().toStdString(), spin_max, spin_default);
}

} // namespace mql
