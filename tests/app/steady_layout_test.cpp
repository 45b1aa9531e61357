// What the user does in the main window moves only what it changes: a first
// chip in the inactive bar, a clip type with more inputs and the preview opening
// leave the rest of the left panel where it was.
#include "naming/ui/naming_bar.h"
#include "naming/ui/naming_convention_builder.h"
#include "naming/ui/naming_form.h"
#include "testlib/widget_lookup.h"
#include "testlib/main_window_driver.h"
#include "testlib/naming_form_parts.h"
#include "testlib/stand_in_session.h"
#include "testlib/testlib.h"
#include "ui/look.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mql;

TEST(SteadyLayout, ActionsMoveOnlyWhatTheyChange)
{
    QTemporaryDir data_home;
    ASSERT_TRUE(data_home.isValid());
    test::set_data_home(data_home.path());
    apply_look(*qApp);
    test::StandInSession session;
    session.add_track({"Dialog", "Mono", true, {{"Dx_01", 0, 4800, {session.add_file("Audio Files/Dx_01.wav")}}}});
    ASSERT_TRUE(session.start()) << session.error();
    test::MainWindowDriver w(session.address());
    QWidget* left = w->findChild<QWidget*>(QStringLiteral("left_panel"));
    ASSERT_TRUE(left);
    NamingForm& form = w.form();
    // Where the panel and the button below the builder sit in the window.
    const auto panel_at = [&] { return left->mapTo(&w.window(), QPoint(0, 0)); };
    const auto button_at = [&] { return test::child_named<QPushButton>(w.window(), QStringLiteral("Generate Preview"))->mapTo(&w.window(), QPoint(0, 0)); };
    // Layout requests are posted: let every one of them run.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    settle();
    EXPECT_EQ(panel_at().x(), 0);
    // Each step compares with the step before, so one fault fails one step.
    QPoint panel = panel_at();
    QPoint button = button_at();
    const auto expect_unmoved = [&](const char* step) {
        settle();
        EXPECT_EQ(panel_at(), panel) << step;
        EXPECT_EQ(button_at(), button) << step;
        panel = panel_at();
        button = button_at();
    };

    ASSERT_TRUE(test::drop_on_bar(test::parts(form).inactive_bar, QStringLiteral("date"), QPoint(5, 5)));
    expect_unmoved("first chip in the inactive bar");
    for (const char* type : {"S_Ep", "Reels", "LP"}) {
        w.set_clip_type(QString::fromLatin1(type));
        expect_unmoved(type);
    }

    const int width_before = w->width();
    w.generate_preview();
    ASSERT_EQ(w.row_count(), 1);
    expect_unmoved("preview opened");
    EXPECT_GT(w->width(), width_before);
}
