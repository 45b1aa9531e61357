// Planning and filling the sort dialog's tree and panel for 20,000 files, and a
// drop of 1,000 selected files; beside it, in the same run, the same tree built
// the way it was before the model (one QTreeWidgetItem per row). Offscreen:
//   QT_QPA_PLATFORM=offscreen ./bench_sort_plan [tracks] [clips_per_track] [runs]
#include "bench/median.h"
#include "naming/element_defs.h"
#include "bench/silent_prompter.h"
#include "sorting/ui/folder_tree.h"
#include "sorting/ui/levels_editor.h"
#include "sorting/ui/sort_dialog.h"
#include "ui/look.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

namespace {

using mql::bench::median;

// The widget-per-row tree as it was: items built from the preview model, folders
// expanded, blue items painted, shown.
QTreeWidgetItem* widget_item(const mql::PreviewItem& p, std::vector<QTreeWidgetItem*>& expand)
{
    // Builds one row and, by recursion, everything below it. The item comes back without a parent
    // and the caller must hand it to a parent or a tree, which then owns it. Items to be opened
    // are only noted in `expand`, because setExpanded has no effect until an item is in a tree
    // widget.
    const bool folder = p.kind == mql::PreviewItem::Kind::Folder;
    auto* item = new QTreeWidgetItem(QStringList{folder ? QString::fromStdString(p.label)
                                                        : QStringLiteral("   ") + QString::fromStdString(p.label)});
    item->setData(0, mql::ROLE_TYPE, QString::fromLatin1(folder ? mql::KIND_FOLDER : mql::KIND_FILE));
    item->setData(0, mql::ROLE_DATA, QString::fromStdString(p.data));
    // The visible text of a file starts with three spaces as indentation; assistive tools get the
    // plain label from this role.
    item->setData(0, Qt::AccessibleTextRole, QString::fromStdString(p.label));
    // Folders take drops but cannot be dragged, files the other way round.
    item->setFlags(folder ? Qt::ItemIsEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsSelectable
                          : Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsSelectable);
    if (p.existing) item->setForeground(0, mql::tone_foreground(mql::Tone::Existing));
    // Children are gathered first and attached in one call, while the item is still outside any
    // tree, so no view has to react row by row.
    QList<QTreeWidgetItem*> children;
    for (const auto& c : p.children) children << widget_item(*c, expand);
    item->addChildren(children);
    if (p.expanded) expand.push_back(item);
    return item;
}

void fill_widget_tree(QTreeWidget& tree, const mql::PreviewModel& model)
{
    // Painting is held back until the rows are in and opened. clear() deletes the previous run's
    // items, so each run starts from an empty tree and no item pointer may be kept from one fill
    // to the next.
    tree.setUpdatesEnabled(false);
    tree.clear();
    std::vector<QTreeWidgetItem*> expand;
    QList<QTreeWidgetItem*> top;
    for (const auto& p : model.top) top << widget_item(*p, expand);
    tree.addTopLevelItems(top);
    // Possible only now that the items belong to the tree.
    for (QTreeWidgetItem* item : expand) item->setExpanded(true);
    tree.setUpdatesEnabled(true);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The defaults give 40 × 500 = 20,000 files.
    const int tracks = argc > 1 ? std::atoi(argv[1]) : 40;
    const int per_track = argc > 2 ? std::atoi(argv[2]) : 500;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

    mql::ClipData clips;
    mql::ResolvedMap resolved;
    for (int t = 0; t < tracks; ++t) {
        auto& list = clips["Track " + std::to_string(t + 1)];
        for (int c = 0; c < per_track; ++c) {
            // The track number is part of the name because `resolved` is keyed by name alone; a
            // repeated name would overwrite the earlier entry.
            const std::string name = "Dx_" + std::to_string(t) + "_" + std::to_string(c);
            // The LL suffix keeps the positions in 64 bits; as int the product would overflow from
            // clip 21,475 on. Clip 1 gets 100,000 and 190,000, which leaves a gap of 10,000 before
            // clip 2.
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

    // The tree of the two-level plan, for the side-by-side fill.
    const std::vector<std::string> levels{"project", "track"};
    const mql::PreviewModel planned = mql::chip_preview(levels, resolved, clips, [&](const std::string& id,
                                                                                     const std::string& track,
                                                                                     std::int64_t index) {
        return mql::get_element_value(inputs, id, track, index);
    });
    QTreeWidget widget_tree;
    widget_tree.setHeaderHidden(true);
    // Both trees take the size of the dialog's own tree, so they have equally many visible rows to
    // lay out and paint.
    widget_tree.resize(dlg.findChild<mql::FolderTree*>()->size());
    widget_tree.show();
    // Declared before the tree that is constructed with it, and therefore destroyed after it.
    mql::FileDragSession drag;
    mql::FolderTree model_tree(prompter, drag);
    model_tree.resize(dlg.findChild<mql::FolderTree*>()->size());
    model_tree.show();

    std::vector<double> with_levels, without_levels, drops, widget_fill, model_fill;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        fill_widget_tree(widget_tree, planned);
        // Inside the timed section, so the layout and painting that the fill has queued are
        // counted, here and in the measurements below.
        QApplication::processEvents();
        widget_fill.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        model_tree.fill(planned);
        QApplication::processEvents();
        model_fill.push_back(t.nsecsElapsed() / 1e6);

        // Done before the timer restarts, so changing the levels is not part of the figure. The
        // removal further down returns the dialog to no levels, which lets every run begin alike.
        for (const char* id : {"project", "track"}) dlg.findChild<mql::LevelsEditor*>()->add_level(id);
        t.restart();
        dlg._on_scan_done({clips, resolved, stats, {}});
        QApplication::processEvents();
        with_levels.push_back(t.nsecsElapsed() / 1e6);

        // Drop 1,000 selected files of one folder onto another folder.
        mql::FolderTreeModel* m = dlg.findChild<mql::FolderTree*>()->tree_model();
        // Looked up afresh in each run, since a scan result refills the model and old indexes must
        // not be used after that. `film` is the first row under the first top-level row; `from`
        // and `to` are its first two folders, so at least two tracks are needed.
        const QModelIndex film = m->index(0, 0, m->index(0, 0));
        const QModelIndex from = m->index(0, 0, film);
        const QModelIndex to = m->index(1, 0, film);
        dlg.findChild<mql::FolderTree*>()->clearSelection();
        // The last row is capped by the folder's size: 1,200 rows select 0 to 999, 500 rows select
        // 0 to 499.
        QItemSelection selection(m->index(0, 0, from), m->index(std::min(1000, m->rowCount(from)) - 1, 0, from));
        dlg.findChild<mql::FolderTree*>()->selectionModel()->select(selection, QItemSelectionModel::Select);
        t.restart();
        // A real drag would wait for the mouse. This hook drops on `to` at once instead. It
        // captures this run's `to` by reference, so it has to be set anew before each drag.
        dlg.drag_session()->exec = [&](QDrag&) { dlg.findChild<mql::FolderTree*>()->drop_on(to); };
        // drag_files() is called within the timing, so collecting the selection counts towards the
        // drop.
        dlg.drag_session()->run(dlg.findChild<mql::FolderTree*>(), dlg.findChild<mql::FolderTree*>()->drag_files());
        QApplication::processEvents();
        drops.push_back(t.nsecsElapsed() / 1e6);

        // Without levels the same scan sends every file to the unsorted panel, the dialog's other
        // path.
        for (const char* id : {"project", "track"}) dlg.findChild<mql::LevelsEditor*>()->remove_level(id);
        t.restart();
        dlg._on_scan_done({clips, resolved, stats, {}});
        QApplication::processEvents();
        without_levels.push_back(t.nsecsElapsed() / 1e6);
        // back() is the value this run has just added; the medians over all runs follow after the
        // loop.
        std::printf("run %d: tree fill %.0f ms as widgets, %.0f ms as model; dialog: levels %.0f ms, no levels (all "
                    "unsorted) %.0f ms, drop of 1,000 files %.0f ms\n",
                    r + 1, widget_fill.back(), model_fill.back(), with_levels.back(), without_levels.back(),
                    drops.back());
    }
    std::printf("%d files: tree fill %.0f ms as widgets, %.0f ms as model (median); dialog plan + tree %.0f ms, all "
                "to the unsorted panel %.0f ms, drop of 1,000 %.0f ms\n",
                tracks * per_track, median(widget_fill), median(model_fill), median(with_levels),
                median(without_levels), median(drops));
    return 0;
}
