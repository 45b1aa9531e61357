// Planning and filling the sort dialog's tree and panel for 20,000 files, and a
// drop of 1,000 selected files. Offscreen:
//   QT_QPA_PLATFORM=offscreen ./bench_sort_plan [tracks] [clips_per_track] [runs]
#include "naming/element_defs.h"
#include "bench/silent_prompter.h"
#include "sorting/ui/folder_tree.h"
#include "sorting/ui/sort_dialog.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int tracks = argc > 1 ? std::atoi(argv[1]) : 40;
    const int per_track = argc > 2 ? std::atoi(argv[2]) : 500;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

    mql::ClipData clips;
    mql::ResolvedMap resolved;
    for (int t = 0; t < tracks; ++t) {
        auto& list = clips["Track " + std::to_string(t + 1)];
        for (int c = 0; c < per_track; ++c) {
            const std::string name = "Dx_" + std::to_string(t) + "_" + std::to_string(c);
            list.push_back({name, name, c * 100000LL, c * 100000LL + 90000});
            resolved.insert_or_assign(name, {"/media/Audio Files/" + name + ".wav"});
        }
    }
    mql::ScanStats stats;
    stats.empty = false;

    mql::bench::SilentPrompter prompter;
    mql::SortDialogHost host;
    host.ensure_connection = [] { return false; };  // no scan: results are fed in below
    mql::NamingInputs inputs;
    inputs.project = "Film";
    mql::SortToFoldersDialog dlg(host, prompter, mql::default_element_defs(), inputs);
    dlg.show();

    std::vector<double> with_levels, without_levels, drops;
    for (int r = 0; r < runs; ++r) {
        for (const char* id : {"project", "track"}) dlg._add_level(id);
        QElapsedTimer t;
        t.start();
        dlg._on_scan_done(clips, resolved, stats, {});
        QApplication::processEvents();
        with_levels.push_back(t.nsecsElapsed() / 1e6);

        // Drop 1,000 selected files of one folder onto another folder.
        QTreeWidgetItem* film = dlg.tree->topLevelItem(1);
        QTreeWidgetItem* from = film->child(0);
        QTreeWidgetItem* to = film->child(1);
        dlg.tree->clearSelection();
        for (int i = 0; i < std::min(1000, from->childCount()); ++i) from->child(i)->setSelected(true);
        t.restart();
        mql::_current_drag() = dlg.tree->drag_items();
        dlg.tree->drop_on(to);
        mql::_current_drag().clear();
        QApplication::processEvents();
        drops.push_back(t.nsecsElapsed() / 1e6);

        for (const char* id : {"project", "track"}) dlg._remove_level(id);
        t.restart();
        dlg._on_scan_done(clips, resolved, stats, {});
        QApplication::processEvents();
        without_levels.push_back(t.nsecsElapsed() / 1e6);
        std::printf("run %d: levels %.0f ms, no levels (all unsorted) %.0f ms, drop of 1,000 files %.0f ms\n", r + 1,
                    with_levels.back(), without_levels.back(), drops.back());
    }
    std::printf("%d files: plan + tree %.0f ms (median), all to the unsorted panel %.0f ms, drop of 1,000 %.0f ms\n",
                tracks * per_track, median(with_levels), median(without_levels), median(drops));
    return 0;
}
