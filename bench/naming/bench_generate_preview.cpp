// Generate Preview against the Pro Tools stand-in, from the click until the rows are
// shown (session-info export, parse, composition, duplicate checks, widths, first
// paint), for 2,000 and 20,000 clips. The naming form, the preview panel and the
// rename flow are put together as the main window puts them, with the preview
// panel already open.
//   bench_generate_preview [runs] [--20000-only]
#include "bench/large_session.h"
#include "bench/median.h"
#include "bench/silent_prompter.h"
#include "naming/element_registry.h"
#include "naming/ui/naming_form.h"
#include "naming/ui/preview_panel.h"
#include "naming/ui/rename_flow.h"
#include "ptsl/connection_supervisor.h"
#include "ptsl/feature_host.h"
#include "ui/look.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using mql::bench::median;

std::vector<double> click_to_rows(int tracks, int per_track, int runs)
{
    mql::bench::LargeSession session;
    if (!session.start(tracks, per_track)) return {};
    mql::bench::SilentPrompter prompter;
    mql::ElementRegistry registry;
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* form = new mql::NamingForm(registry, &window, &window);
    auto* panel = new mql::PreviewPanel(registry, &window);
    row->addWidget(form);
    row->addWidget(panel, 1);
    mql::ConnectionSupervisor supervisor(session.address());
    mql::FeatureHost host;
    host.client = [&supervisor] { return supervisor.client(); };
    host.ensure_connection = [&supervisor] { return supervisor.ensure_connected(); };
    host.apply_pt_status = [&supervisor](bool connected) { supervisor.apply_status(connected); };
    host.prompter = &prompter;
    mql::RenameFlow flow({&window, &host, form, panel, {}});
    supervisor.start();
    form->finish_setup();
    window.show();
    QApplication::processEvents();
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        flow.generate_preview();
        QApplication::processEvents();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        std::printf("  run %d: %d rows, %.1f ms\n", r + 1, panel->row_count(), ms.back());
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
    QApplication app(argc, argv);
    mql::apply_look(app);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // "--20000-only": the large session alone (for a profiler).
    bool large_only = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--20000-only") == 0) large_only = true;

    for (const auto& [tracks, per_track] : {std::pair{20, 100}, std::pair{40, 500}}) {
        if (large_only && tracks * per_track < 20000) continue;
        std::printf("Generate Preview, %d clips on %d tracks (stand-in)\n", tracks * per_track,
                    tracks);
        const std::vector<double> ms = click_to_rows(tracks, per_track, runs);
        if (!ms.empty())
            std::printf("RESULT click to rows shown, %d clips: median %.1f ms, best %.1f ms\n", tracks * per_track,
                        median(ms), *std::min_element(ms.begin(), ms.end()));
    }
    return 0;
}
