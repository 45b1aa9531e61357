// The main window holds together at every size it allows: with and without the
// preview, at its advertised minimum and on a large screen, no visible widget
// overlaps a sibling or leaves its parent. And two main windows side by side
// keep their naming bars to themselves.
#include "naming/ui/naming_bar.h"
#include "naming/ui/naming_convention_builder.h"
#include "naming/ui/naming_form.h"
#include "naming/ui/preview_panel.h"
#include "testlib/layout_check.h"
#include "testlib/main_window_driver.h"
#include "testlib/naming_form_parts.h"
#include "testlib/stand_in_session.h"
#include "testlib/testlib.h"
#include "ui/look.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace mql;

namespace {

std::string describe(const QWidget* w)
{
    QString name = w->objectName();
    if (name.isEmpty()) name = w->accessibleName();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(QString::fromLatin1(w->metaObject()->className()), name)
        .arg(w->x())
        .arg(w->y())
        .arg(w->width())
        .arg(w->height())
        .toStdString();
}

// Every visible child inside its parent and clear of its visible siblings. What a
// scroll area's viewport holds scrolls, so it may pass the viewport's edges.
void find_faults(const QWidget* parent, std::vector<std::string>& faults)
{
    std::vector<const QWidget*> kids;
    for (const QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        // The focus ring is drawn over the control that has the focus, by design.
        if (!w->isWindow() && w->isVisible() && w->objectName() != QLatin1String("focus_ring")) kids.push_back(w);
    const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
    const bool scrolled = area && area->viewport() == parent;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (!scrolled && !parent->rect().contains(kids[i]->geometry()))
            faults.push_back(describe(kids[i]) + " leaves " + describe(parent));
        for (std::size_t j = i + 1; j < kids.size(); ++j)
            if (kids[i]->geometry().intersects(kids[j]->geometry()))
                faults.push_back(describe(kids[i]) + " overlaps " + describe(kids[j]));
        find_faults(kids[i], faults);
    }
}

void settle()
{
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

struct DataHome {
    QTemporaryDir dir;
    DataHome() { test::set_data_home(dir.path()); }
};

} // namespace

TEST(WindowLayout, NothingOverlapsAtTheMinimumOrOnALargeScreen)
{
    DataHome home;
    apply_look(*qApp);
    test::StandInSession session;
    // A long clip name and a long composed name: the preview wants more than the minimum.
    const std::string long_name = "Dialog_Scene_42_Take_7_Boom_Alternate_Pickup_Line_Very_Long_Name";
    session.add_track({"Dialog", "Mono", true,
                       {{long_name, 0, 4800, {session.add_file("Audio Files/Dx_01.wav")}},
                        {"Dx_02", 4800, 9600, {session.add_file("Audio Files/Dx_02.wav")}}}});
    ASSERT_TRUE(session.start()) << session.error();
    test::MainWindowDriver w(session.address());
    settle();

    const auto check = [&](const char* state) {
        for (const QSize size : {w->minimumSize(), QSize(1920, 1080)}) {
            SCOPED_TRACE(std::string(state) + " at " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            w->resize(size);
            settle();
            EXPECT_EQ(w->size(), size);
            std::vector<std::string> faults;
            find_faults(&w.window(), faults);
            for (const std::string& f : faults) ADD_FAILURE() << f;
            // The shared check of the other windows: no laid-out widget squeezed either.
            const QStringList squeezed = test::layout_faults(&w.window());
            EXPECT_TRUE(squeezed.isEmpty()) << squeezed.join(QLatin1Char('\n')).toStdString();
        }
    };
    check("without the preview");
    const int closed_minimum = w->minimumWidth();

    w.generate_preview();
    ASSERT_EQ(w.row_count(), 2);
    settle();
    // The open preview is part of the minimum width.
    QWidget* right = w->findChild<QWidget*>(QStringLiteral("right_panel"));
    QWidget* left = w->findChild<QWidget*>(QStringLiteral("left_panel"));
    ASSERT_TRUE(right && left);
    EXPECT_GT(w->minimumWidth(), closed_minimum);
    EXPECT_GE(w->minimumWidth(), left->width() + right->minimumSizeHint().width());
    check("with the preview");
}

// Text wider than here (another system font: Wine's is) widens the naming form:
// the left panel grows with it rather than cutting the form off, and the
// window, with and without the preview, still fits a 1366x768 laptop screen.
TEST(WindowLayout, AWiderFontWidensThePanelAndTheWindowStillFitsALaptop)
{
    DataHome home;
    apply_look(*qApp);
    const QFont usual = QApplication::font();
    const int usual_minimum = test::MainWindowDriver("127.0.0.1:" + std::to_string(test::closed_port()))->minimumWidth();
    QFont wider = usual;
    wider.setStretch(110);
    QApplication::setFont(wider);
    {
        test::StandInSession session;
        session.add_track({"Dialog", "Mono", true, {{"Dx_01", 0, 4800, {session.add_file("Audio Files/Dx_01.wav")}}}});
        ASSERT_TRUE(session.start()) << session.error();
        test::MainWindowDriver w(session.address());
        settle();
        EXPECT_GT(w->minimumWidth(), usual_minimum);
        for (const bool preview : {false, true}) {
            SCOPED_TRACE(preview ? "with the preview" : "without the preview");
            if (preview) {
                w.generate_preview();
                ASSERT_EQ(w.row_count(), 1);
                settle();
            }
            EXPECT_LE(w->minimumWidth(), 1366);
            w->resize(w->minimumSize());
            settle();
            const QStringList faults = test::layout_faults(&w.window());
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        }
    }
    QApplication::setFont(usual);
}

TEST(WindowLayout, TwoWindowsKeepTheirBarsToThemselves)
{
    DataHome home;
    const std::string nowhere = "127.0.0.1:" + std::to_string(test::closed_port());
    test::MainWindowDriver one(nowhere);
    test::MainWindowDriver two(nowhere);
    const test::NamingFormParts b1(one.form());
    const test::NamingFormParts b2(two.form());
    const auto is_active = [](const test::NamingFormParts& b, const std::string& id) {
        return std::ranges::count(b.active_bar->chip_ids(), id) > 0;
    };
    const std::vector<std::string> all = b1.active_bar->chip_ids();
    ASSERT_EQ(b2.active_bar->chip_ids(), all);

    // "project" dropped on the second window's inactive bar, then back onto its active bar.
    ASSERT_TRUE(test::drop_on_bar(b2.inactive_bar, QStringLiteral("project"), QPoint(5, 5)));
    EXPECT_FALSE(is_active(b2, "project"));
    EXPECT_EQ(b1.active_bar->chip_ids(), all);
    EXPECT_TRUE(b1.inactive_bar->chip_ids().empty());

    // A drop on the first window's inactive bar takes the chip from its own active bar only.
    ASSERT_TRUE(test::drop_on_bar(b1.inactive_bar, QStringLiteral("track"), QPoint(5, 5)));
    EXPECT_FALSE(is_active(b1, "track"));
    EXPECT_TRUE(is_active(b2, "track"));
    EXPECT_EQ(b2.inactive_bar->chip_ids(), std::vector<std::string>{"project"});
}
