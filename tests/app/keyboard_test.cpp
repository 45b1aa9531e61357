// The main window by the keyboard alone: Generate Preview, Apply and Undo through
// shortcuts and Tab against the Pro Tools stand-in; the chips moved, switched and
// highlighted by keys; a preview row skipped and edited from the current row; the
// focus ring around whatever has the focus.
#include "base/app_paths.h"
#include "naming/ui/naming_bar.h"
#include "naming/ui/naming_form.h"
#include "naming/rename_preview_model.h"
#include "naming/ui/preview_list.h"
#include "naming/ui/preset_row.h"
#include "naming/ui/preview_panel.h"
#include "testlib/widget_lookup.h"
#include "testlib/main_window_driver.h"
#include "testlib/naming_form_parts.h"
#include "testlib/stand_in_session.h"
#include "ui/focus_ring.h"
#include "ui/look.h"
#include "ui/naming_chip.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace mql {
namespace {

void settle()
{
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

void key(QWidget* target, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(target, k, mods);
    settle();
}

// Presses Tab (at most `limit` times) until `wanted` has the focus.
bool tab_to(QWidget* wanted, int limit = 200)
{
    for (int i = 0; i < limit; ++i) {
        if (QApplication::focusWidget() == wanted) return true;
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : wanted->window();
        key(from, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == wanted;
}

struct Keyboard : ::testing::Test {
    test::StandInSession s;
    void SetUp() override
    {
        apply_look(*qApp);
        const std::string a = s.add_file("Audio Files/Dx_01.wav");
        const std::string b = s.add_file("Audio Files/Dx_02.wav");
        s.add_track({"Dialog", "Mono", true, {{"Dx_01", 0, 4800, {a}}, {"Dx_02", 9600, 14400, {b}}}});
        ASSERT_TRUE(s.start()) << s.error();
    }
    std::vector<std::string> clip_names()
    {
        std::vector<std::string> names;
        const std::optional<sim::Session> session = s.server().session();
        for (const auto& track : session->tracks)
            for (const auto& clip : track.clips) names.push_back(clip.name);
        return names;
    }
};

TEST_F(Keyboard, GeneratePreviewApplyAndUndoByKeysAlone)
{
    test::MainWindowDriver w(s.address());
    w.set_clip_type(QStringLiteral("Reels")); // numbered clips: no duplicate names
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window()));

    // Ctrl+Enter: Generate Preview.
    key(&w.window(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(w.panel().row_count(), 2);
    ASSERT_TRUE(w.panel().apply_enabled());

    // Apply has no shortcut: Tab reaches it, Space presses it.
    ASSERT_TRUE(tab_to(w.panel().apply_button()));
    key(w.panel().apply_button(), Qt::Key_Space);
    ASSERT_FALSE(w.prompter().calls.empty());
    EXPECT_EQ(w.prompter().calls.back().title, QStringLiteral("Done!"));
    const std::vector<std::string> renamed = clip_names();
    EXPECT_NE(renamed, (std::vector<std::string>{"Dx_01", "Dx_02"}));
    ASSERT_TRUE(w.panel().undo_enabled());

    // Ctrl+Z: Undo Last Rename, after its question.
    w.prompter().answers.push_back(Prompter::Answer::Yes);
    // The focus stayed in the panel (on Undo), not sent on to a text field.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, w.panel().undo_button());
    key(focus, Qt::Key_Z, Qt::ControlModifier);
    const auto& calls = w.prompter().calls;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].title, QStringLiteral("Undo Rename"));
    EXPECT_EQ(calls.back().title, QStringLiteral("Undo Complete"));
    EXPECT_EQ(clip_names(), (std::vector<std::string>{"Dx_01", "Dx_02"}));
    // The rows no longer claim to be renamed.
    const RenamePreviewModel& model = w.panel().model();
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_FALSE(model.index(row).data(RenamePreviewModel::OutcomeRole).isValid());
}

TEST_F(Keyboard, ChipsMoveSwitchBarsAndHighlightByKeys)
{
    test::MainWindowDriver w(s.address());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window()));
    const test::NamingFormParts p(w.form());
    const auto ids = [](NamingBar* bar) { return bar->chip_ids(); };
    const std::vector<std::string> start = ids(p.active_bar);
    ASSERT_GE(start.size(), 3u);
    const auto chip = [](NamingBar* bar, const std::string& id) -> NamingChip* {
        for (NamingChip* c : bar->chips())
            if (c->element_id() == id) return c;
        return nullptr;
    };

    // Tab follows the screen: the fields' buttons, the presets row, the chips, then
    // the feature buttons.
    p.project_input->setFocus();
    QList<QWidget*> visited;
    for (int i = 0; i < 60 && !visited.contains(QApplication::focusWidget()); ++i) {
        visited.append(QApplication::focusWidget());
        key(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const auto at = [&](QWidget* wanted) { return visited.indexOf(wanted); };
    QWidget* iterator_btn = test::button_with_text(w.form(), QStringLiteral("+  Iterator"));
    ASSERT_GE(at(iterator_btn), 0);
    EXPECT_EQ(at(w.presets().preset_combo), at(iterator_btn) + 1);
    EXPECT_GT(at(chip(p.active_bar, start[0])), at(w.presets().import_btn));
    EXPECT_GT(at(test::child_named<QPushButton>(w.window(), QStringLiteral("Generate Preview"))), at(chip(p.active_bar, start.back())));
    EXPECT_EQ(at(test::child_named<QPushButton>(w.window(), QStringLiteral("Loudness Report..."))), at(test::child_named<QPushButton>(w.window(), QStringLiteral("Generate Preview"))) + 1);

    // Tab reaches the first chip; Tab goes on through the chips in bar order.
    NamingChip* first = chip(p.active_bar, start[0]);
    ASSERT_TRUE(tab_to(first));
    key(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), chip(p.active_bar, start[1]));
    key(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), first);
    // The focus is shown, around the chip.
    ASSERT_NE(focus_ring_widget(), nullptr);
    EXPECT_TRUE(focus_ring_widget()->geometry().contains(
        QRect(first->mapTo(first->window(), QPoint(0, 0)), first->size())));

