// The preview list's columns: one old-name column for every row, so the skip
// toggles and the new names line up; names wider than its cap are elided and
// shown whole as the tooltip.
#include "naming/element_registry.h"
#include "naming/ui/colored_name_widget.h"
#include "naming/ui/preview_panel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

#include <set>

using namespace mql;

namespace {

ClipData clips(const std::vector<std::pair<std::string, std::vector<std::string>>>& tracks)
{
    ClipData data;
    for (const auto& [track, names] : tracks)
        for (const std::string& name : names) data[track].push_back(ClipRecord{name, name, 0, 48000});
    return data;
}

NamingInputs track_names()
{
    NamingInputs in;
    in.active_elements = {"project", "track"};
    return in;
}

} // namespace

TEST(PreviewColumns, OldNamesShareOneColumn)
{
    ElementRegistry registry;
    PreviewPanel panel(registry);
    panel.resize(1200, 600);
    panel.show();
    const QFontMetrics fm = panel.fontMetrics();
    const std::string medium = "Footsteps_Gravel_Path_Slow_Take";          // wider than 150, narrower than the cap
    const std::string long_name(120, 'W');                                // far wider than the cap
    ASSERT_GT(fm.horizontalAdvance(QString::fromStdString(medium)), PreviewPanel::OLD_NAME_MIN_WIDTH);
    ASSERT_LT(fm.horizontalAdvance(QString::fromStdString(medium)), PreviewPanel::OLD_NAME_MAX_WIDTH);

    struct Case {
        const char* what;
        std::vector<std::string> names;
        int column;  // expected column width
    };
    const Case cases[] = {
        {"short names", {"Dx_01", "Dx_2"}, PreviewPanel::OLD_NAME_MIN_WIDTH},
        {"one medium name", {"Dx_01", medium, "Dx_2"}, fm.horizontalAdvance(QString::fromStdString(medium))},
        {"one name past the cap", {"Dx_01", long_name, medium}, PreviewPanel::OLD_NAME_MAX_WIDTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The names spread over two tracks: the column spans tracks too.
        panel.build_rows(clips({{"DX", {c.names.front()}}, {"FX", {c.names.begin() + 1, c.names.end()}}}),
                         track_names(), std::nullopt);
        QApplication::processEvents();
        EXPECT_EQ(panel.name_column_width(), c.column);
        std::set<int> toggles;
        std::set<int> cells;
        for (const auto& [track, rows] : panel.rename_fields()) {
            for (PreviewRowWidget* row : rows) {
                EXPECT_EQ(row->name_column_width(), c.column);
                toggles.insert(row->toggle_rect().x());
                cells.insert(row->cell()->x());
                // What is painted fits the column; only a name past the cap is elided.
                EXPECT_LE(fm.horizontalAdvance(row->shown_old_name()), c.column);
                const bool past_cap = row->old_name_width() > PreviewPanel::OLD_NAME_MAX_WIDTH;
                EXPECT_EQ(row->shown_old_name() == QString::fromStdString(row->clip().name), !past_cap);
            }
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
    const QFontMetrics fm = panel.fontMetrics();
    const std::string long_name = "Door Slam Heavy Wooden Front Door Exterior Take 3 Alt Long Version";
    const std::string longer_name = long_name + " And Even Longer Than That";
    panel.build_rows(clips({{"FX", {"Dx_01", long_name}}}), track_names(), std::nullopt);
    QApplication::processEvents();
    const int width_at_cap = panel.required_width(fm);

    PreviewRowWidget* row = panel.rename_fields().at("FX")[1];
    ASSERT_NE(row->shown_old_name(), QString::fromStdString(long_name));
    const QPoint on_name = row->name_rect().center();
    QHelpEvent help(QEvent::ToolTip, on_name, row->mapToGlobal(on_name));
    QApplication::sendEvent(row, &help);
    EXPECT_EQ(QToolTip::text(), QString::fromStdString(long_name));
    // The toggle keeps its own tooltip.
    const QPoint on_toggle = row->toggle_rect().center();
    QHelpEvent toggle_help(QEvent::ToolTip, on_toggle, row->mapToGlobal(on_toggle));
    QApplication::sendEvent(row, &toggle_help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Click to skip this clip"));
    QToolTip::hideText();

    // An even longer old name (same new names) asks for no more width.
    panel.build_rows(clips({{"FX", {"Dx_01", longer_name}}}), track_names(), std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(panel.required_width(fm), width_at_cap);
}
