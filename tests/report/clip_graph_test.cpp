// The clip graph: figure sizes at 140 dpi, the "TP" label rule, timecode from
// the broadcast-wave origin, and readings outside the short-term range.
#include "report/ui/clip_graph.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace mql {
namespace {

// Checks the loudness clip graph by drawing it from made-up records and then measuring the result.
// The helper below builds a complete record, a test spoils or replaces the one field it is about,
// and the drawing call returns the image together with its plot rectangles, ticks and label texts.
// Positions are worked out from those rectangles, and the pixel counters look for the curve's or
// marker's colour there. The tests share no state, so they can run in any order.
LoudnessResult clip(double duration = 60.0) {
    LoudnessResult r;
    r.name = "Clip";
    r.duration = duration;
    r.sample_rate = 48000;
    r.fps = 24.0;
    for (int i = 0; i < 2000; ++i) {
        const float a = 0.3f + 0.2f * std::sin(float(i) * 0.05f);
        r.wf_max.push_back(a);
        r.wf_min.push_back(-a);
    }
    // Readings 0.1 s apart with both ends included: 60 s gives 601 of them, swinging between -26
    // and -20, which is inside the panel's range.
    for (int i = 0; i <= int(duration * 10); ++i) r.st_data.emplace_back(i * 0.1, -23.0 + 3.0 * std::sin(i * 0.1));
    r.lufs = -23.0;
    r.true_peak = -1.4;
    r.peak_time = 12.0;
    return r;
}

// Compares channel by channel, so one channel off by more than the tolerance is enough to refuse a
// pixel.
bool near_colour(QRgb p, QRgb want, int tolerance) {
    return std::abs(qRed(p) - qRed(want)) <= tolerance && std::abs(qGreen(p) - qGreen(want)) <= tolerance &&
           std::abs(qBlue(p) - qBlue(want)) <= tolerance;
}

// Pixels near `want` inside `area` of `image`.
int count_colour(const QImage& image, const QRect& area, QRgb want, int tolerance = 40) {
    int n = 0;
    // Clipping to the image keeps pixel() within bounds. If nothing overlaps, the rectangle is
    // empty and the count is 0. The loops run up to and including bottom() and right(), because
    // QRect's edges are the last pixels inside it.
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x) n += near_colour(image.pixel(x, y), want, tolerance);
    return n;
}

// At 140 dpi the width of 910 is 6.5 inches, and the heights 350 and 210 are 2.5 and 1.5 inches.
// The lower figure is expected both when the panel is not asked for and when there are no readings
// to put in it.
TEST(ClipGraph, FigureSizesAt140Dpi) {
    LoudnessResult no_st = clip();
    no_st.st_data.clear();
    struct Case {
        const char* what;
        LoudnessResult r;
        bool include_st;
        int height;
    } cases[] = {
        {"with the short-term panel", clip(), true, 350},
        {"short-term not wanted", clip(), false, 210},
        {"no short-term readings", no_st, true, 210},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ClipGraphFigure fig = _draw_clip_graph(c.r, c.include_st);
        EXPECT_EQ(fig.image.width(), 910);
        EXPECT_EQ(fig.image.height(), c.height);
        EXPECT_EQ(fig.has_st, c.height == 350);
        if (fig.has_st) {
            // Waveform above, 1.6 : 1, sharing the time axis.
            EXPECT_NEAR(fig.wave_plot.height() / fig.st_plot.height(), 1.6, 1e-9);
            EXPECT_GT(fig.st_plot.top(), fig.wave_plot.bottom());
            EXPECT_EQ(fig.wave_plot.left(), fig.st_plot.left());
            EXPECT_EQ(fig.wave_plot.width(), fig.st_plot.width());
        }
        // The PNG is cropped to the drawing: smaller, but holds every panel.
        const QImage png = QImage::fromData(_render_clip_graph(c.r, c.include_st), "PNG");
        // Fatal, since the size and pixel checks that follow mean nothing on an image that failed
        // to decode.
        ASSERT_FALSE(png.isNull());
        EXPECT_LT(png.width(), 910);
        EXPECT_LE(png.height(), c.height);
        EXPECT_GT(png.width(), fig.wave_plot.width());
        EXPECT_GT(png.height(), fig.wave_plot.height() + fig.st_plot.height());
        EXPECT_EQ(png.pixel(0, 0), qRgb(255, 255, 255));
    }
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()); // drawn without any window
}

