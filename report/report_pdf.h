#pragma once
// The PDF loudness report of one analysis: title block, compliance overview
// and one framed section per clip, laid out with the PDF flow of pdf_flow.h.
//
// The report itself needs no widgets: pictures that need a GUI toolkit (the
// clip graphs, logos in formats other than PNG) come in as PNG bytes through
// ReportRenderers (report/ui/report_renderers.h gives the application's).
#include "loudness/loudness_result.h"
#include "report/pdf_flow.h"
#include "report/report_options.h"

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mql {

class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The report was stopped on request before its file was written.
class ReportStopped : public ReportError {
public:
    ReportStopped() : ReportError("the report was stopped") {}
};

struct ReportRenderers {
    // Gives the PNG bytes of a picture already drawn; called on the report's
    // own thread, so it must not touch what the drawing thread owns.
    using PngMaker = std::function<std::string()>;
    // Draws one clip's graph (on the thread that called generate_report_pdf)
    // and returns what turns it into PNG bytes. Both throw std::exception
    // with the reason when the graph cannot be made; the report prints the
    // reason in its place. Empty: every graph is reported unavailable.
    std::function<PngMaker(const LoudnessResult&, bool include_st)> clip_graph;
    // The logo image at `path`: its pixel size, read without decoding the
    // picture (on the calling thread), and what makes its PNG scaled to a
    // given pixel size, aspect ratio and transparency kept (called once, on the
    // report's own thread). Both throw std::exception with the reason when the
    // file is not a readable image. Empty: the file must be a PNG image, which
    // is embedded as it is.
    struct Logo {
        int width = 0;
        int height = 0;
        std::function<std::string(int width, int height)> png;
    };
    std::function<Logo(const std::string& path)> logo;
};

// Where the time of one report went, in seconds. The graphs are drawn on the
// calling thread while the PDF is laid out and drawn on another.
struct ReportTimings {
    double graphs = 0;         // the clip_graph renderer, all clips (calling thread)
    double png = 0;            // turning the graphs into PNG (PDF thread; part of render.waiting)
    pdf::RenderTimings render; // layout, drawing and closing of the PDF (PDF thread)
    double write = 0;          // replacing the output file
};

namespace report_colors {
inline constexpr const char* CARD_BG = "#f4f4f4";
inline constexpr const char* BORDER = "#cccccc";
inline constexpr const char* ACCENT = "#2a5a8a";
inline constexpr const char* ACCENT_BG = "#dce8f4";
inline constexpr const char* TEXT = "#1a1a1a";
inline constexpr const char* MUTED = "#666666";
inline constexpr const char* PASS_BG = "#e6f4e6";
inline constexpr const char* PASS = "#1a6a1a";
inline constexpr const char* FAIL_BG = "#f4e6e6";
inline constexpr const char* FAIL = "#8a1a1a";
inline constexpr const char* BADGE_PASS = "#55cc66";
inline constexpr const char* BADGE_FAIL = "#cc5555";
inline constexpr const char* BADGE_UNDETERMINED = "#888888";
} // namespace report_colors

// The standards the report shows: the delivery standards in table order,
// limited to `enabled_standards` when that list is present and not empty.
std::vector<std::string> _report_standards(const ReportOptions& opts);

// The logo's drawn size in points for its pixel size: at most 50 × 30 mm,
// never larger than its pixels taken as points, aspect ratio kept.
std::pair<double, double> _logo_box(int pixel_width, int pixel_height);

// The logo is embedded at about this many dots per inch of its drawn box (a
// large image is scaled down once; a small one is never scaled up).
inline constexpr double LOGO_DPI = 300.0;
// The pixel size the logo is embedded at, for its pixel size.
std::pair<int, int> _logo_pixels(int pixel_width, int pixel_height);

// Writes the report to `output_path`, replacing any file there only once the
// new one is complete. Throws ReportError with a message on any failure (the
// file cannot be written, the logo cannot be read); a graph that cannot be
// drawn does not fail the report. The renderers are called on the calling
// thread only. Once `stop` (may be null) is set, no further graph is drawn and
// the report ends with ReportStopped, leaving any earlier file in place.
void generate_report_pdf(const std::vector<LoudnessResult>& results, const std::string& output_path,
                         const std::string& session_name, const ReportOptions& opts,
                         const ReportRenderers& renderers = {}, ReportTimings* timings = nullptr,
                         pdf::LayoutResult* layout = nullptr, const std::atomic<bool>* stop = nullptr);

} // namespace mql