    // Ctrl+Right moves it one place later, and it keeps the focus.
    key(first, Qt::Key_Right, Qt::ControlModifier);
    std::vector<std::string> moved = start;
    std::swap(moved[0], moved[1]);
    EXPECT_EQ(ids(p.active_bar), moved);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(qobject_cast<NamingChip*>(QApplication::focusWidget())->element_id(), start[0]);
    key(QApplication::focusWidget(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(ids(p.active_bar), start);

    // Enter parks it in the inactive bar (focused there); Ctrl+Up brings it back to the end.
    key(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(ids(p.inactive_bar), std::vector<std::string>{start[0]});
    EXPECT_FALSE(p.active_bar->contains(start[0]));
    ASSERT_EQ(QApplication::focusWidget(), chip(p.inactive_bar, start[0]));
    key(QApplication::focusWidget(), Qt::Key_Down, Qt::ControlModifier); // already the lower bar
    EXPECT_TRUE(p.inactive_bar->contains(start[0]));
    key(QApplication::focusWidget(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_TRUE(p.inactive_bar->chip_ids().empty());
    EXPECT_EQ(ids(p.active_bar).back(), start[0]);

    // Space highlights the element, as a click does; again clears it.
    key(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(w.form().highlighted_element(), start[0]);
    key(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(w.form().highlighted_element());
}

TEST_F(Keyboard, PreviewRowsSkipWithSpaceAndEditWithF2)
{
    test::MainWindowDriver w(s.address());
    w.set_clip_type(QStringLiteral("Reels"));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window()));
    key(&w.window(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(w.panel().row_count(), 2);
    PreviewList* list = w.panel().list();
    ASSERT_TRUE(tab_to(list));
    // The focus lands on the first clip, not on the track heading.
    const QModelIndex first = list->currentIndex();
    ASSERT_TRUE(first.isValid());
    EXPECT_FALSE(first.data(RenamePreviewModel::HeadingRole).toBool());
    EXPECT_TRUE(first.data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("Dx_01, new name ")));

    key(list, Qt::Key_Space);
    EXPECT_TRUE(first.data(RenamePreviewModel::SkippedRole).toBool());
    EXPECT_TRUE(first.data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral(", skipped")));
    key(list, Qt::Key_Space);
    EXPECT_FALSE(first.data(RenamePreviewModel::SkippedRole).toBool());

    // Down goes to the next clip; F2 edits its name, Enter keeps the edit.
    key(list, Qt::Key_Down);
    const QModelIndex second = list->currentIndex();
    EXPECT_EQ(second.row(), first.row() + 1);
    key(list, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(list->open_editor());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Typed_Name"));
    key(editor, Qt::Key_Return);
    EXPECT_EQ(second.data(Qt::EditRole).toString(), QStringLiteral("Typed_Name"));
}

} // namespace
} // namespace mql

namespace mql {
namespace {

TEST(Remembered, InputsAndWindowPlaceSurviveARestart)
{
    QTemporaryDir home;
    const QString old_home = app_data_dir().section(QLatin1Char('/'), 0, -2);
    test::set_data_home(home.path());
    test::StandInSession s;
    ASSERT_TRUE(s.start()) << s.error();
    QRect closed_at;
    {
        test::MainWindowDriver w(s.address());
        const test::NamingFormParts p(w.form());
        p.project_input->setText(QStringLiteral("Harbour"));
        p.version_input->setText(QStringLiteral("V3"));
        p.format_combo->setCurrentIndex(p.format_combo->count() - 1);
        p.language_input->setText(QStringLiteral("DE"));
        w->move(40, 30);
        w->resize(w->width(), w->height() - 20);
        settle();
        closed_at = w->geometry();
        w->close();
    }
    // Replaced whole through a temporary file: nothing else is left beside them.
    const QStringList files = QDir(home.filePath(QStringLiteral("Marquell"))).entryList(QDir::Files);
    EXPECT_TRUE(files.contains(QStringLiteral("naming_inputs.json")));
    EXPECT_TRUE(files.contains(QStringLiteral("window_state.json")));
    for (const QString& f : files) EXPECT_FALSE(f.contains(QLatin1String(".tmp"))) << f.toStdString();

    {
        test::MainWindowDriver w(s.address());
        settle();
        const test::NamingFormParts p(w.form());
        EXPECT_EQ(p.project_input->text(), QStringLiteral("Harbour"));
        EXPECT_EQ(p.version_input->text(), QStringLiteral("V3"));
        EXPECT_EQ(p.format_combo->currentIndex(), p.format_combo->count() - 1);
        EXPECT_EQ(p.language_input->text(), QStringLiteral("DE"));
        EXPECT_EQ(w->geometry().topLeft(), closed_at.topLeft());
        EXPECT_EQ(w->height(), closed_at.height());
    }

    // A place that lies on no screen now is not taken: the window opens where it would.
    {
        QFile state(home.filePath(QStringLiteral("Marquell/window_state.json")));
        ASSERT_TRUE(state.open(QIODevice::WriteOnly));
        state.write(R"({"x": 5000, "y": 4000, "width": 700, "height": 600})");
    }
    {
        test::MainWindowDriver w(s.address());
        settle();
        EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry()));
    }
    test::set_data_home(old_home);
}

} // namespace
} // namespace mql