// The label stands 0.6 s after the peak, 1% of this 60 s clip, but no later than 55.2 s, which is
// 92% of it. A peak at 12.0 gives 12.6; one at 55.0 would give 55.6 and is held at 55.2.
TEST(ClipGraph, TruePeakLabelSitsAfterThePeakButNotPastNinetyTwoPercent) {
    struct Case {
        double peak_time, label_time;
    } cases[] = {{12.0, 12.6}, {55.0, 55.2}, {58.0, 55.2}, {0.0, 0.6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peak_time);
        LoudnessResult r = clip(60.0);
        r.peak_time = c.peak_time;
        const ClipGraphFigure fig = _draw_clip_graph(r);
        ASSERT_TRUE(fig.tp_anchor.has_value());
        EXPECT_EQ(fig.tp_text.toStdString(), "TP -1.4 dBTP");
        EXPECT_NEAR(fig.tp_anchor->x(), c.label_time, 1e-9);
        EXPECT_NEAR(fig.tp_anchor_px.y(), fig.wave_plot.bottom() - 0.82 * fig.wave_plot.height(), 1e-6);
        // The dashed red marker stands at the peak.
        const int x = int(std::lround(fig.wave_plot.left() + fig.wave_plot.width() * c.peak_time / 60.0));
        // Five pixels wide to absorb rounding of the marker's position, and two pixels short of
        // the plot at top and bottom to stay off its edges.
        const QRect column(x - 2, int(fig.wave_plot.top()) + 2, 5, int(fig.wave_plot.height()) - 4);
        // A low bar on purpose: the marker is dashed, so only part of the column is red.
        EXPECT_GT(count_colour(fig.image, column, qRgb(0xcc, 0x22, 0x22)), 10);
    }
    LoudnessResult none = clip();
    // Without a true peak both the label and the marker must go, hence the search for red over the
    // whole image.
    none.true_peak = NaN;
    const ClipGraphFigure fig = _draw_clip_graph(none);
    EXPECT_FALSE(fig.tp_anchor.has_value());
    EXPECT_EQ(count_colour(fig.image, fig.image.rect(), qRgb(0xcc, 0x22, 0x22), 30), 0);
}

// The origin counts samples, so 172800000 at 48000 is 3600 s, or one hour. The time is then turned
// into whole frames: 1.5 s at 24 fps is 36 frames, shown as one second and 12 frames.
TEST(ClipGraph, TimecodeFromTheBroadcastWaveOrigin) {
    struct Case {
        double seconds;
        std::optional<std::uint64_t> time_ref;
        int rate;
        double fps;
        const char* label;
    } cases[] = {
        {0.0, 172800000, 48000, 24.0, "01:00:00:00"},
        {1.5, 172800000, 48000, 24.0, "01:00:01:12"},
        {0.0, std::nullopt, 48000, 24.0, "00:00:00:00"},
        {-3.0, std::nullopt, 48000, 24.0, "00:00:00:00"},         // before the start: the start
        {3661.0, std::nullopt, 48000, 25.0, "01:01:01:00"},
        {1.0 / 48, std::nullopt, 48000, 24.0, "00:00:00:00"},     // half a frame: ties to even
        {1.5 / 24, std::nullopt, 48000, 24.0, "00:00:00:02"},
        {10.0, std::nullopt, 48000, 30000.0 / 1001, "00:00:10:00"}, // 299.7 frames: 300, 30 a second
        {0.0, 86400ULL * 44100, 44100, 24.0, "24:00:00:00"},      // no wrap at midnight
    };
    for (const auto& c : cases)
        EXPECT_EQ(_graph_timecode(c.seconds, c.time_ref, c.rate, c.fps).toStdString(), c.label)
            << c.seconds << " " << c.fps;

    LoudnessResult r = clip(10.0);
    r.bwf_time_ref = 172800000;
    const ClipGraphFigure fig = _draw_clip_graph(r);
    // Fatal, because front() on an empty list is undefined.
    ASSERT_GE(fig.time_ticks.size(), 3u);
    EXPECT_LE(fig.time_ticks.size(), 7u);
    EXPECT_EQ(fig.time_ticks.front().first, 0.0);
    EXPECT_EQ(fig.time_ticks.front().second.toStdString(), "01:00:00:00");
}

