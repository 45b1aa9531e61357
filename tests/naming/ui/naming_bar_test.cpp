// Chip bars: insert positions, reordering, moves between bars, refused drops,
// labels and colours from the element registry. Drops arrive as drag events
// sent through the application, as during a real drag.
#include "naming/element_registry.h"
#include "naming/ui/naming_bar.h"
#include "naming/ui/naming_convention_builder.h"
#include "testlib/main_window_driver.h"
#include "testlib/widget_lookup.h"
#include "ui/flow_layout.h"
#include "ui/naming_chip.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace mql;

namespace {

// Two bars in a window of a fixed width, laid out and shown offscreen.
struct Bars {
    // Declared ahead of the window so that it is destroyed after it: the window deletes the bars
    // as its children, and they were built on this registry.
    ElementRegistry registry;
    QWidget window;
    NamingBar* active;
    NamingBar* inactive;
    explicit Bars(int width = 560)
    {
        auto* layout = new QVBoxLayout(&window);
        // Created without a parent. Adding the bars to the layout below makes them children of the
        // window, which then deletes them.
        active = new NamingBar(QStringLiteral("active"), registry);
        inactive = new NamingBar(QStringLiteral("inactive"), registry);
        layout->addWidget(active);
        layout->addWidget(inactive);
        layout->addStretch(1);  // as in the main window: the bars keep their own height
        window.resize(width, 300);
        window.show();
        settle();
    }
    void fill(NamingBar* bar, const std::vector<std::string>& ids)
    {
        for (const auto& id : ids) bar->add_chip(id);
        settle();
    }
    // Chip positions are only valid once the layout has run. The first pass delivers what is
    // pending, activate() applies the layout at once, and the second pass delivers what that
    // caused. Call it before reading geometry that a changed set of chips may have moved.
    void settle()
    {
        QApplication::processEvents();
        window.layout()->activate();
        QApplication::processEvents();
    }
};

// The position is in the bar's own coordinates, as chip geometry is. The result tells whether the
// bar took the drop.
bool drop_text(NamingBar* bar, const QString& text, QPoint pos) { return test::drop_on_bar(bar, text, pos); }

// One pixel past the chip's right edge, for odd and even widths alike: a chip 50 wide at x 0 has
// its centre at 24 and its last pixel at 49, and 24 + 25 + 1 gives 50.
QPoint right_of(NamingChip* chip) { return chip->geometry().center() + QPoint(chip->width() / 2 + 1, 0); }

std::vector<std::string> ids(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

} // namespace

TEST(NamingChip, WidthFollowsLabelLength)
{
    // The expected widths fit 7 pixels a character plus 16: 12 characters give 100 and 11 give 93.
    // Three characters would come to 37 that way, so the 50 below is a lower limit.
    EXPECT_EQ(NamingChip::width_for_label(12), 100);
    EXPECT_EQ(NamingChip::width_for_label(3), 50);
    NamingChip chip("sample_rate", QStringLiteral("Sample Rate"), QStringLiteral("#336699"));  // 11 characters
    EXPECT_EQ(chip.width(), 93);
    EXPECT_EQ(chip.height(), 24);
}

TEST(NamingBarInsert, EmptyBarInsertsAtStart)
{
    Bars b;
    const auto pos = b.inactive->get_insert_index(QPoint(200, 10));
    // With no chip to measure from, the marker has a fixed place whatever point is asked for:
    // index 0, x 5, and from 5 down to 29, the height of one chip.
    EXPECT_EQ(pos, (NamingBar::InsertPos{0, 5, 5, 29}));
}

TEST(NamingBarInsert, PositionsWithinOneRow)
{
    Bars b;
    b.fill(b.active, ids({"date", "project", "version"}));
    const auto chips = b.active->chips();
    ASSERT_EQ(chips.size(), 3);
    const int y = chips[0]->geometry().center().y();
    // Left of the first chip's centre -> 0; between -> 1, 2; beyond the last -> 3.
    EXPECT_EQ(b.active->get_insert_index(QPoint(chips[0]->geometry().left(), y)).index, 0);
    // Two pixels inside a chip is still left of its centre, so the insert position is before that
    // chip and not after it.
    EXPECT_EQ(b.active->get_insert_index(QPoint(chips[1]->geometry().left() + 2, y)).index, 1);
    EXPECT_EQ(b.active->get_insert_index(QPoint(chips[2]->geometry().left() + 2, y)).index, 2);
    const auto end = b.active->get_insert_index(QPoint(chips[2]->geometry().right() + 10, y));
    EXPECT_EQ(end.index, 3);
    // Beyond the last chip the marker stands 2 pixels to its right. Elsewhere it stands 2 pixels
    // left of the chip that would follow the dropped one, and spans that chip's height.
    EXPECT_EQ(end.x, chips[2]->geometry().right() + 2);
    const auto mid = b.active->get_insert_index(QPoint(chips[1]->geometry().left() + 2, y));
    EXPECT_EQ(mid.x, chips[1]->geometry().left() - 2);
    EXPECT_EQ(mid.top, chips[1]->geometry().top());
    EXPECT_EQ(mid.bottom, chips[1]->geometry().bottom());
}

TEST(NamingBarDrop, ReorderWithinBarLowersIndexAfterRemoval)
{
    Bars b;
    b.fill(b.active, ids({"date", "project", "version", "track"}));
    QSignalSpy active_changed(b.active, &NamingBar::changed);
    QSignalSpy inactive_changed(b.inactive, &NamingBar::changed);
    // First chip dropped just right of the third: insert index 3, lowered to 2.
    drop_text(b.active, QStringLiteral("date"), right_of(b.active->chips()[2]));
    // Once "date" is taken out, "project", "version" and "track" remain, and an index still at 3
    // would put it after "track".
    EXPECT_EQ(b.active->chip_ids(), ids({"project", "version", "date", "track"}));
    // A reorder takes a chip out and puts it back in, yet it counts as one change.
    EXPECT_EQ(active_changed.count(), 1);
    EXPECT_EQ(inactive_changed.count(), 0);
}

TEST(NamingBarDrop, MoveToEmptyBarEmitsSourceThenTarget)
{
    Bars b;
    b.fill(b.active, ids({"date", "project", "version"}));
    // Both bars write to one list, which records the order between them. Two separate signal spies
    // would give only a count for each bar.
    std::vector<QString> order;
    QObject::connect(b.active, &NamingBar::changed, [&] { order.push_back(QStringLiteral("active")); });
    QObject::connect(b.inactive, &NamingBar::changed, [&] { order.push_back(QStringLiteral("inactive")); });
    drop_text(b.inactive, QStringLiteral("project"), QPoint(300, 15));
    EXPECT_EQ(b.active->chip_ids(), ids({"date", "version"}));
    EXPECT_EQ(b.inactive->chip_ids(), ids({"project"}));
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("active"), QStringLiteral("inactive")}));
    // A bar's peers leave out the bar itself.
    EXPECT_EQ(b.active->peers(), QList<NamingBar*>{b.inactive});

    // And back, before the first chip.
    b.settle();
    // The top left corner lies left of the first chip's centre, which gives insert index 0.
    drop_text(b.active, QStringLiteral("project"), b.active->chips()[0]->geometry().topLeft());
    EXPECT_EQ(b.active->chip_ids(), ids({"project", "date", "version"}));
    EXPECT_TRUE(b.inactive->chip_ids().empty());
}

