// Time and memory to show the preview rows with the preview model and its list
// view, for 2,000 clips (20 tracks x 100) and 20,000 clips (40 tracks x 500):
// composition, duplicate checks, layout and first paint, and the width
// measurement; then scrolling the 20,000 rows page by page. The 2,000-clip
// figure is set beside the one recorded for the widget-per-row preview the model
// replaced. Generate Preview end to end against the stand-in is
// bench_generate_preview. Run offscreen:
//   QT_QPA_PLATFORM=offscreen ./bench_preview_rows [runs]
#include "bench/median.h"
#include "naming/composer.h"
#include "naming/element_defs.h"
#include "naming/element_registry.h"
#include "naming/ui/preview_list.h"
#include "naming/ui/preview_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using mql::bench::median;

// The widget-per-row preview (two widgets a row, every row alive in a scroll
// area), measured by this benchmark for 2,000 clips before the model replaced
// it: median of 5 runs, load average 3 on 2 cores.
constexpr int RECORDED_CLIPS = 2000;
constexpr double RECORDED_WIDGET_ROWS_MS = 343.0;
constexpr double RECORDED_WIDGET_ROWS_MB = 41.6;

mql::ClipData make_clips(int tracks, int per_track)
{
    mql::ClipData clip_data;
    for (int t = 0; t < tracks; ++t) {
        auto& clips = clip_data["Track " + std::to_string(t + 1)];
        for (int c = 0; c < per_track; ++c) {
            const std::string name = "Dialog_" + std::to_string(t) + "_" + std::to_string(c);
            clips.push_back(mql::ClipRecord{name, name, c * 48000LL, c * 48000LL + 24000});
        }
    }
    return clip_data;
}

// Resident memory of the process in MB.
double resident_mb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

double ms_since(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

struct Figure {
    std::vector<double> ms;
    double memory_mb = 0;
};

// One preview shown from nothing: a fresh panel each run, as the first preview of a session.
template <typename Panel, typename Build>
Figure measure(const char* what, int runs, Build build)
{
    Figure f;
    for (int r = 0; r < runs; ++r) {
        mql::ElementRegistry registry;
        auto panel = std::make_unique<Panel>(registry);
        panel->resize(900, 800);
        panel->show();
        QApplication::processEvents();
        const double before = resident_mb();
        QElapsedTimer timer;
        timer.start();
        build(*panel);
        QApplication::processEvents();
        const int width = panel->required_width(QFontMetrics(panel->font()));
        QApplication::processEvents();
        f.ms.push_back(ms_since(timer));
        f.memory_mb = std::max(f.memory_mb, resident_mb() - before);
        std::printf("  %s run %d: %d rows, %.1f ms (width %d)\n", what, r + 1, panel->row_count(), f.ms.back(), width);
        std::fflush(stdout);
    }
    return f;
}

// Scrolling the model and view preview page by page from top to bottom, each page
// painted before the next: the longest and the median time of a page.
void scroll_pages(const mql::ClipData& clips, const mql::NamingInputs& inputs)
{
    mql::ElementRegistry registry;
    mql::PreviewPanel panel(registry);
    panel.resize(900, 800);
    panel.show();
    panel.set_highlighted_element(std::string("track"));
    panel.build_rows(clips, inputs);
    QApplication::processEvents();
    QScrollBar* bar = panel.list()->verticalScrollBar();
    std::vector<double> ms;
    for (int value = 0; value <= bar->maximum(); value += std::max(1, bar->pageStep())) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(value);
        panel.list()->viewport()->repaint();
        ms.push_back(ms_since(timer));
    }
    std::printf("RESULT scrolling %d rows page by page: %zu pages, median %.2f ms, longest %.2f ms a page\n",
                panel.row_count(), ms.size(), median(ms), *std::max_element(ms.begin(), ms.end()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The undo state, the session-info export and the logs go to a scratch folder.
    QTemporaryDir data_home;
    qputenv("XDG_DATA_HOME", data_home.path().toUtf8());
    qputenv("MQL_UPDATE_URL", "none");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    mql::NamingInputs inputs;
    inputs.active_elements = mql::BUILTIN_ELEMENT_IDS;
    inputs.project = "MyFilm";
    inputs.clip_type = "Reels";

    struct Size {
        int tracks;
        int per_track;
    };
    for (const Size size : {Size{20, 100}, Size{40, 500}}) {
        const mql::ClipData clips = make_clips(size.tracks, size.per_track);
        const int n = size.tracks * size.per_track;
        std::printf("preview of %d clips on %d tracks\n", n, size.tracks);
        const Figure model = measure<mql::PreviewPanel>("model and view", runs, [&](mql::PreviewPanel& p) {
            p.set_highlighted_element(std::string("track"));
            p.build_rows(clips, inputs);
        });
        std::printf("RESULT %d clips: model and view median %.1f ms, best %.1f ms, +%.1f MB", n, median(model.ms),
                    *std::min_element(model.ms.begin(), model.ms.end()), model.memory_mb);
        if (n == RECORDED_CLIPS)
            std::printf("; widget rows as recorded %.0f ms, +%.1f MB (%.1fx)", RECORDED_WIDGET_ROWS_MS,
                        RECORDED_WIDGET_ROWS_MB, RECORDED_WIDGET_ROWS_MS / std::max(0.001, median(model.ms)));
        std::printf("\n");
        std::fflush(stdout);
        if (n > 2000) scroll_pages(clips, inputs);
    }

    return 0;
}