TEST(ClipGraph, ShortTermReadingsBelowTheRangeRunAlongTheLowerEdge) {
    LoudnessResult r = clip(30.0);
    r.lufs = NaN;
    // All readings lie under the axis, whose lower end is -48, so the curve has to be held at the
    // floor for the whole clip.
    for (auto& [t, v] : r.st_data) v = -60.0;
    const ClipGraphFigure fig = _draw_clip_graph(r);
    const QRgb line = qRgb(0x2a, 0x6a, 0x9a);
    const QRectF p = fig.st_plot;
    const int bottom = int(std::lround(p.bottom()));
    // Along the lower edge, across the panel...
    const QRect edge(int(p.left()) + 20, bottom - 2, int(p.width()) - 40, 5);
    // The strip is five rows high around the bottom edge, so a curve drawn one pixel up or down
    // still counts.
    EXPECT_GT(count_colour(fig.image, edge, line), int(p.width()) / 2);
    // ...nowhere inside it, and nothing below it.
    const QRect inside(int(p.left()) + 20, int(p.top()) + 3, int(p.width()) - 40, int(p.height()) - 8);
    // This area ends about five pixels above the bottom, clear of the strip just counted. The
    // tolerance of 20 admits only pixels close to the curve's own colour.
    EXPECT_EQ(count_colour(fig.image, inside, line, 20), 0);
    const QRect below(int(p.left()) + 20, bottom + 4, int(p.width()) - 40, 8);
    EXPECT_EQ(count_colour(fig.image, below, line, 20), 0);
    // The panel says why the curve lies on its floor.
    EXPECT_TRUE(fig.st_below_range);
    EXPECT_EQ(fig.st_note, QStringLiteral("below \u221248 LUFS"));
    // The control case: readings between -26 and -20 fit the axis, so neither the flag nor the
    // note may appear.
    EXPECT_FALSE(_draw_clip_graph(clip(30.0)).st_below_range);
    EXPECT_TRUE(_draw_clip_graph(clip(30.0)).st_note.isEmpty());
}

TEST(ClipGraph, ShortTermCurveStartsWhereTheFirstThreeSecondWindowEnds) {
    // The readings before the first full window sit at the floor; they
    // are not drawn, nor counted as a clip quieter than the axis.
    LoudnessResult r = clip(20.0);
    // Readings come every 0.1 s, so 2.95 falls between two of them and the split does not depend
    // on how 3.0 is rounded.
    for (auto& [t, v] : r.st_data) v = t < 2.95 ? -120.7 : -20.0;
    const ClipGraphFigure fig = _draw_clip_graph(r);
    EXPECT_FALSE(fig.st_below_range);
    const QRgb line = qRgb(0x2a, 0x6a, 0x9a);
    const QRectF p = fig.st_plot;
    const auto x_of = [&](double t) { return int(p.left() + p.width() * t / r.duration); };
    // Stops at 2.8 s, short of the curve's start at 3 s, and reaches four pixels below the panel,
    // so a curve wrongly held at the floor would be counted too.
    const QRect before(x_of(0.0) + 3, int(p.top()) + 2, x_of(2.8) - x_of(0.0) - 3, int(p.height()) + 2);
    EXPECT_EQ(count_colour(fig.image, before, line, 20), 0);
    const QRect after(x_of(3.2), int(p.top()) + 2, x_of(19.0) - x_of(3.2), int(p.height()) - 4);
    // Asks for at least one curve pixel per two columns, enough to show that the line runs on to
    // 19 s.
    EXPECT_GT(count_colour(fig.image, after, line, 20), (x_of(19.0) - x_of(3.2)) / 2);
}

TEST(ClipGraph, RecordsWithoutAWaveformFailWithAMessage) {
    LoudnessResult no_wave = clip();
    no_wave.wf_max.clear();
    no_wave.wf_min.clear();
    LoudnessResult no_duration = clip();
    no_duration.duration = NaN;
    // The third record is a failed analysis. All three must end in ClipGraphError and not in an
    // empty picture.
    for (const auto& r : {no_wave, no_duration, LoudnessResult::make_error("x", "t", "", "failed")})
        EXPECT_THROW(_render_clip_graph(r), ClipGraphError);
}

} // namespace
} // namespace mql