TEST(NamingBarDrop, ForeignTextAndTextlessDragsChangeNothing)
{
    Bars b;
    b.fill(b.active, ids({"date", "project"}));
    QSignalSpy changed(b.active, &NamingBar::changed);
    drop_text(b.active, QStringLiteral("rm -rf /"), QPoint(5, 5));
    // Ids are matched exactly: the trailing space is not trimmed, so this is not the element
    // "date".
    drop_text(b.active, QStringLiteral("date "), QPoint(5, 5));
    EXPECT_EQ(b.active->chip_ids(), ids({"date", "project"}));
    EXPECT_EQ(changed.count(), 0);

    // Carries a format but no text. The events below keep only a pointer to it, so it has to
    // outlive them.
    QMimeData image;
    image.setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &image, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.active, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(QPoint(5, 5), Qt::MoveAction, &image, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.active, &move);
    EXPECT_FALSE(b.active->drop_marker().has_value());
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &image, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.active, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(b.active->chip_ids(), ids({"date", "project"}));
    EXPECT_EQ(changed.count(), 0);
}

TEST(NamingBarDrop, DropBelowSecondRowTargetsSecondRow)
{
    Bars b(330);  // narrow: the eleven chips wrap onto several rows
    b.fill(b.active, ids({"date", "project", "version", "clip_type", "format", "track", "ov_dub"}));
    const auto chips = b.active->chips();
    // The top of each row, from the first row down. Chips come in layout order, so comparing with
    // the last top found is enough to skip the others of the same row.
    std::vector<int> tops;
    for (auto* c : chips)
        if (tops.empty() || c->geometry().top() != tops.back()) tops.push_back(c->geometry().top());
    // The search below reads tops[1] and has no end check of its own. It stops because a second
    // row is known to exist here.
    ASSERT_GE(tops.size(), 2u);
    int first_of_row2 = 0;
    while (chips[first_of_row2]->geometry().top() != tops[1]) ++first_of_row2;
    const QRect g = chips[first_of_row2]->geometry();
    // Below the second row's centre, left of its first chip.
    const auto pos = b.active->get_insert_index(QPoint(g.left() - 1, g.center().y() + 5));
    EXPECT_EQ(pos.index, first_of_row2);
    // The marker belongs to the second row and not to the end of the first, although both places
    // mean the same index.
    EXPECT_EQ(pos.top, g.top());

    // Drag-over stores the index and the drop uses it.
    QMimeData mime;
    mime.setText(QStringLiteral("date"));
    const QPoint over(g.left() - 1, g.center().y() + 5);
    // The enter event has to come first: QApplication passes the move and the drop on to the
    // widget that accepted the enter.
    QDragEnterEvent enter(over, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.active, &enter);
    QDragMoveEvent move(over, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.active, &move);
    ASSERT_TRUE(b.active->drop_marker().has_value());
    EXPECT_EQ(b.active->drop_marker()->index, first_of_row2);
    QSignalSpy changed(b.active, &NamingBar::changed);
    // Dropped at the bar's corner on purpose. That point by itself would mean index 0, where
    // "date" already is, so only the stored index can move the chip.
    QDropEvent drop(QPointF(0, 0), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.active, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
    EXPECT_EQ(changed.count(), 1);
    // "date" was chip 0, so taking it out lowers the stored index by one: if the second row began
    // at chip 3, "date" ends at 2.
    EXPECT_EQ(b.active->chip_ids()[static_cast<std::size_t>(first_of_row2 - 1)], "date");
    EXPECT_FALSE(b.active->drop_marker().has_value());
}

TEST(NamingChip, ClickWithoutDragEmitsClicked)
{
    Bars b;
    b.fill(b.active, ids({"date", "project"}));
    QSignalSpy clicked(b.active, &NamingBar::chip_clicked);
    NamingChip* chip = b.active->chips()[1];
    // The pointer moves 2 across and 1 down before the release, 3 pixels in all, where Qt's
    // default distance for starting a drag is 10.
    QTest::mousePress(chip, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(chip, QPoint(12, 11));  // below the drag distance
    QTest::mouseRelease(chip, Qt::LeftButton, {}, QPoint(12, 11));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("project"));
}

TEST(NamingBar, HighlightFollowsIdThroughAddsMovesAndReorders)
{
    Bars b;
    b.fill(b.active, ids({"date", "project"}));
    b.active->set_highlighted_chip(std::string("project"));
    // This bar holds no "project" chip yet. It remembers the id and lights the chip when one
    // arrives, which the move further down depends on.
    b.inactive->set_highlighted_chip(std::string("project"));
    EXPECT_FALSE(b.active->chips()[0]->is_highlighted());
    EXPECT_TRUE(b.active->chips()[1]->is_highlighted());

    const auto lit = [](NamingBar* bar) {
        std::vector<std::string> out;
        for (NamingChip* chip : bar->chips())
            if (chip->is_highlighted()) out.push_back(chip->element_id());
        return out;
    };
    // Added chips take the bar's highlight; existing chips keep theirs.
    b.active->add_chip("version", 0);
    EXPECT_EQ(lit(b.active), ids({"project"}));
    // A reorder and a move to the other bar keep the lit chip lit.
    drop_text(b.active, QStringLiteral("project"), b.active->chips()[0]->geometry().topLeft());
    EXPECT_EQ(b.active->chip_ids(), ids({"project", "version", "date"}));
    EXPECT_EQ(lit(b.active), ids({"project"}));
    drop_text(b.inactive, QStringLiteral("project"), QPoint(5, 5));
    EXPECT_TRUE(lit(b.active).empty());
    EXPECT_EQ(lit(b.inactive), ids({"project"}));

    b.inactive->set_highlighted_chip(std::nullopt);
    EXPECT_TRUE(lit(b.inactive).empty());
    b.active->add_chip("track");
    // This bar's highlight was never cleared and is still "project", but a new chip lights up only
    // if its own id matches.
    EXPECT_TRUE(lit(b.active).empty());
}

TEST(NamingBar, ChipsAreAddedAndRemovedWithoutRebuildingTheBar)
{
    Bars b;
    b.fill(b.active, ids({"date", "project"}));
    // Kept to show that the very same chip object is still there after the additions and the
    // removal.
    NamingChip* date = b.active->chips()[0];
    QSignalSpy changed(b.active, &NamingBar::changed);
    b.active->add_chips(ids({"project", "version", "track"}));  // "project" is there already
    // The whole batch is announced once, and the id already present is passed over without a
    // second chip.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(b.active->chip_ids(), ids({"date", "project", "version", "track"}));
    b.active->remove_chip("project");
    EXPECT_EQ(b.active->chips()[0], date);
    EXPECT_EQ(b.active->chips().size(), 3);
    b.active->add_chips({});
    // One change for the batch and one for the removal. Adding an empty list announces nothing.
    EXPECT_EQ(changed.count(), 2);
}

TEST(NamingBar, DropsMoveChipsOnlyWithinTheirOwnWindow)
{
    // Two windows of the same registry, as two main windows side by side.
    Bars one;
    Bars two;
    // Both windows hold the same ids, so a drop that looked for its chip beyond its own window
    // could take "project" from the wrong one.
    one.fill(one.active, ids({"date", "project"}));
    two.fill(two.active, ids({"date", "project"}));
    EXPECT_EQ(one.active->peers(), QList<NamingBar*>{one.inactive});
    ASSERT_TRUE(drop_text(two.inactive, QStringLiteral("project"), QPoint(5, 5)));
    EXPECT_EQ(two.active->chip_ids(), ids({"date"}));
    EXPECT_EQ(two.inactive->chip_ids(), ids({"project"}));
    EXPECT_EQ(one.active->chip_ids(), ids({"date", "project"}));
    EXPECT_TRUE(one.inactive->chip_ids().empty());
}

TEST(NamingBar, ChipsFollowTheRegistry)
{
    Bars b;
    ASSERT_TRUE(b.registry.add("custom_1", "Custom 1", "#112233"));
    b.fill(b.active, ids({"date", "custom_1"}));
    NamingChip* chip = b.active->chips()[1];
    EXPECT_EQ(chip->label(), QStringLiteral("Custom 1"));
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("Custom 1"));
    b.active->set_highlighted_chip(std::string("custom_1"));

    // Relabelled: the same chip shows the new label at its new width and keeps its highlight.
    ASSERT_TRUE(b.registry.relabel("custom_1", "Dialogue stem"));
    // No events are processed after the relabel, so the bar has to update the chip within that
    // call. The check also makes sure the pointer is still the bar's chip before it is used.
    ASSERT_EQ(b.active->chips()[1], chip);
    EXPECT_EQ(chip->label(), QStringLiteral("Dialogue stem"));
    EXPECT_EQ(chip->width(), NamingChip::width_for_label(13));
    EXPECT_TRUE(chip->is_highlighted());

    // Removed from the registry: the id itself, and drops of it are refused.
    ASSERT_TRUE(b.registry.remove("custom_1"));
    // Removing an element from the registry leaves its chip in the bar, so the pointer stays
    // usable and only the label falls back.
    EXPECT_EQ(chip->label(), QStringLiteral("custom_1"));
    EXPECT_FALSE(drop_text(b.inactive, QStringLiteral("custom_1"), QPoint(5, 5)));
    EXPECT_TRUE(b.inactive->chip_ids().empty());
}

