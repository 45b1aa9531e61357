// Time to build and show the preview rows of 2,000 clips (20 tracks x 100 clips):
// composition, row widgets, layout and the width measurement. Run offscreen:
//   QT_QPA_PLATFORM=offscreen ./bench_preview_rows [clips_per_track] [tracks] [runs]
#include "naming/composer.h"
#include "naming/element_defs.h"
#include "naming/element_registry.h"
#include "naming/ui/preview_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int per_track = argc > 1 ? std::atoi(argv[1]) : 100;
    const int tracks = argc > 2 ? std::atoi(argv[2]) : 20;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

    mql::ClipData clip_data;
    for (int t = 0; t < tracks; ++t) {
        auto& clips = clip_data["Track " + std::to_string(t + 1)];
        for (int c = 0; c < per_track; ++c) {
            const std::string name = "Dialog_" + std::to_string(t) + "_" + std::to_string(c);
            clips.push_back(mql::ClipRecord{name, name, c * 48000LL, c * 48000LL + 24000});
        }
    }
    mql::NamingInputs inputs;
    inputs.active_elements = mql::BUILTIN_ELEMENT_IDS;
    inputs.project = "MyFilm";
    inputs.clip_type = "Reels";

    mql::ElementRegistry registry;
    mql::PreviewPanel panel(registry);
    panel.resize(900, 800);
    panel.show();
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        panel.build_rows(clip_data, inputs, std::string("track"));
        const double built = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        panel._check_duplicate_names();
        panel._check_duplicate_original_names();
        QApplication::processEvents();
        const double shown = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const int width = panel.required_width(QFontMetrics(panel.font()));
        QApplication::processEvents();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        std::printf("run %d: %d rows, %.1f ms (rows built %.1f, laid out %.1f; width %d)\n", r + 1,
                    panel.row_count(), ms.back(), built, shown, width);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("preview of %d clips: median %.1f ms, best %.1f ms\n", per_track * tracks, ms[ms.size() / 2], ms.front());
    return 0;
}
