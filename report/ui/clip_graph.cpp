#include "report/ui/clip_graph.h"

#include "base/number_format.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace mql {

namespace {

const QColor PANEL_BG(0xf7, 0xf7, 0xf7);
const QColor FRAME(0xcc, 0xcc, 0xcc);
const QColor TICK(0x88, 0x88, 0x88);
const QColor AXIS_TITLE(0x55, 0x55, 0x55);
const QColor WAVE(0x3a, 0x6a, 0x9a);
const QColor PEAK(0xcc, 0x22, 0x22);
const QColor BAND(0x44, 0xbb, 0x66);
const QColor ST_LINE(0x2a, 0x6a, 0x9a);
const QColor INTEGRATED(0xcc, 0x88, 0x00);

// Points to image pixels at the figure's resolution.
double px(double points) { return points * CLIP_GRAPH_DPI / 72.0; }

QFont font_pt(double points) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px(points)))));
    return f;
}

// Room around the plot areas for tick labels and axis titles; the picture is
// cropped to what was drawn afterwards.
constexpr double MARGIN_LEFT = 64, MARGIN_RIGHT = 44, MARGIN_TOP = 10, MARGIN_BOTTOM = 34;

// Short-term loudness is measured over 3 s; a reading's time may fall a
// hair before a window's end.
constexpr double SHORT_TERM_WINDOW_S = 3.0;
constexpr double WINDOW_TOLERANCE_S = 0.05;

// Tick spacing that reads well as timecode: at most seven labels.
std::vector<double> tick_positions(double duration) {
    static const double steps[] = {0.04, 0.1, 0.2, 0.25, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    double step = 0;
    for (double s : steps) {
        if (std::floor(duration / s + 1e-9) + 1 <= 7) {
            step = s;
            break;
        }
    }
    if (step == 0) step = 3600 * std::ceil(duration / 3600 / 6);
    std::vector<double> out;
    for (int k = 0;; ++k) {
        const double t = k * step;
        if (t > duration * (1 + 1e-9)) break;
        out.push_back(t);
    }
    return out;
}

QChart* new_chart() {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setDropShadowEnabled(false);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins());
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    // The panel's background and frame are items of our own (see add_panel):
    // a chart's own plot-area background keeps its first geometry when the
    // plot area is set from outside.
    chart->setPlotAreaBackgroundVisible(false);
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

void style_axis(QAbstractAxis* axis, const QString& title) {
    axis->setGridLineVisible(false);
    axis->setMinorGridLineVisible(false);
    axis->setLineVisible(false); // the panel frame stands in for it
    axis->setLabelsFont(font_pt(6));
    axis->setLabelsColor(TICK);
    if (!title.isEmpty()) {
        axis->setTitleText(title);
        axis->setTitleFont(font_pt(6));
        axis->setTitleBrush(AXIS_TITLE);
    }
}

QCategoryAxis* time_axis(const std::vector<std::pair<double, QString>>& ticks, double duration, bool labelled) {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(0);
    axis->setRange(0, duration);
    for (const auto& [t, label] : ticks) {
        // Category labels must differ; a label that repeats (very short
        // clips) gets an invisible suffix.
        QString text = label;
        while (axis->categoriesLabels().contains(text)) text += QChar(0x200b);
        axis->append(text, t);
    }
    style_axis(axis, {});
    axis->setLabelsVisible(labelled);
    return axis;
}

// A panel's background and frame, under the chart's drawing (a curve that
// runs along an edge stays visible).
void add_panel(QGraphicsScene& scene, const QRectF& plot) {
    auto* background = scene.addRect(plot, Qt::NoPen, PANEL_BG);
    background->setZValue(-10);
    auto* frame = scene.addRect(plot, QPen(FRAME, 1.0), Qt::NoBrush);
    frame->setZValue(-5);
}

// The waveform envelope as the band's upper and lower edges, one point per
// pixel column of the panel at most (the picture is the same, the drawing
// much cheaper), and at least a pixel thick so that it needs no outline.
void envelope_columns(const LoudnessResult& r, double duration, const QRectF& plot, std::vector<QPointF>& upper,
                      std::vector<QPointF>& lower) {
    const std::size_t n = r.wf_max.size();
    const int columns = std::max(1, static_cast<int>(plot.width()));
    const double min_half = 0.5 * 2.1 / std::max(1.0, plot.height()); // half a pixel in amplitude
    auto add = [&](double t, double hi, double lo) {
        if (hi - lo < 2 * min_half) {
            const double mid = (hi + lo) / 2;
            hi = mid + min_half;
            lo = mid - min_half;
        }
        upper.emplace_back(t, hi);
        lower.emplace_back(t, lo);
    };
    int column = -1;
    double hi = 0, lo = 0, t_col = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = n == 1 ? 0.0 : duration * double(i) / double(n - 1);
        const int c = std::min(columns - 1, static_cast<int>(t / duration * columns));
        const double mx = std::isfinite(r.wf_max[i]) ? r.wf_max[i] : 0.0;
        const double mn = std::isfinite(r.wf_min[i]) ? r.wf_min[i] : 0.0;
        if (c != column) {
            if (column >= 0) add(t_col, hi, lo);
            column = c;
            hi = mx;
            lo = mn;
            t_col = t;
        } else {
            hi = std::max(hi, mx);
            lo = std::min(lo, mn);
        }
    }
    if (column >= 0) add(n == 1 ? 0.0 : t_col, hi, lo);
    if (n > 1) {
        // The band reaches the end of the clip.
        upper.back().setX(duration);
        lower.back().setX(duration);
    }
}

