// The destination tree and the unsorted panel: item kinds, the drag protocol
// (payload, folder under the pointer, the shared drag list), the context menu
// and reading the plan back.
#include "sorting/ui/folder_tree.h"

#include "testlib/scripted_prompter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>

using namespace mql;
using mql::test::ScriptedPrompter;

namespace {

const QString S(QChar::fromLatin1(PATH_SEP));

// The tree with its drag handlers reachable: a drag event sent from outside a real
// drag never arrives, so the handlers are called as the drag machinery calls them.
struct TestTree : FolderTree {
    using FolderTree::FolderTree;
    using FolderTree::dragEnterEvent;
    using FolderTree::dragMoveEvent;
    using FolderTree::dropEvent;
};

struct Widgets {
    ScriptedPrompter prompter;
    TestTree tree{prompter};
    UnassignedPanel panel;
    QTreeWidgetItem* root = nullptr;
    QTreeWidgetItem* a = nullptr;
    QTreeWidgetItem* ac = nullptr;
    QTreeWidgetItem* a1 = nullptr;
    QTreeWidgetItem* a2 = nullptr;

    // ".", "A" [ "C", a1.wav, a2.wav ], "B" (empty); panel: p1.wav, p2.wav, p3.wav.
    Widgets()
    {
        root = FolderTree::_make_folder_item(".", ".");
        a = FolderTree::_make_folder_item("A", "A");
        ac = FolderTree::_make_folder_item("C", "A" + S + "C");
        a1 = FolderTree::_make_file_item("a1.wav", "/s/a1.wav");
        a2 = FolderTree::_make_file_item("a2.wav", "/s/a2.wav");
        a->addChildren({ac, a1, a2});
        tree.addTopLevelItems({root, a, FolderTree::_make_folder_item("B", "B")});
        tree.expandAll();
        for (const char* p : {"p1", "p2", "p3"}) panel.add_file(QString(p) + ".wav", QString("/s/") + p + ".wav");
        tree.resize(400, 400);
        tree.show();
        QApplication::processEvents();
    }
    QTreeWidgetItem* b() const { return tree.topLevelItem(2); }
    QPoint at(QTreeWidgetItem* item) const { return tree.visualItemRect(item).center(); }

    // Sends a drag-move and a drop of `payload` at `pos` with `items` in the drag list.
    std::pair<bool, bool> drop(const QList<QTreeWidgetItem*>& items, QPoint pos,
                               const QString& payload = QString::fromLatin1(FILE_DRAG_PAYLOAD))
    {
        _current_drag() = items;
        QMimeData mime;
        mime.setText(payload);
        QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        tree.dragMoveEvent(&move);
        QDropEvent drop(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        tree.dropEvent(&drop);
        _current_drag().clear();
        return {move.isAccepted(), drop.isAccepted()};
    }
};

TEST(FolderTreeItems, KindsDataFlagsAndNames)
{
    QTreeWidgetItem* folder = FolderTree::_make_folder_item("DX", "Film" + S + "DX");
    QTreeWidgetItem* file = FolderTree::_make_file_item("a.wav", "/s/a.wav");
    QTreeWidgetItem* existing = FolderTree::_make_existing_item("/d/DX/old.wav");
    EXPECT_EQ(item_kind(folder), "folder");
    EXPECT_EQ(item_data(folder), "Film" + S + "DX");
    EXPECT_EQ(file->text(0), "   a.wav");
    EXPECT_EQ(existing->text(0), "   old.wav");
    EXPECT_EQ(item_kind(existing), "existing");
    EXPECT_EQ(folder->flags(), Qt::ItemIsEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsSelectable);
    EXPECT_EQ(file->flags(), Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsSelectable);
    EXPECT_EQ(existing->flags(), Qt::ItemIsEnabled);
    EXPECT_EQ(existing->foreground(0).color(), QColor("#5588bb"));
    EXPECT_EQ(folder->data(0, Qt::AccessibleTextRole).toString(), "DX");
    EXPECT_EQ(file->data(0, Qt::AccessibleTextRole).toString(), "a.wav");
    delete folder;
    delete file;
    delete existing;
}

TEST(FolderTreeDrag, MixedSelectionsCarryOnlyFiles)
{
    Widgets w;
    w.a->setSelected(true);
    w.a2->setSelected(true);
    w.a1->setSelected(true);
    const QList<QTreeWidgetItem*> items = w.tree.drag_items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items.contains(w.a1) && items.contains(w.a2));

