// The destination tree and the unsorted panel: item kinds, the drag protocol
// (payload, folder under the pointer, the drag session's identifiers), the
// context menu and reading the plan back.
#include "sorting/ui/folder_tree.h"

#include "testlib/scripted_prompter.h"
#include "testlib/gui_input.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QDir>
#include <QIcon>
#include <QItemSelectionModel>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <deque>

using namespace mql;
using test::press_in_menus;
using mql::test::ScriptedPrompter;

namespace {

// The separator as a QString, so an expected path can be put together with operator+, as in "A" +
// S + "C", and holds on whichever system the tests run.
const QString S(QChar::fromLatin1(PATH_SEP));

// The tree with its drag handlers reachable: a drag event sent from outside a real
// drag never arrives, so the handlers are called as the drag machinery calls them.
struct TestTree : FolderTree {
    using FolderTree::FolderTree;
    using FolderTree::dragEnterEvent;
    using FolderTree::dragMoveEvent;
    using FolderTree::dropEvent;
};

// "." , "A" and "B" are three top items here. FolderTree::fill shows them differently: "." becomes
// the single top row and A and B become its children, which is why the index helpers below start
// from root(). A folder's data is its path below the destination, so C carries its parent's name
// as well, while a file's data is its full source path.
PreviewModel sample()
{
    // "." [ "A" [ "C", a1.wav, a2.wav ], "B" (empty) ].
    PreviewModel m;
    m.add_top(PreviewItem::folder(".", "."));
    PreviewItem* a = m.add_top(PreviewItem::folder("A", "A"));
    a->add_child(PreviewItem::folder("C", "A" + std::string(1, PATH_SEP) + "C"));
    a->add_child(PreviewItem::file("/s/a1.wav"));
    a->add_child(PreviewItem::file("/s/a2.wav"));
    m.add_top(PreviewItem::folder("B", "B"));
    return m;
}

// The order of the members matters: the tree and the panel are constructed with the drag session,
// and the tree with the prompter too, so both must be declared first. `m` is read from the tree
// and therefore has to follow it.
struct Widgets {
    ScriptedPrompter prompter;
    FileDragSession drag;
    TestTree tree{prompter, drag};
    UnassignedPanel panel{drag};
    FolderTreeModel* m = tree.tree_model();

    // Panel: p1.wav, p2.wav, p3.wav.
    Widgets()
    {
        // The rows must exist, be expanded and be laid out before a test asks for positions:
        // visualRect() gives an empty rectangle for a row below a collapsed folder. The fixed
        // height of 400 leaves blank space under the few rows, which the drop on empty space
        // relies on.
        tree.fill(sample());
        tree.set_panel(&panel);
        tree.expandAll();
        for (const char* p : {"p1", "p2", "p3"}) panel.add_file(QString(p) + ".wav", QString("/s/") + p + ".wav");
        tree.resize(400, 400);
        tree.show();
        QApplication::processEvents();
    }
    // The helpers look the index up again at every call, because a refill, a move or a deletion
    // makes an index kept from before unusable. They go by position, so a() is whatever stands
    // first under the root, which still finds the folder after it is renamed.
    QModelIndex root() const { return m->index(0, 0); }
    QModelIndex a() const { return m->index(0, 0, root()); }
    QModelIndex b() const { return m->index(1, 0, root()); }
    // C takes row 0 of A, so A's files begin at row 1: file(a(), 1) is a1.wav and file(a(), 2) is
    // a2.wav.
    QModelIndex ac() const { return m->index(0, 0, a()); }
    QModelIndex file(const QModelIndex& folder, int row) const { return m->index(row, 0, folder); }
    // Source paths in row order. Subfolders and files of kind Existing are passed over, so the
    // list can be compared directly with what a move should leave.
    QStringList files_of(const QModelIndex& folder) const
    {
        QStringList out;
        for (int i = 0; i < m->rowCount(folder); ++i)
            if (m->kind(m->index(i, 0, folder)) == FolderTreeModel::Kind::File)
                out << m->item_data(m->index(i, 0, folder));
        return out;
    }
    // The point is in viewport coordinates and is valid for the present layout, so it has to be
    // taken again after rows have moved.
    QPoint at(const QModelIndex& index) const { return tree.visualRect(index).center(); }