// The short-term readings as line points, from the end of the first 3-second
// window on (earlier readings measure a window that is not full yet and sit at
// the floor): readings outside the panel's range run along its edge (`below`
// tells whether any fell under it); where several fall into one pixel column
// only their lowest and highest are kept, in time order.
std::vector<QPointF> short_term_points(const std::vector<std::pair<double, double>>& st, double duration,
                                       double plot_width, bool& below) {
    below = false;
    const int columns = std::max(1, static_cast<int>(plot_width));
    std::vector<QPointF> out;
    out.reserve(std::min<std::size_t>(st.size(), std::size_t(columns) * 2 + 2));
    std::vector<QPointF> bucket;
    int column = INT_MIN;
    auto flush = [&] {
        if (bucket.size() <= 2) {
            out.insert(out.end(), bucket.begin(), bucket.end());
        } else {
            auto [lo, hi] = std::minmax_element(bucket.begin(), bucket.end(),
                                                [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
            if (lo > hi) std::swap(lo, hi);
            out.push_back(*lo);
            if (hi != lo) out.push_back(*hi);
        }
        bucket.clear();
    };
    for (const auto& [t, v] : st) {
        if (!std::isfinite(t) || t < SHORT_TERM_WINDOW_S - WINDOW_TOLERANCE_S) continue;
        if (std::isnan(v) || v < ST_RANGE_LOW) below = true;
        const double lv = std::isnan(v) ? ST_RANGE_LOW : std::clamp(v, ST_RANGE_LOW, ST_RANGE_HIGH);
        const int c = static_cast<int>(std::floor(t / duration * columns));
        if (c != column) {
            flush();
            column = c;
        }
        bucket.emplace_back(t, lv);
    }
    flush();
    return out;
}

// Tick marks, pointing into the panel from its left and bottom edges.
void add_ticks(QGraphicsScene& scene, const QRectF& plot, const std::vector<std::pair<double, QString>>& times,
               double duration, const std::vector<double>& values, double low, double high) {
    const QPen pen(TICK, 1.0);
    constexpr double length = 4.0;
    for (const auto& [t, label] : times) {
        const double x = plot.left() + plot.width() * t / duration;
        scene.addLine(x, plot.bottom() - length, x, plot.bottom(), pen)->setZValue(60);
    }
    for (double v : values) {
        const double y = plot.bottom() - plot.height() * (v - low) / (high - low);
        scene.addLine(plot.left(), y, plot.left() + length, y, pen)->setZValue(60);
    }
}

QLineSeries* line(const std::vector<QPointF>& points, const QPen& pen) {
    auto* s = new QLineSeries;
    s->replace(QList<QPointF>(points.begin(), points.end()));
    s->setPen(pen);
    return s;
}

QPen dashed(const QColor& c, double width_pt) {
    QPen p(c, px(width_pt));
    p.setStyle(Qt::DashLine);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

} // namespace

QString _graph_timecode(double seconds, std::optional<std::uint64_t> bwf_time_ref, int sample_rate, double fps) {
    if (!(sample_rate > 0)) sample_rate = 48000;
    if (!(fps > 0) || !std::isfinite(fps)) fps = 24.0;
    const double start = bwf_time_ref ? double(*bwf_time_ref) / sample_rate : 0.0;
    const double x = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    const auto frames = static_cast<long long>(std::nearbyint((x + start) * fps));
    const long long nominal = std::max(1LL, static_cast<long long>(std::nearbyint(fps)));
    const long long ff = frames % nominal;
    const long long secs = frames / nominal;
    return QStringLiteral("%1:%2:%3:%4")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'))
        .arg(ff, 2, 10, QLatin1Char('0'));
}

ClipGraphFigure _draw_clip_graph(const LoudnessResult& r, bool include_st) {
    if (r.is_error()) throw ClipGraphError("the clip was not measured");
    if (r.wf_max.empty() || r.wf_max.size() != r.wf_min.size()) throw ClipGraphError("no waveform envelope");
    if (!std::isfinite(r.duration) || r.duration <= 0) throw ClipGraphError("no duration");
    const double duration = r.duration;

    ClipGraphFigure fig;
    fig.has_st = include_st && !r.st_data.empty();
    const int width = static_cast<int>(std::lround(CLIP_GRAPH_WIDTH_IN * CLIP_GRAPH_DPI));
    const int height = static_cast<int>(
        std::lround((fig.has_st ? CLIP_GRAPH_HEIGHT_IN : CLIP_GRAPH_HEIGHT_SINGLE_IN) * CLIP_GRAPH_DPI));

    // Panels: waveform above the short-term panel, heights 1.6 : 1, the gap
    // a tenth of their mean height.
    const double plot_w = width - MARGIN_LEFT - MARGIN_RIGHT;
    const double plot_h = height - MARGIN_TOP - MARGIN_BOTTOM;
    if (fig.has_st) {
        const double unit = plot_h / (1.6 + 1.0 + 0.1 * 1.3);
        fig.wave_plot = QRectF(MARGIN_LEFT, MARGIN_TOP, plot_w, 1.6 * unit);
        fig.st_plot = QRectF(MARGIN_LEFT, MARGIN_TOP + (1.6 + 0.13) * unit, plot_w, unit);
    } else {
        fig.wave_plot = QRectF(MARGIN_LEFT, MARGIN_TOP, plot_w, plot_h);
    }

    for (double t : tick_positions(duration))
        fig.time_ticks.emplace_back(t, _graph_timecode(t, r.bwf_time_ref, r.sample_rate, r.fps));

    QGraphicsScene scene(0, 0, width, height);
    const QRectF figure_rect(0, 0, width, height);

    // Waveform panel.
    QChart* wave = new_chart();
    scene.addItem(wave);
    wave->setGeometry(figure_rect);
    {
        std::vector<QPointF> upper, lower;
        envelope_columns(r, duration, fig.wave_plot, upper, lower);
        QColor fill = WAVE;
        fill.setAlphaF(0.85);
        auto* band = new QAreaSeries(line(upper, Qt::NoPen), line(lower, Qt::NoPen));
        band->setBrush(fill);
        band->setPen(Qt::NoPen);
        wave->addSeries(band);

        auto* y = new QValueAxis;
        y->setRange(-1.05, 1.05);
        y->setTickType(QValueAxis::TicksDynamic);
        y->setTickAnchor(0.0);
        y->setTickInterval(0.5);
        y->setLabelFormat(QStringLiteral("%.1f"));
        style_axis(y, QStringLiteral("Amplitude"));
        wave->addAxis(y, Qt::AlignLeft);
        auto* x = time_axis(fig.time_ticks, duration, !fig.has_st);
        wave->addAxis(x, Qt::AlignBottom);
        band->attachAxis(x);
        band->attachAxis(y);

        if (std::isfinite(r.true_peak)) {
            const double pt = std::isfinite(r.peak_time) ? r.peak_time : 0.0;
            auto* marker = line({QPointF(pt, -1.05), QPointF(pt, 1.05)}, dashed(PEAK, 1.0));
            wave->addSeries(marker);
            marker->attachAxis(x);
            marker->attachAxis(y);
            fig.tp_text = QStringLiteral("TP %1 dBTP").arg(QString::fromStdString(format_decimal(r.true_peak, 1)));
            fig.tp_anchor = QPointF(std::min(pt + 0.01 * duration, 0.92 * duration), -1.05 + 0.82 * 2.10);
        }
    }
    wave->setPlotArea(fig.wave_plot);
    add_panel(scene, fig.wave_plot);
    add_ticks(scene, fig.wave_plot, fig.time_ticks, duration, {-1.0, -0.5, 0.0, 0.5, 1.0}, -1.05, 1.05);

    // Short-term panel.
    QChart* st = nullptr;
    if (fig.has_st) {
        st = new_chart();
        scene.addItem(st);
        st->setGeometry(figure_rect);
        QColor band_fill = BAND;
        band_fill.setAlphaF(0.18);
        auto* band = new QAreaSeries(line({QPointF(0, -22.0), QPointF(duration, -22.0)}, QPen(Qt::NoPen)),
                                     line({QPointF(0, -24.0), QPointF(duration, -24.0)}, QPen(Qt::NoPen)));
        band->setBrush(band_fill);
        band->setPen(Qt::NoPen);
        st->addSeries(band);

        QPen curve_pen(ST_LINE, px(0.9));
        curve_pen.setJoinStyle(Qt::BevelJoin); // far cheaper to stroke than round joins, the same at this width
        auto* curve = line(short_term_points(r.st_data, duration, fig.st_plot.width(), fig.st_below_range), curve_pen);
        st->addSeries(curve);

        auto* y = new QValueAxis;
        y->setRange(ST_RANGE_LOW, ST_RANGE_HIGH);
        y->setTickType(QValueAxis::TicksDynamic);
        y->setTickAnchor(ST_RANGE_LOW);
        y->setTickInterval(6.0);
        y->setLabelFormat(QStringLiteral("%.0f"));
        style_axis(y, QStringLiteral("S LUFS"));
        st->addAxis(y, Qt::AlignLeft);
        auto* x = time_axis(fig.time_ticks, duration, true);
        st->addAxis(x, Qt::AlignBottom);
        for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(band), static_cast<QAbstractSeries*>(curve)}) {
            s->attachAxis(x);
            s->attachAxis(y);
        }
        if (std::isfinite(r.lufs)) {
            auto* integrated = line({QPointF(0, r.lufs), QPointF(duration, r.lufs)}, dashed(INTEGRATED, 0.8));
            st->addSeries(integrated);
            integrated->attachAxis(x);
            integrated->attachAxis(y);
        }
        st->setPlotArea(fig.st_plot);
        add_panel(scene, fig.st_plot);
        std::vector<double> levels;
        for (double v = ST_RANGE_LOW; v <= ST_RANGE_HIGH; v += 6.0) levels.push_back(v);
        add_ticks(scene, fig.st_plot, fig.time_ticks, duration, levels, ST_RANGE_LOW, ST_RANGE_HIGH);
    }

    // Labels over the plots, placed in data units.
    const auto to_px = [](const QRectF& plot, double t, double v, double v_low, double v_high, double duration) {
        return QPointF(plot.left() + plot.width() * t / duration,
                       plot.bottom() - plot.height() * (v - v_low) / (v_high - v_low));
    };
    if (fig.tp_anchor) {
        auto* label = new QGraphicsSimpleTextItem(fig.tp_text);
        label->setFont(font_pt(6.5));
        label->setBrush(PEAK);
        fig.tp_anchor_px = to_px(fig.wave_plot, fig.tp_anchor->x(), fig.tp_anchor->y(), -1.05, 1.05, duration);
        label->setPos(fig.tp_anchor_px.x(), fig.tp_anchor_px.y() - QFontMetricsF(label->font()).ascent());
        label->setZValue(100);
        scene.addItem(label);
    }
    if (st && std::isfinite(r.lufs)) {
        fig.lufs_text = QString::fromStdString(format_decimal(r.lufs, 1));
        auto* label = new QGraphicsSimpleTextItem(fig.lufs_text);
        label->setFont(font_pt(5.5));
        label->setBrush(INTEGRATED);
        const double v = std::clamp(r.lufs, ST_RANGE_LOW, ST_RANGE_HIGH);
        const QPointF at = to_px(fig.st_plot, 0.99 * duration, v, ST_RANGE_LOW, ST_RANGE_HIGH, duration);
        const QRectF box = label->boundingRect();
        label->setPos(at.x() - box.width(), at.y() - box.height() / 2);
        label->setZValue(100);
        scene.addItem(label);
        // On the panel's colour, so that the line does not run through it.
        auto* backing = scene.addRect(QRectF(label->pos(), box.size()).adjusted(-2, 0, 2, 0), Qt::NoPen, PANEL_BG);
        backing->setZValue(99);
    }

    if (st && fig.st_below_range) {
        // The curve runs along the floor where the clip is quieter than the axis.
        auto* note = new QGraphicsSimpleTextItem(QStringLiteral("below \u2212%1 LUFS").arg(-ST_RANGE_LOW, 0, 'f', 0));
        note->setFont(font_pt(5.5));
        note->setBrush(AXIS_TITLE);
        const QRectF box = note->boundingRect();
        note->setPos(fig.st_plot.left() + px(4), fig.st_plot.bottom() - box.height() - px(3));
        note->setZValue(100);
        scene.addItem(note);
        auto* backing = scene.addRect(QRectF(note->pos(), box.size()).adjusted(-2, 0, 2, 0), Qt::NoPen, PANEL_BG);
        backing->setZValue(99);
        fig.st_note = note->text();
    }

    // Lay the charts out now: their layouts are otherwise done from the event
    // loop, and nothing here may wait for it.
    for (QChart* chart : {wave, st}) {
        if (!chart) continue;
        QCoreApplication::sendPostedEvents(chart, QEvent::LayoutRequest);
        chart->layout()->activate();
    }

    fig.image = QImage(width, height, QImage::Format_RGB32);
    fig.image.fill(Qt::white);
    QPainter painter(&fig.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&painter, figure_rect, figure_rect);
    painter.end();
    return fig;
}

