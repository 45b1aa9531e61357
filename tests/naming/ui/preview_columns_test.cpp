// The preview list's columns: one old-name column for every row, so the skip
// toggles and the new names line up; names wider than its cap are elided and
// shown whole as the tooltip.
#include "naming/element_registry.h"
#include "naming/ui/preview_list.h"
#include "naming/ui/preview_panel.h"
#include "testlib/clips.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>

#include <set>

using namespace mql;

namespace {

using test::clips;

NamingInputs track_names()
{
    NamingInputs in;
    in.active_elements = {"project", "track"};
    return in;
}

// Shows the tooltip the list shows for a pointer resting at `pos` of its viewport.
QString tooltip_at(PreviewList* list, QPoint pos)
{
    QHelpEvent help(QEvent::ToolTip, pos, list->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::text();
}

} // namespace

TEST(PreviewColumns, OldNamesShareOneColumn)
{
    ElementRegistry registry;
    PreviewPanel panel(registry);
    panel.resize(1200, 600);
    panel.show();
    PreviewList* list = panel.list();
    const QFontMetrics fm = list->fontMetrics();
    const std::string medium = "Footsteps_Gravel_Path_Slow_Take";          // wider than 150, narrower than the cap
    const std::string long_name(120, 'W');                                // far wider than the cap
    ASSERT_GT(fm.horizontalAdvance(QString::fromStdString(medium)), PreviewPanel::OLD_NAME_MIN_WIDTH);
    ASSERT_LT(fm.horizontalAdvance(QString::fromStdString(medium)), PreviewPanel::OLD_NAME_MAX_WIDTH);

    struct Case {
        const char* what;
        std::vector<std::string> names;
        int column;  // expected column width
    };
    // Many names of one length whose widths differ by their letters (kerned pairs
    // such as "AV" and "To" included), and a name with umlauts.
    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(std::string("Footsteps_") + (i % 3 == 0 ? "AVAV_ToTo_Wave_" : i % 3 == 1 ? "iiii_llll_Wave_" : "MMWW_mmww_Wave_") +
                       std::to_string(100 + i));
    const auto widest_of = [&](const std::vector<std::string>& names) {
        int w = 0;
        for (const std::string& n : names) w = std::max(w, fm.horizontalAdvance(QString::fromStdString(n)));
        return std::clamp(w, int(PreviewPanel::OLD_NAME_MIN_WIDTH), int(PreviewPanel::OLD_NAME_MAX_WIDTH));
    };
    ASSERT_GT(widest_of(many), PreviewPanel::OLD_NAME_MIN_WIDTH);
    ASSERT_LT(widest_of(many), PreviewPanel::OLD_NAME_MAX_WIDTH);
    const std::vector<std::string> umlauts = {"Dx_01", "Überblendung_Straße_Nacht_Äußeres", "Dx_2"};
    const Case cases[] = {
        {"short names", {"Dx_01", "Dx_2"}, PreviewPanel::OLD_NAME_MIN_WIDTH},
        {"one medium name", {"Dx_01", medium, "Dx_2"}, fm.horizontalAdvance(QString::fromStdString(medium))},
        {"one name past the cap", {"Dx_01", long_name, medium}, PreviewPanel::OLD_NAME_MAX_WIDTH},
        {"many names of one length", many, widest_of(many)},
        {"a name with umlauts", umlauts, widest_of(umlauts)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The names spread over two tracks: the column spans tracks too.
        panel.build_rows(clips({{"DX", {c.names.front()}}, {"FX", {c.names.begin() + 1, c.names.end()}}}),
                         track_names());
        QApplication::processEvents();
        EXPECT_EQ(panel.name_column_width(), c.column);
        std::set<int> toggles;
        std::set<int> cells;
        const RenamePreviewModel& model = panel.model();
        for (int r = 0; r < model.rowCount(); ++r) {
            const PreviewEntry& e = model.entry(r);
            if (e.heading) continue;
            const PreviewRowGeometry g = list->row_geometry(r);
            EXPECT_EQ(g.old_name.width(), c.column);
            toggles.insert(g.toggle.x());
            cells.insert(g.name_cell.x());
            // What is painted fits the column; only a name past the cap is elided.
            const QString old_name = QString::fromStdString(e.clip.name);
            const QString shown = list->delegate()->shown_old_name(old_name, fm);
            EXPECT_LE(fm.horizontalAdvance(shown), c.column);
            const bool past_cap = fm.horizontalAdvance(old_name) > PreviewPanel::OLD_NAME_MAX_WIDTH;
            EXPECT_EQ(shown == old_name, !past_cap);
        }
        EXPECT_EQ(toggles.size(), 1u);
        EXPECT_EQ(cells.size(), 1u);
    }
}

TEST(PreviewColumns, ElidedNameShowsWholeAsTooltipAndTheWindowStopsAtTheCap)
{
    ElementRegistry registry;
    PreviewPanel panel(registry);
    panel.resize(1200, 600);
    panel.show();
    PreviewList* list = panel.list();
    const QFontMetrics fm = panel.fontMetrics();
    const std::string long_name = "Door Slam Heavy Wooden Front Door Exterior Take 3 Alt Long Version";
    const std::string longer_name = long_name + " And Even Longer Than That";
    panel.build_rows(clips({{"FX", {"Dx_01", long_name}}}), track_names());
    QApplication::processEvents();
    const int width_at_cap = panel.required_width(fm);

    const int row = panel.model().row_of("FX", 1);
    ASSERT_GE(row, 0);
    const PreviewRowGeometry g = list->row_geometry(row);
    ASSERT_NE(list->delegate()->shown_old_name(QString::fromStdString(long_name), list->fontMetrics()),
              QString::fromStdString(long_name));
    EXPECT_EQ(tooltip_at(list, g.old_name.center()), QString::fromStdString(long_name));
    // The toggle and the new name keep their own tooltips.
    EXPECT_EQ(tooltip_at(list, g.toggle.center()), QStringLiteral("Click to skip this clip"));
    // (These rows share a name: the tooltip says so first.)
    EXPECT_TRUE(tooltip_at(list, g.name_cell.topLeft() + QPoint(4, 4)).endsWith(QStringLiteral("Double-click to edit")));
    QToolTip::hideText();

    // An even longer old name (same new names) asks for no more width.
    panel.build_rows(clips({{"FX", {"Dx_01", longer_name}}}), track_names());
    QApplication::processEvents();
    EXPECT_EQ(panel.required_width(fm), width_at_cap);
}