TEST(NamingBar, MinimumHeightGrowsWhenChipsWrap)
{
    Bars b(330);
    // height_for answers for any given width, whatever the bar's real one. The bar is still empty
    // here, which gives the height of a single row.
    const int one_row = b.active->height_for(320);
    b.fill(b.active, ids({"date", "project", "version", "clip_type", "format", "track", "ov_dub", "language"}));
    EXPECT_GT(b.active->height_for(320), one_row);
    // The minimum has to follow the width the bar really has after layout, or the wrapped rows
    // would be cut off.
    EXPECT_GE(b.active->minimumHeight(), b.active->height_for(b.active->width()));
}

TEST(NamingBar, HeightIsItsRowsWithTheMarginsOnce)
{
    // An empty bar and a bar of one row are 38 pixels high; a taller bar ends its
    // bottom margin (5) and border (1) below its lowest chip.
    for (const int width : {560, 330, 200}) {
        SCOPED_TRACE(width);
        Bars b(width);
        EXPECT_EQ(b.inactive->height(), 38);
        // "date" is in neither bar at this point, only in the registry, and the drop is taken all
        // the same.
        ASSERT_TRUE(drop_text(b.inactive, QStringLiteral("date"), QPoint(5, 5)));
        b.settle();
        EXPECT_EQ(b.inactive->height(), 38);

        b.fill(b.active, ids({"project", "version", "clip_type", "format", "track", "ov_dub", "language", "fps",
                              "bit_depth", "sample_rate"}));
        int lowest = 0;
        for (NamingChip* chip : b.active->chips()) lowest = std::max(lowest, chip->geometry().bottom());
        // bottom() is the chip's last pixel row, so 1 is added to get a height before the margin
        // and the border. A lowest chip ending at 55 gives 62, while 38 holds for any that ends at
        // 31 or above.
        EXPECT_EQ(b.active->height(), std::max(38, lowest + 1 + 5 + 1));
        EXPECT_EQ(b.active->height(), b.active->height_for(b.active->width()));
    }
}

