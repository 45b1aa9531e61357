#pragma once
// Reading FFmpeg's ebur128 output: the summary (integrated loudness, loudness
// range, and a true peak when the filter was asked for one; the analysis asks
// for none and measures its own) and the per-frame short-term readings. The parser takes the
// output in pieces as it arrives and keeps only what it needs, so its memory
// does not grow with the clip's length beyond the short-term series itself.
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace mql {

struct Ebur128Readings {
    double lufs;
    double lra;
    double true_peak;
    std::vector<std::pair<double, double>> st_data; // (seconds, short-term LUFS)
};

class Ebur128OutputParser {
public:
    void feed(const char* data, std::size_t n);
    void finish(); // processes a last line without a line break
    // The output contains "Summary:".
    bool has_summary() const { return has_summary_; }
    Ebur128Readings readings() const;
    // First 300 characters of the output, white space trimmed, or "(no output)".
    QString snippet() const;

private:
    void line(const std::string& l);
    std::string pending_;
    std::string head_;    // the first bytes of the output, for the snippet
    std::string summary_; // from the last "Summary:" on (bounded)
    bool has_summary_ = false;
    std::vector<std::pair<double, double>> st_;
};

// The whole output at once.
Ebur128Readings _parse_ebur128_output(const std::string& text);

// A run of digits, "-" and "." as a real; NaN when it is not a valid number.
double parse_number_run(const std::string& run);

} // namespace mql