    w.panel.topLevelItem(2)->setSelected(true);
    w.panel.topLevelItem(0)->setSelected(true);
    EXPECT_EQ(w.panel.drag_items(), (QList<QTreeWidgetItem*>{w.panel.topLevelItem(0), w.panel.topLevelItem(2)}));
}

TEST(FolderTreeDrag, DropMovesFilesIntoTheFolderUnderThePointer)
{
    Widgets w;
    QSignalSpy changed(&w.tree, &FolderTree::changed);
    // From the panel onto the empty folder B.
    QTreeWidgetItem* p1 = w.panel.topLevelItem(0);
    QTreeWidgetItem* p3 = w.panel.topLevelItem(2);
    const auto [move_ok, drop_ok] = w.drop({p1, p3}, w.at(w.b()));
    EXPECT_TRUE(move_ok);
    EXPECT_TRUE(drop_ok);
    EXPECT_EQ(w.panel.file_count(), 1);
    EXPECT_EQ(w.b()->childCount(), 2);
    EXPECT_TRUE(w.b()->isExpanded());
    EXPECT_EQ(w.tree.selectedItems().size(), 2);
    EXPECT_TRUE(p1->isSelected() && p3->isSelected());
    EXPECT_EQ(changed.count(), 1);

    // Onto a file: into that file's folder, at its end (moving within a folder too).
    w.drop({w.a1}, w.at(w.a2));
    EXPECT_EQ(w.a->child(w.a->childCount() - 1), w.a1);
    EXPECT_EQ(w.tree.selectedItems(), (QList<QTreeWidgetItem*>{w.a1}));

    // Empty space and foreign payloads do nothing.
    const int before = changed.count();
    const auto [m1, d1] = w.drop({w.a2}, QPoint(200, 390));
    EXPECT_FALSE(m1);
    EXPECT_FALSE(d1);
    const auto [m2, d2] = w.drop({w.a2}, w.at(w.b()), "project");
    EXPECT_FALSE(m2);
    EXPECT_FALSE(d2);
    EXPECT_EQ(w.a2->parent(), w.a);
    EXPECT_EQ(changed.count(), before);

    QMimeData chip;
    chip.setText("project");
    QDragEnterEvent enter(w.at(w.b()), Qt::MoveAction, &chip, Qt::LeftButton, Qt::NoModifier);
    w.tree.dragEnterEvent(&enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST(FolderTreeMenu, EntriesAndDeleteOnlyWhenEmpty)
{
    Widgets w;
    EXPECT_EQ(w.tree.context_menu_for(w.a1), nullptr);
    EXPECT_EQ(w.tree.context_menu_for(nullptr), nullptr);
    std::unique_ptr<QMenu> menu(w.tree.context_menu_for(w.a));
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction* act : menu->actions()) texts << (act->isSeparator() ? "-" : act->text());
    EXPECT_EQ(texts, (QStringList{"Add Subfolder", "Rename", "-", "Delete"}));
    EXPECT_FALSE(menu->actions().last()->isEnabled());

    QTreeWidgetItem* only_existing = FolderTree::_make_folder_item("E", "E");
    only_existing->addChild(FolderTree::_make_existing_item("/d/E/x.wav"));
    w.tree.addTopLevelItem(only_existing);
    std::unique_ptr<QMenu> m2(w.tree.context_menu_for(only_existing));
    EXPECT_FALSE(m2->actions().last()->isEnabled());

    std::unique_ptr<QMenu> m3(w.tree.context_menu_for(w.b()));
    QSignalSpy changed(&w.tree, &FolderTree::changed);
    m3->actions().last()->trigger();
    EXPECT_EQ(w.tree.topLevelItemCount(), 3);  // ".", "A", "E"
    EXPECT_EQ(changed.count(), 1);
}

TEST(FolderTreeMenu, AddAndRenameRepath)
{
    Widgets w;
    w.prompter.texts = {QString("  Sub  "), std::nullopt, QString("   "), QString("Z")};
    w.tree._add_subfolder(w.root);
    ASSERT_EQ(w.root->childCount(), 1);
    EXPECT_EQ(item_data(w.root->child(0)), "." + S + "Sub");
    EXPECT_EQ(w.root->child(0)->text(0), "Sub");
    EXPECT_EQ(w.prompter.calls[0].title, "New Folder");
    EXPECT_EQ(w.prompter.calls[0].text, "Folder name:");
    w.tree._add_subfolder(w.root);  // cancelled
    w.tree._add_subfolder(w.root);  // blank
    EXPECT_EQ(w.root->childCount(), 1);
    w.tree._add_subfolder(w.ac);
    EXPECT_EQ(item_data(w.ac->child(0)), "A" + S + "C" + S + "Z");

    // Renaming A to B re-paths everything below it; files keep their sources.
    w.prompter.texts = {QString("B2")};
    w.tree._rename_folder(w.a);
    EXPECT_EQ(w.prompter.calls.back().title, "Rename Folder");
    EXPECT_EQ(w.prompter.calls.back().text, "New name:");
    EXPECT_EQ(w.prompter.calls.back().extra, "A");
    EXPECT_EQ(item_data(w.a), "B2");
    EXPECT_EQ(item_data(w.ac), "B2" + S + "C");
    EXPECT_EQ(item_data(w.ac->child(0)), "B2" + S + "C" + S + "Z");
    EXPECT_EQ(item_data(w.a1), "/s/a1.wav");

    // The root bucket renamed becomes a subfolder of the destination root.
    w.prompter.texts = {QString("Final")};
    w.tree._rename_folder(w.root);
    EXPECT_EQ(item_data(w.root), "Final");
    EXPECT_EQ(item_data(w.root->child(0)), "Final" + S + "Sub");
}

TEST(FolderTreePlan, ReadsFoldersInOrderAndFilesInChildOrder)
{
    Widgets w;
    w.root->addChild(FolderTree::_make_file_item("r.wav", "/s/r.wav"));
    QTreeWidgetItem* empty_sub = FolderTree::_make_folder_item("E", "");
    empty_sub->addChild(FolderTree::_make_file_item("e.wav", "/s/e.wav"));
    w.tree.addTopLevelItem(empty_sub);
    w.ac->addChild(FolderTree::_make_file_item("c.wav", "/s/c.wav"));
    w.tree.addTopLevelItem(FolderTree::_make_file_item("loose.wav", "/s/loose.wav"));
    const ReadPlan r = w.tree.read_plan();
    EXPECT_EQ(r.plan, (SortPlan{{".", {"/s/r.wav", "/s/e.wav"}},
                                {("A" + S + "C").toStdString(), {"/s/c.wav"}},
                                {"A", {"/s/a1.wav", "/s/a2.wav"}}}));
    EXPECT_EQ(r.orphans, (std::vector<std::string>{"/s/loose.wav"}));
}

TEST(FolderTreeModel, FillAndReadBackKeepEverything)
{
    PreviewModel m;
    auto f = PreviewItem::folder("A", "A");
    f->existing = true;
    f->expanded = true;
    f->add_child(PreviewItem::file("/s/x.wav"));
    f->add_child(PreviewItem::existing_file("/d/A/old.wav"));
    m.add_top(std::move(f));
    ScriptedPrompter prompter;
    FolderTree tree(prompter);
    tree.fill(m);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    EXPECT_EQ(tree.topLevelItem(0)->foreground(0).color(), QColor("#5588bb"));
    const PreviewModel back = tree.to_model();
    ASSERT_EQ(back.top.size(), 1u);
    EXPECT_TRUE(back.top[0]->existing);
    ASSERT_EQ(back.top[0]->children.size(), 2u);
    EXPECT_EQ(back.top[0]->children[1]->kind, PreviewItem::Kind::Existing);
    EXPECT_EQ(back.top[0]->children[0]->data, "/s/x.wav");
}

TEST(UnassignedPanelSignals, ChangedAfterEachAddAndBulkAddOnce)
{
    UnassignedPanel panel;
    QSignalSpy changed(&panel, &UnassignedPanel::changed);
    panel.add_file("a.wav", "/s/a.wav");
    panel.add_files({"/s/b.wav", "/s/c.wav"});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(panel.file_count(), 3);
    EXPECT_EQ(panel.topLevelItem(2)->text(0), "   c.wav");
    EXPECT_EQ(panel.dragDropMode(), QAbstractItemView::DragOnly);
}

} // namespace