    // A drag-move and a drop of `payload` at `pos` with `files` in the drag session.
    std::pair<bool, bool> drop(const QList<DraggedFile>& files, QPoint pos,
                               const QString& payload = QString::fromLatin1(FILE_DRAG_PAYLOAD))
    {
        // The results are set inside the handler, which run() calls while the session holds
        // `files`. If the handler were not called, both would stay false.
        bool move_ok = false;
        bool drop_ok = false;
        // Takes the place of the system's drag loop, which would block waiting for a mouse. The
        // handler refers to this call's locals, so each run() needs a handler assigned for it.
        drag.exec = [&](QDrag&) {
            QMimeData mime;
            mime.setText(payload);
            QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            tree.dragMoveEvent(&move);
            // The drop is delivered even when the move was refused. A real drag would not do that,
            // so this shows that dropEvent makes its own check and does not lean on dragMoveEvent.
            QDropEvent drop(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            tree.dropEvent(&drop);
            move_ok = move.isAccepted();
            drop_ok = drop.isAccepted();
        };
        drag.run(&tree, files);
        EXPECT_TRUE(drag.files().isEmpty());  // the session ends with the drag
        return {move_ok, drop_ok};
    }
    // `folder` is the path of the folder the file is dragged out of. It must match where the tree
    // has the file: a2.wav named with "B" while it lies in "A" is not moved.
    DraggedFile from_tree(const QString& path, const QString& folder) const
    {
        return {DraggedFile::From::Tree, path, folder};
    }
    DraggedFile from_panel(const QString& path) const { return {DraggedFile::From::Panel, path, {}}; }
};

TEST(FolderTreeItems, KindsDataFlagsNamesAndLook)
{
    Widgets w;
    const QModelIndex a1 = w.file(w.a(), 1);
    PreviewModel m;
    PreviewItem* e = m.add_top(PreviewItem::folder("E", "E"));
    // Marks the folder as already there, apart from the planned ones, and this alone changes how
    // it is drawn: the blue checked below.
    e->existing = true;
    e->add_child(PreviewItem::existing_file("/d/E/old.wav"));
    ScriptedPrompter prompter;
    FileDragSession drag;
    FolderTree other(prompter, drag);
    other.fill(m);
    // This model has no "." folder, so nothing is nested and E itself is the top row, unlike in
    // the sample tree.
    const QModelIndex ef = other.tree_model()->index(0, 0);
    const QModelIndex old = other.tree_model()->index(0, 0, ef);

    EXPECT_EQ(w.a().data(ROLE_TYPE).toString(), "folder");
    EXPECT_EQ(w.ac().data(ROLE_DATA).toString(), "A" + S + "C");
    EXPECT_EQ(a1.data(ROLE_TYPE).toString(), "file");
    EXPECT_EQ(a1.data().toString(), "a1.wav");  // indented by the tree, not by spaces
    EXPECT_EQ(a1.data(ROLE_DATA).toString(), "/s/a1.wav");
    // The path in the system's own form: backslashes on Windows.
    EXPECT_EQ(a1.data(Qt::ToolTipRole).toString(), QDir::separator() == u'\\' ? "\\s\\a1.wav" : "/s/a1.wav");
    EXPECT_EQ(old.data(ROLE_TYPE).toString(), "existing");
    // A folder takes drops but cannot be dragged, and a file is the reverse. Dropping onto a file
    // works all the same, because the drop goes to the folder that holds it. An existing file is
    // merely enabled, so it can be neither selected nor dragged into the plan.
    EXPECT_EQ(w.m->flags(w.a()), Qt::ItemIsEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsSelectable);
    EXPECT_EQ(w.m->flags(a1), Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsSelectable);
    EXPECT_EQ(other.tree_model()->flags(old), Qt::ItemIsEnabled);
    for (const QModelIndex& blue : {ef, old})
        EXPECT_EQ(blue.data(Qt::ForegroundRole).value<QBrush>().color(), QColor("#5588bb"));
    // A planned folder gives no colour of its own, which leaves the view's normal text colour in
    // force.
    EXPECT_FALSE(w.a().data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(w.a().data(Qt::AccessibleTextRole).toString(), "A");
    EXPECT_FALSE(w.a().data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(a1.data(Qt::DecorationRole).value<QIcon>().isNull());

    // The root bucket is the destination root, with the planned folders under it.
    EXPECT_EQ(w.m->rowCount(), 1);
    EXPECT_EQ(w.root().data(ROLE_DATA).toString(), ".");
    EXPECT_EQ(w.root().data().toString(), "(destination root)");
    // The last part of the path becomes the label, and the trailing slash must not turn it into an
    // empty one.
    w.tree.set_root_name("/media/Film Deliveries/");
    EXPECT_EQ(w.root().data().toString(), "Film Deliveries");
    EXPECT_EQ(w.m->rowCount(w.root()), 2);
}

TEST(FolderTreeDrag, MixedSelectionsCarryOnlyFiles)
{
    Widgets w;
    QItemSelectionModel* sel = w.tree.selectionModel();
    // The folder is selected along with its files and must drop out of the result: three rows
    // selected, two files carried. The check uses contains() and so leaves the order open.
    for (const QModelIndex& i : {w.a(), w.file(w.a(), 2), w.file(w.a(), 1)}) sel->select(i, QItemSelectionModel::Select);
    const QList<DraggedFile> files = w.tree.drag_files();
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files.contains(w.from_tree("/s/a1.wav", "A")) && files.contains(w.from_tree("/s/a2.wav", "A")));

    // Selected from the bottom up, yet the expected list is p1 before p3: the panel reports its
    // files in row order, not in the order of selection.
    w.panel.topLevelItem(2)->setSelected(true);
    w.panel.topLevelItem(0)->setSelected(true);
    EXPECT_EQ(w.panel.drag_files(), (QList<DraggedFile>{w.from_panel("/s/p1.wav"), w.from_panel("/s/p3.wav")}));
}

TEST(FolderTreeDrag, DropMovesFilesIntoTheFolderUnderThePointer)
{
    Widgets w;
    QSignalSpy changed(&w.tree, &FolderTree::changed);
    // From the panel onto the empty folder B.
    const auto [move_ok, drop_ok] = w.drop({w.from_panel("/s/p1.wav"), w.from_panel("/s/p3.wav")}, w.at(w.b()));
    EXPECT_TRUE(move_ok);
    EXPECT_TRUE(drop_ok);
    EXPECT_EQ(w.panel.paths(), std::vector<std::string>{"/s/p2.wav"});
    EXPECT_EQ(w.files_of(w.b()), (QStringList{"/s/p1.wav", "/s/p3.wav"}));
    EXPECT_TRUE(w.tree.isExpanded(w.b()));
    // The moved files become the selection, and the two of them together raise one changed signal,
    // so a listener refreshes once for each drop and not for each file.
    EXPECT_EQ(w.tree.selectionModel()->selectedIndexes().size(), 2);
    EXPECT_EQ(changed.count(), 1);

    // Onto a file: into that file's folder, at its end (moving within a folder too).
    w.drop({w.from_tree("/s/a1.wav", "A")}, w.at(w.file(w.a(), 2)));
    // The file is taken out first and then appended, so [a1, a2] turns into [a2, a1] even though
    // its folder stays the same.
    EXPECT_EQ(w.files_of(w.a()), (QStringList{"/s/a2.wav", "/s/a1.wav"}));
    const QModelIndexList selected = w.tree.selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].data(ROLE_DATA).toString(), "/s/a1.wav");