TEST(NamingConventionBuilder, StartsWithEveryElementActive)
{
    ElementRegistry registry;
    NamingConventionBuilder builder(registry);
    EXPECT_EQ(builder.get_active_elements(),
              ids({"date", "project", "version", "clip_type", "format", "track", "ov_dub", "language", "fps",
                   "bit_depth", "sample_rate"}));
    EXPECT_TRUE(builder.get_inactive_elements().empty());
    EXPECT_TRUE(builder.is_active("track"));
    // The bare name is passed in, and the builder puts the "Preview: " in front of it.
    builder.update_preview(QStringLiteral("X_Y"));
    EXPECT_EQ(test::child_described<QLabel>(builder, QStringLiteral("Sample of the composed clip name"))->text(),
              QStringLiteral("Preview: X_Y"));
}

TEST(FlowLayout, WrapsWhenTheNextItemPassesTheRightEdge)
{
    QWidget host;
    auto* flow = new FlowLayout(&host, 5, 3, 3);
    for (int i = 0; i < 4; ++i) {
        auto* w = new QWidget;
        // A bare QWidget has no size hint of its own, so the fixed size is what the layout has to
        // measure.
        w->setFixedSize(50, 24);
        flow->addWidget(w);
    }
    // The last item spans x 164..213 and must end left of the inclusive right edge
    // minus the margin: width 220 holds one row, 219 wraps the last item.
    EXPECT_EQ(flow->heightForWidth(220), 5 + 24 + 5);
    // At width 219 the last pixel is 218 and the limit after the margin is 213. The fourth item
    // would end exactly there, so it moves to a second row, for 61 pixels in all.
    EXPECT_EQ(flow->heightForWidth(219), 5 + 24 + 3 + 24 + 5);
    // An item wider than the area sits alone without an empty line before it.
    EXPECT_EQ(flow->heightForWidth(20), 5 + 4 * 24 + 3 * 3 + 5);
}
