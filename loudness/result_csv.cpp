/*
 * Builds the CSV text in memory, the heading first and then a row per record. Heading, error rows
 * and measured rows each walk the standards in the same order and give a dialogue-gated one two
 * cells, so a change to the columns has to be made in all three places. Text goes through csv_text
 * and reals through csv_number, which keeps a negative figure free of the apostrophe that a
 * leading minus gives to text.
 */
#include "loudness/result_csv.h"

#include "base/number_format.h"
#include "loudness/standards.h"

#include <cmath>
#include <sstream>
#include <string_view>

namespace mql {

std::string csv_number(double v) { return format_decimal(v, CSV_DECIMALS); }

// Inner quotes are doubled and the whole is wrapped: a"b becomes "a""b".
std::string csv_field(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// The apostrophe goes in before quoting, so it ends up inside the quotes: =A,1 is written as
// "'=A,1".
std::string csv_text(const std::string& s) {
    // A spreadsheet reads a cell beginning with one of these as a formula; the
    // apostrophe makes it text again. Numbers are written by csv_number only.
    if (!s.empty() && std::string_view("=+-@\t\r").find(s.front()) != std::string_view::npos)
        return csv_field("'" + s);
    return csv_field(s);
}

// Falls back to the display form in file when no list of paths was recorded.
std::string csv_files(const LoudnessResult& r) {
    if (r.files.empty()) return r.file;
    std::string joined;
    for (const std::string& f : r.files) joined += (joined.empty() ? "" : ";") + f;
    return joined;
}

std::string verdict_text(const std::optional<bool>& verdict) {
    if (!verdict) return "undetermined";
    return *verdict ? "pass" : "fail";
}

std::string loudness_results_csv(const std::vector<LoudnessResult>& results, const std::vector<std::string>& standards) {
    std::ostringstream out;
    out << "name,track,file,duration,sample_rate,channels,bit_depth,lufs,lra,true_peak,leqm,peak_time,"
           "start_tc,clip_count,ch_peaks_db,dialnorm,bwf_time_ref,fps,dialog_lufs,dialog_info,speech_pct,info,error";
    // A dialogue-gated standard's verdict is followed by the measure that decided it.
    for (const auto& s : standards) {
        out << "," << csv_field(_standard_short_code(s));
        if (DELIVERY_STANDARDS.at(s).dialog_gated) out << "," << csv_field(_standard_short_code(s) + "_basis");
    }
    out << "\r\n";
    for (const auto& r : results) {
        out << csv_text(r.name) << "," << csv_text(r.track) << "," << csv_text(csv_files(r)) << ",";
        if (r.is_error()) {
            std::size_t verdict_cells = 0;
            for (const auto& s : standards) verdict_cells += DELIVERY_STANDARDS.at(s).dialog_gated ? 2 : 1;
            // The comma after file is already written, so 19 more pass over the empty cells from
            // duration to info and land on error. The verdict cells then follow as bare commas,
            // two for a dialogue-gated standard.
            out << std::string(19, ',') << csv_text(*r.error) << std::string(verdict_cells, ',') << "\r\n";
            continue;
        }
        std::string peaks;
        for (std::size_t i = 0; i < r.ch_peaks_db.size(); ++i) {
            if (i) peaks += ";";
            // A peak without a label is written as "=-3.00", which csv_text then guards with an
            // apostrophe when it starts the cell.
            peaks += (i < r.ch_labels.size() ? r.ch_labels[i] : std::string()) + "=" + csv_number(r.ch_peaks_db[i]);
        }
        out << csv_number(r.duration) << "," << r.sample_rate << "," << r.channels << "," << r.bit_depth << ","
            << csv_number(r.lufs) << "," << csv_number(r.lra) << "," << csv_number(r.true_peak) << ","
            << csv_number(r.leqm) << "," << csv_number(r.peak_time) << "," << csv_text(r.start_tc) << ","
            << r.clip_count << "," << csv_text(peaks) << "," << (r.dialnorm ? std::to_string(*r.dialnorm) : "")
            << "," << (r.bwf_time_ref ? std::to_string(*r.bwf_time_ref) : "") << "," << csv_number(r.fps) << ","
            << csv_number(r.dialog_lufs) << "," << csv_text(r.dialog_info) << "," << csv_number(r.speech_pct) << ","
            << csv_text(r.info) << ",";
        for (const auto& s : standards) {
            const StandardSpec& spec = DELIVERY_STANDARDS.at(s);
            out << "," << verdict_text(_passes_standard(r, spec));
            if (spec.dialog_gated) out << "," << csv_text(verdict_basis(r, spec));
        }
        out << "\r\n";
    }
    return out.str();
}

} // namespace mql