    // Empty space, foreign payloads and files no longer where the drag found them do nothing.
    const int before = changed.count();
    const auto [m1, d1] = w.drop({w.from_tree("/s/a2.wav", "A")}, QPoint(200, 390));
    EXPECT_FALSE(m1);
    EXPECT_FALSE(d1);
    // The session holds a file that could be moved and the pointer is over a folder, so the text
    // of the payload is the one thing that can refuse this drop.
    const auto [m2, d2] = w.drop({w.from_tree("/s/a2.wav", "A")}, w.at(w.b()), "project");
    EXPECT_FALSE(m2);
    EXPECT_FALSE(d2);
    // Both entries are stale: a2.wav lies in A and not in B, and gone.wav is not in the panel.
    // Each is skipped, and with nothing moved no changed signal may be sent.
    w.drop({w.from_tree("/s/a2.wav", "B"), w.from_panel("/s/gone.wav")}, w.at(w.b()));
    EXPECT_EQ(w.files_of(w.a()), (QStringList{"/s/a2.wav", "/s/a1.wav"}));
    EXPECT_EQ(changed.count(), before);

    QMimeData chip;
    chip.setText("project");
    QDragEnterEvent enter(w.at(w.b()), Qt::MoveAction, &chip, Qt::LeftButton, Qt::NoModifier);
    w.tree.dragEnterEvent(&enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST(FolderTreeDrag, ARefillDuringTheDragEndsWhatItCarries)
{
    Widgets w;
    // Both carried paths are in the lists again after the refill, so a lookup by path would still
    // find them. What stops the drop is that filling the lists empties the session, after which
    // drop_on() returns false.
    w.drag.exec = [&](QDrag&) {
        // The lists are refilled while the drag runs (a scan result arriving).
        w.tree.fill(sample());
        w.panel.fill({"/s/p1.wav", "/s/p2.wav"});
        w.tree.expandAll();
        EXPECT_TRUE(w.drag.files().isEmpty());
        EXPECT_FALSE(w.tree.drop_on(w.b()));
    };
    w.drag.run(&w.panel, {w.from_panel("/s/p1.wav"), w.from_tree("/s/a1.wav", "A")});
    EXPECT_EQ(w.panel.file_count(), 2);
    EXPECT_TRUE(w.files_of(w.b()).isEmpty());
    EXPECT_EQ(w.files_of(w.a()), (QStringList{"/s/a1.wav", "/s/a2.wav"}));
}

TEST(FolderTreeMenu, EntriesAndDeleteOnlyWhenEmpty)
{
    Widgets w;
    EXPECT_EQ(w.tree.context_menu_for(QModelIndex()), nullptr);
    // The caller owns the menu, hence the unique_ptr. An index that is not valid gives no menu at
    // all.
    std::unique_ptr<QMenu> menu(w.tree.context_menu_for(w.a()));
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction* act : menu->actions()) texts << (act->isSeparator() ? "-" : act->text());
    EXPECT_EQ(texts, (QStringList{"Add Subfolder", "Rename", "-", "Delete"}));
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    // A still has a subfolder and files, so Delete is greyed out. Rename, at position 1, stays
    // available.
    EXPECT_FALSE(menu->actions().last()->isEnabled());

    // The destination root keeps its name.
    std::unique_ptr<QMenu> root_menu(w.tree.context_menu_for(w.root()));
    EXPECT_FALSE(root_menu->actions()[1]->isEnabled());

    // A folder whose only content is an existing file counts as not empty, although it holds
    // nothing that was planned.
    PreviewModel m;
    m.add_top(PreviewItem::folder("E", "E"))->add_child(PreviewItem::existing_file("/d/E/x.wav"));
    FolderTree only_existing(w.prompter, w.drag);
    only_existing.fill(m);
    std::unique_ptr<QMenu> m2(only_existing.context_menu_for(only_existing.tree_model()->index(0, 0)));
    EXPECT_FALSE(m2->actions().last()->isEnabled());

    std::unique_ptr<QMenu> m3(w.tree.context_menu_for(w.b()));
    QSignalSpy changed(&w.tree, &FolderTree::changed);
    m3->actions().last()->trigger();
    EXPECT_EQ(w.m->rowCount(w.root()), 1);  // "A"
    EXPECT_EQ(changed.count(), 1);
}

TEST(FolderTreeMenu, AddAndRenameRepath)
{
    Widgets w;
    // One answer for each prompt, used in order: a name whose outer spaces are trimmed, a
    // cancelled prompt, a blank name, and Z for the folder below C. The second and third must add
    // nothing, so the root stays at three rows: A, B and Sub.
    w.prompter.texts = {QString("  Sub  "), std::nullopt, QString("   "), QString("Z")};
    w.tree._add_subfolder(w.root());
    ASSERT_EQ(w.m->rowCount(w.root()), 3);
    const QModelIndex sub = w.m->index(2, 0, w.root());
    EXPECT_EQ(sub.data(ROLE_DATA).toString(), "Sub");  // the destination root's own subfolder
    EXPECT_EQ(sub.data().toString(), "Sub");
    EXPECT_EQ(w.prompter.calls[0].title, "New Folder");
    EXPECT_EQ(w.prompter.calls[0].text, "Folder name:");
    w.tree._add_subfolder(w.root());  // cancelled
    w.tree._add_subfolder(w.root());  // blank
    EXPECT_EQ(w.m->rowCount(w.root()), 3);
    w.tree._add_subfolder(w.ac());
    // The new path is built from the parent's full path, not just its name, so Z below A and C has
    // three parts.
    EXPECT_EQ(w.m->index(0, 0, w.ac()).data(ROLE_DATA).toString(), "A" + S + "C" + S + "Z");

    // Renaming A to B2 re-paths everything below it; files keep their sources.
    w.prompter.texts = {QString("B2")};
    w.tree._rename_folder(w.a());
    EXPECT_EQ(w.prompter.calls.back().title, "Rename Folder");
    EXPECT_EQ(w.prompter.calls.back().text, "New name:");
    // The current name is handed to the prompt along with the question. calls.back() is used
    // because the calls of the earlier prompts are still in the list.
    EXPECT_EQ(w.prompter.calls.back().extra, "A");
    EXPECT_EQ(w.a().data(ROLE_DATA).toString(), "B2");
    EXPECT_EQ(w.a().data().toString(), "B2");
    EXPECT_EQ(w.ac().data(ROLE_DATA).toString(), "B2" + S + "C");
    EXPECT_EQ(w.m->index(0, 0, w.ac()).data(ROLE_DATA).toString(), "B2" + S + "C" + S + "Z");
    // A file's data is where the recording lies on disk, not its place in the tree, so a rename
    // above it must leave it alone.
    EXPECT_EQ(w.file(w.a(), 1).data(ROLE_DATA).toString(), "/s/a1.wav");
}

TEST(FolderTreePlan, ReadsFoldersInOrderAndFilesInChildOrder)
{
    PreviewModel m = sample();
    m.top[0]->add_child(PreviewItem::file("/s/r.wav"));
    // E's file is expected in the "." entry behind r.wav, so two folders of the tree can feed a
    // single entry of the plan.
    m.add_top(PreviewItem::folder("E", ""))->add_child(PreviewItem::file("/s/e.wav"));
    m.top[1]->children[0]->add_child(PreviewItem::file("/s/c.wav"));
    ScriptedPrompter prompter;
    FileDragSession drag;
    FolderTree tree(prompter, drag);
    tree.fill(m);
    const ReadPlan r = tree.read_plan();
    // C is a folder of its own in the plan, and its c.wav is not counted among A's files. B holds
    // no files and gets no entry.
    EXPECT_EQ(r.plan, (SortPlan{{".", {"/s/r.wav", "/s/e.wav"}},
                                {("A" + S + "C").toStdString(), {"/s/c.wav"}},
                                {"A", {"/s/a1.wav", "/s/a2.wav"}}}));
    EXPECT_TRUE(r.orphans.empty());

    PreviewModel loose;
    // A file at the top level has no folder to be sorted into, so it is reported as an orphan
    // instead of being left out silently.
    loose.add_top(PreviewItem::file("/s/loose.wav"));
    tree.fill(loose);
    EXPECT_EQ(tree.read_plan().orphans, (std::vector<std::string>{"/s/loose.wav"}));
}

TEST(FolderTreeModelTest, FillAndReadBackKeepEverything)
{
    PreviewModel m;
    auto f = PreviewItem::folder("A", "A");
    f->existing = true;
    f->expanded = true;
    f->add_child(PreviewItem::file("/s/x.wav"));
    f->add_child(PreviewItem::existing_file("/d/A/old.wav"));
    m.add_top(std::move(f));
    ScriptedPrompter prompter;
    FileDragSession drag;
    FolderTree tree(prompter, drag);
    tree.fill(m);
    ASSERT_EQ(tree.tree_model()->rowCount(), 1);
    // The expanded state lives in the view, so fill() has to apply it there and to_model() has to
    // read it back from there.
    EXPECT_TRUE(tree.isExpanded(tree.tree_model()->index(0, 0)));
    const PreviewModel back = tree.to_model();
    ASSERT_EQ(back.top.size(), 1u);
    EXPECT_TRUE(back.top[0]->existing);
    EXPECT_TRUE(back.top[0]->expanded);
    ASSERT_EQ(back.top[0]->children.size(), 2u);
    EXPECT_EQ(back.top[0]->children[1]->kind, PreviewItem::Kind::Existing);
    EXPECT_EQ(back.top[0]->children[0]->data, "/s/x.wav");
}

TEST(UnassignedPanelSignals, ChangedAfterEachAddAndBulkAddOnce)
{
    FileDragSession drag;
    UnassignedPanel panel(drag);
    QSignalSpy changed(&panel, &UnassignedPanel::changed);
    panel.add_file("a.wav", "/s/a.wav");
    // Two files added in one call raise one signal, which with the single add before makes 2. No
    // names are passed here, so the shown name is taken from the end of the path.
    panel.add_files({"/s/b.wav", "/s/c.wav"});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(panel.file_count(), 3);
    EXPECT_EQ(panel.topLevelItem(2)->text(0), "c.wav");
    EXPECT_EQ(panel.topLevelItem(2)->toolTip(0), QDir::separator() == u'\\' ? "\\s\\c.wav" : "/s/c.wav");
    EXPECT_EQ(panel.dragDropMode(), QAbstractItemView::DragDrop);  // files dragged back from the tree
    // take() answers in the panel's order, not the order asked for, and leaves out a path it does
    // not have. The caller thus learns which files really left the panel.
    EXPECT_EQ(panel.take({"/s/c.wav", "/s/a.wav", "/s/none.wav"}), (QStringList{"/s/a.wav", "/s/c.wav"}));
    EXPECT_EQ(panel.paths(), std::vector<std::string>{"/s/b.wav"});
}

// ---- Moving files without a mouse ------------------------------------------------------


TEST(FolderTreeKeys, AFileMovesToAFolderAndBackToUnsortedFromTheKeyboard)
{
    Widgets w;
    // A file's menu.
    std::unique_ptr<QMenu> menu(w.tree.context_menu_for(w.file(w.a(), 1)));
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction* act : menu->actions()) texts << act->text();
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("Move to\u2026"), "Back to Unsorted"}));
    ASSERT_TRUE(menu->actions()[0]->menu());
    QStringList folders;
    // The folders are listed from the top down with each one's subfolders right after it, so C
    // comes before B. The key sequences below count on this order.
    for (QAction* act : menu->actions()[0]->menu()->actions()) folders << act->text().trimmed();
    EXPECT_EQ(folders, (QStringList{"(destination root)", "A", "C", "B"}));

    // Shift+F10 on the current file, then "Move to…" and "B", all by keys.
    w.tree.setFocus();
    w.tree.setCurrentIndex(w.file(w.a(), 1));  // a1.wav
    QSignalSpy changed(&w.tree, &FolderTree::changed);
    // The keys are set up before the menu opens, since an open menu waits for input. Down reaches
    // "Move to…", Right opens the list on "(destination root)", three more Downs pass A and C to
    // reach B, and Return picks it.
    press_in_menus({Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    test::press_context_menu_keys(&w.tree);
    EXPECT_EQ(w.files_of(w.b()), QStringList{"/s/a1.wav"});
    EXPECT_EQ(w.files_of(w.a()), QStringList{"/s/a2.wav"});
    EXPECT_EQ(changed.count(), 1);
    // The next step depends on this: the Menu key acts on the current row, which must now be
    // a1.wav in its new folder.
    EXPECT_EQ(w.tree.currentIndex(), w.file(w.b(), 0));  // the keyboard goes on from the moved file

    // The Menu key (a keyboard context-menu event), then "Back to Unsorted".
    press_in_menus({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    // The event carries no useful position, so the tree has to choose the row from its current
    // index and not from the point.
    QContextMenuEvent menu_key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(&w.tree, &menu_key);
    EXPECT_TRUE(w.files_of(w.b()).isEmpty());
    EXPECT_EQ(w.panel.paths().back(), "/s/a1.wav");
    EXPECT_EQ(changed.count(), 2);

    // From the panel: Shift+F10 on p2.wav, "Move to…", "A".
    w.panel.setFocus();
    w.panel.setCurrentItem(w.panel.topLevelItem(1));
    // Making an item current also selects it. Clearing the selection shows that the menu works on
    // the current item alone.
    w.panel.clearSelection();
    press_in_menus({Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return});
    test::press_context_menu_keys(&w.panel);
    EXPECT_EQ(w.files_of(w.a()), (QStringList{"/s/a2.wav", "/s/p2.wav"}));
    EXPECT_EQ(w.panel.paths(), (std::vector<std::string>{"/s/p1.wav", "/s/p3.wav", "/s/a1.wav"}));
}

TEST(FolderTreeDrag, FilesDroppedOnThePanelGoBackToUnsorted)
{
    Widgets w;
    struct Panel : UnassignedPanel {
        using UnassignedPanel::dragEnterEvent;
        using UnassignedPanel::dropEvent;
    };
    auto& panel = static_cast<Panel&>(w.panel);
    QSignalSpy changed(&w.tree, &FolderTree::changed);
    w.drag.exec = [&](QDrag&) {
        QMimeData mime;
        mime.setText(QString::fromLatin1(FILE_DRAG_PAYLOAD));
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        panel.dragEnterEvent(&enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        panel.dropEvent(&drop);
        EXPECT_TRUE(drop.isAccepted());
    };
    w.drag.run(&w.tree, {w.from_tree("/s/a2.wav", "A")});
    EXPECT_EQ(w.files_of(w.a()), QStringList{"/s/a1.wav"});
    EXPECT_EQ(w.panel.paths().back(), "/s/a2.wav");
    EXPECT_EQ(changed.count(), 1);

    // Files of the panel itself are not taken by it.
    w.drag.exec = [&](QDrag&) {
        QMimeData mime;
        mime.setText(QString::fromLatin1(FILE_DRAG_PAYLOAD));
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        panel.dragEnterEvent(&enter);
        EXPECT_FALSE(enter.isAccepted());
    };
    w.drag.run(&w.panel, {w.from_panel("/s/p1.wav")});
    // The three files from the start and a2.wav from the first drag: the refused one neither
    // removed nor doubled anything.
    EXPECT_EQ(w.panel.file_count(), 4);
}

} // namespace