QImage _crop_to_drawing(const QImage& source, int margin, const QRect& keep) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255);
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if ((row[x] | 0xff000000u) != white) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first < 0) continue;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0) return image;
    const QRect box = QRect(QPoint(left, top), QPoint(right, bottom))
                          .adjusted(-margin, -margin, margin, margin)
                          .united(keep)
                          .intersected(image.rect());
    return image.copy(box);
}

QByteArray _encode_png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // zlib level 1: a third of the default's time for files about a fifth larger.
    writer.setQuality(80);
    if (!writer.write(image)) throw ClipGraphError("PNG encoding failed: " + writer.errorString().toStdString());
    return bytes;
}

QByteArray _render_clip_graph(const LoudnessResult& result, bool include_st) {
    return _figure_png(_draw_clip_graph(result, include_st));
}

QByteArray _figure_png(const ClipGraphFigure& fig) {
    // Room right of the panels for half a timecode label whether or not a
    // label stands at the end, so that every clip's panels end at the same
    // place once the picture is scaled into its box.
    const QRect panels = fig.wave_plot.united(fig.st_plot).toAlignedRect();
    return _encode_png(_crop_to_drawing(fig.image, 2, panels.adjusted(0, 0, int(MARGIN_RIGHT) - 6, 0)));
}

} // namespace mql
