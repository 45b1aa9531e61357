/*
 * Converts the user's report settings to JSON text and back. Saving builds the whole text before
 * handing it to the file writer; loading starts from default options and overwrites a field when
 * its key holds the right type. The fields taken from the analysis are neither written nor read,
 * so a loaded object has their defaults.
 */
#include "report/report_options.h"

#include "base/app_paths.h"
#include "base/atomic_file.h"

#include <QFile>

#include <nlohmann/json.hpp>

namespace mql {

QString report_settings_path() { return app_data_path(QString::fromLatin1(REPORT_SETTINGS_FILE)); }

std::string report_settings_json(const ReportOptions& o) {
    nlohmann::ordered_json j;
    j["author_name"] = o.author_name;
    j["company"] = o.company;
    j["address"] = o.address;
    j["contact"] = o.contact;
    j["logo_path"] = o.logo_path;
    j["include_matrix"] = o.include_matrix;
    j["include_graphs"] = o.include_graphs;
    // With graphs off, a set flag is written as false, so reloading can give options that differ
    // from those saved.
    j["include_st"] = o.include_st && o.include_graphs;
    j["include_ch_peaks"] = o.include_ch_peaks;
    j["include_paths"] = o.include_paths;
    // Invalid UTF-8 becomes U+FFFD here, where the default handler would throw.
    return j.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

bool save_report_settings(const ReportOptions& opts, const QString& path) {
    return write_file_atomically(path, QByteArray::fromStdString(report_settings_json(opts)));
}

ReportOptions load_report_settings(const QString& path) {
    ReportOptions o;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return o;
    // With exceptions off, malformed text yields a discarded value, which the is_object test
    // rejects.
    const nlohmann::json j = nlohmann::json::parse(f.readAll().toStdString(), nullptr, false);
    if (!j.is_object()) return o;
    auto text = [&](const char* key, std::string& into) {
        const auto it = j.find(key);
        if (it != j.end() && it->is_string()) into = it->get<std::string>();
    };
    auto flag = [&](const char* key, bool& into) {
        const auto it = j.find(key);
        if (it != j.end() && it->is_boolean()) into = it->get<bool>();
    };
    text("author_name", o.author_name);
    text("company", o.company);
    text("address", o.address);
    text("contact", o.contact);
    text("logo_path", o.logo_path);
    flag("include_matrix", o.include_matrix);
    flag("include_graphs", o.include_graphs);
    flag("include_st", o.include_st);
    flag("include_ch_peaks", o.include_ch_peaks);
    flag("include_paths", o.include_paths);
    return o;
}

} // namespace mql
