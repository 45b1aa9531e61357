#include "loudness/result_csv.h"

#include "base/number_format.h"
#include "loudness/standards.h"

#include <cmath>
#include <sstream>

namespace mql {

std::string csv_number(double v) { return format_decimal(v, CSV_DECIMALS); }

std::string csv_field(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string verdict_text(const std::optional<bool>& verdict) {
    if (!verdict) return "undetermined";
    return *verdict ? "pass" : "fail";
}

std::string loudness_results_csv(const std::vector<LoudnessResult>& results, const std::vector<std::string>& standards) {
    std::ostringstream out;
    out << "name,track,file,duration,sample_rate,channels,bit_depth,lufs,lra,true_peak,leqm,peak_time,"
           "start_tc,clip_count,ch_peaks_db,dialnorm,bwf_time_ref,fps,dialog_lufs,dialog_info,error";
    for (const auto& s : standards) out << "," << csv_field(_standard_short_code(s));
    out << "\r\n";
    for (const auto& r : results) {
        out << csv_field(r.name) << "," << csv_field(r.track) << "," << csv_field(r.file) << ",";
        if (r.is_error()) {
            out << std::string(17, ',') << csv_field(*r.error) << std::string(standards.size(), ',') << "\r\n";
            continue;
        }
        std::string peaks;
        for (std::size_t i = 0; i < r.ch_peaks_db.size(); ++i) {
            if (i) peaks += ";";
            peaks += (i < r.ch_labels.size() ? r.ch_labels[i] : std::string()) + "=" + csv_number(r.ch_peaks_db[i]);
        }
        out << csv_number(r.duration) << "," << r.sample_rate << "," << r.channels << "," << r.bit_depth << ","
            << csv_number(r.lufs) << "," << csv_number(r.lra) << "," << csv_number(r.true_peak) << ","
            << csv_number(r.leqm) << "," << csv_number(r.peak_time) << "," << csv_field(r.start_tc) << ","
            << r.clip_count << "," << csv_field(peaks) << "," << (r.dialnorm ? std::to_string(*r.dialnorm) : "")
            << "," << (r.bwf_time_ref ? std::to_string(*r.bwf_time_ref) : "") << "," << csv_number(r.fps) << ","
            << csv_number(r.dialog_lufs) << "," << csv_field(r.dialog_info) << ",";
        for (const auto& s : standards) out << "," << verdict_text(_passes_standard(r, DELIVERY_STANDARDS.at(s)));
        out << "\r\n";
    }
    return out.str();
}

} // namespace mql
