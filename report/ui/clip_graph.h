#pragma once
// The picture of one clip for the PDF report: the waveform envelope with a
// marker at the true peak and, below it, the short-term loudness against the
// -24 to -22 LUFS target band, with timecode on the time axis. Drawn off
// screen with Qt Charts on the interface thread; no window is involved.
#include "loudness/loudness_result.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace mql {

inline constexpr double CLIP_GRAPH_DPI = 140.0;
inline constexpr double CLIP_GRAPH_WIDTH_IN = 6.5;
inline constexpr double CLIP_GRAPH_HEIGHT_IN = 2.5;         // with the short-term panel
inline constexpr double CLIP_GRAPH_HEIGHT_SINGLE_IN = 1.5;  // waveform alone
inline constexpr double ST_RANGE_LOW = -48.0;
inline constexpr double ST_RANGE_HIGH = -6.0;

class ClipGraphError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole figure before cropping, with where its parts landed.
struct ClipGraphFigure {
    QImage image;                 // 6.5 in wide at 140 dpi, on white
    QRectF wave_plot;             // plot areas, in image pixels
    QRectF st_plot;               // empty without the short-term panel
    bool has_st = false;
    // The "TP" label: its text, and its anchor in data units (seconds,
    // amplitude) and in image pixels (left end of the baseline).
    QString tp_text;
    std::optional<QPointF> tp_anchor;
    QPointF tp_anchor_px;
    // Short-term readings fell below the panel's floor: the curve runs along
    // it, and the panel says so with `st_note`.
    bool st_below_range = false;
    QString st_note;
    // The integrated loudness written beside its line; empty without it.
    QString lufs_text;
    // The time axis' ticks: positions in seconds and their labels.
    std::vector<std::pair<double, QString>> time_ticks;
};

// "HH:MM:SS:FF" of `seconds` from the start of a file whose source timecode
// starts at `bwf_time_ref` samples since midnight.
QString _graph_timecode(double seconds, std::optional<std::uint64_t> bwf_time_ref, int sample_rate, double fps);

// Draws the figure; throws ClipGraphError when the record has no waveform or
// duration to draw.
ClipGraphFigure _draw_clip_graph(const LoudnessResult& result, bool include_st = true);

// The part of `image` that is not white, with a margin of `margin` pixels,
// widened to hold `keep`.
QImage _crop_to_drawing(const QImage& image, int margin = 2, const QRect& keep = {});

QByteArray _encode_png(const QImage& image);

// PNG bytes of the figure cropped to the drawing; throws ClipGraphError.
QByteArray _render_clip_graph(const LoudnessResult& result, bool include_st = true);
// The cropping and encoding part of it; touches nothing but the figure, so
// it may run on any thread.
QByteArray _figure_png(const ClipGraphFigure& fig);

} // namespace mql
