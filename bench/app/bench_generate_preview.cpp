// Generate Preview in the real main window against the Pro Tools stand-in, from the
// click until the rows are shown (session-info export, parse, composition,
// duplicate checks, widths, first paint), for 2,000 and 20,000 clips.
//   bench_generate_preview [runs] [--20000-only]
#include "app/main_window.h"
#include "bench/large_session.h"
#include "bench/silent_prompter.h"
#include "naming/ui/preview_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

std::vector<double> click_to_rows(int tracks, int per_track, int runs)
{
    mql::bench::LargeSession session;
    if (!session.start(tracks, per_track)) return {};
    mql::MainWindowOptions opts;
    opts.ptsl_address = session.address();
    opts.prompter = std::make_shared<mql::bench::SilentPrompter>();
    mql::MainWindow window(opts);
    window.show();
    QApplication::processEvents();
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        window.generate_btn->click();
        QApplication::processEvents();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        std::printf("  run %d: %d rows, %.1f ms\n", r + 1, window.preview_panel()->row_count(), ms.back());
        std::fflush(stdout);
    }
    return ms;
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
    // "--20000-only": the large session alone (for a profiler).
    bool large_only = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--20000-only") == 0) large_only = true;

    for (const auto& [tracks, per_track] : {std::pair{20, 100}, std::pair{40, 500}}) {
        if (large_only && tracks * per_track < 20000) continue;
        std::printf("Generate Preview in the main window, %d clips on %d tracks (stand-in)\n", tracks * per_track,
                    tracks);
        const std::vector<double> ms = click_to_rows(tracks, per_track, runs);
        if (!ms.empty())
            std::printf("RESULT click to rows shown, %d clips: median %.1f ms, best %.1f ms\n", tracks * per_track,
                        median(ms), *std::min_element(ms.begin(), ms.end()));
    }
    return 0;
}
