// Renaming end to end: the real main window (offscreen, scripted message boxes),
// driven by its buttons and chip drops, against the Pro Tools stand-in serving a
// session with real WAV files.
#include "base/app_paths.h"
#include "base/diagnostics_log.h"
#include "naming/presets.h"
#include "naming/rename_ops.h"
#include "naming/ui/naming_bar.h"
#include "naming/ui/naming_convention_builder.h"
#include "naming/ui/naming_form.h"
#include "naming/ui/preview_list.h"
#include "naming/ui/preview_panel.h"
#include "naming/ui/rename_flow.h"
#include "testlib/widget_lookup.h"
#include "testlib/main_window_driver.h"
#include "testlib/naming_form_parts.h"
#include "testlib/stand_in_session.h"
#include "testlib/testlib.h"
#include "ui/naming_chip.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace mql;
using test::MainWindowDriver;
using test::StandInSession;

namespace {

// Selected tracks "Dialog" (mono, clips Dlg_A and `second_dialog`) and "Amb"
// (stereo, clip `amb_clip` in .L/.R files); an unselected track "Other" whose
// clip is named `other_clip`.
struct Session {
    StandInSession s;
    explicit Session(const std::string& other_clip = "Unrelated", const std::string& second_dialog = "Dlg_B",
                     const std::string& amb_clip = "Rain")
    {
        const std::string a = s.add_file("Audio Files/Dlg_A.wav");
        const std::string b = s.add_file("Audio Files/" + second_dialog + ".wav");
        const std::string l = s.add_file("Audio Files/" + amb_clip + ".L.wav");
        const std::string r = s.add_file("Audio Files/" + amb_clip + ".R.wav");
        const std::string o = s.add_file("Audio Files/" + other_clip + ".wav");
        s.add_track({"Dialog", "Mono", true, {{"Dlg_A", 0, 4800, {a}}, {second_dialog, 9600, 14400, {b}}}});
        s.add_track({"Amb", "Stereo", true, {{amb_clip, 0, 4800, {l, r}}}});
        s.add_track({"Other", "Mono", false, {{other_clip, 0, 4800, {o}}}});
    }
    bool start(sim::SimOptions options = {}) { return s.start(std::move(options)); }
    bool audio_exists(const std::string& name) const { return s.exists("Audio Files/" + name); }
    std::vector<std::string> clip_names()
    {
        std::vector<std::string> names;
        const std::optional<sim::Session> session = s.server().session();
        for (const auto& track : session->tracks)
            for (const auto& clip : track.clips) names.push_back(track.name + "/" + clip.name);
        return names;
    }
    int received(const std::string& command)
    {
        int n = 0;
        for (const auto& c : s.server().commands()) n += c.command == command ? 1 : 0;
        return n;
    }
};

// The window with names made of project "MyFilm", clip type "Reels" and the track.
struct Window : MainWindowDriver {
    explicit Window(const std::string& address) : MainWindowDriver(address)
    {
        set_project(QStringLiteral("MyFilm"));
        set_clip_type(QStringLiteral("Reels"));
        set_active_elements({"project", "clip_type", "track"});
    }
};

std::string undo_file_text()
{
    QFile f(undo_state_path());
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

class RenameE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_home.isValid());
        test::set_data_home(data_home.path());
    }
    QTemporaryDir data_home;
};

} // namespace

TEST_F(RenameE2E, PreviewApplyAndUndoRenameClipsAndFiles)
{
    Session session;
    ASSERT_TRUE(session.start()) << session.s.error();
    Window w(session.s.address());
    EXPECT_EQ(w->pt_status_label()->text(), QStringLiteral("Connected to Pro Tools"));
    EXPECT_EQ(test::parts(w.form()).sample_label->text(), QStringLiteral("Preview: MyFilm_R01_TrackName"));

    w.generate_preview();
    ASSERT_EQ(w.prompter().calls.size(), 0u) << w.prompter().calls[0].text.toStdString();
    ASSERT_EQ(w.row_count(), 3);
    EXPECT_TRUE(w.apply_enabled());
    EXPECT_FALSE(w.undo_enabled());
    EXPECT_GT(w->width(), 630);

    // Edit the second name (still in its editor when Apply is pressed).
    w.type_new_name("Dialog", 1, QStringLiteral("Dialog Pickup"));
    ASSERT_NE(w.panel().list()->open_editor(), nullptr);

    w.apply();
    ASSERT_TRUE(w.prompter().shown(QStringLiteral("Done!"), QStringLiteral("Successfully renamed 3 clip(s)!")));
    EXPECT_FALSE(w.apply_enabled());
    EXPECT_TRUE(w.undo_enabled());
    EXPECT_EQ(session.clip_names(), (std::vector<std::string>{"Dialog/MyFilm_R01_Dialog", "Dialog/Dialog Pickup",
                                                              "Amb/MyFilm_R01_Amb", "Other/Unrelated"}));
    EXPECT_TRUE(session.audio_exists("MyFilm_R01_Dialog.wav"));
    EXPECT_TRUE(session.audio_exists("Dialog Pickup.wav"));
    EXPECT_TRUE(session.audio_exists("MyFilm_R01_Amb.L.wav"));
    EXPECT_TRUE(session.audio_exists("MyFilm_R01_Amb.R.wav"));
    EXPECT_FALSE(session.audio_exists("Dlg_A.wav"));
    EXPECT_EQ(undo_file_text(),
              "{\"Dialog\": [{\"raw_name\": \"Dlg_A\", \"new_name\": \"MyFilm_R01_Dialog\"}, "
              "{\"raw_name\": \"Dlg_B\", \"new_name\": \"Dialog Pickup\"}], "
              "\"Amb\": [{\"raw_name\": \"Rain\", \"new_name\": \"MyFilm_R01_Amb\"}]}");

    // The undo question offers exactly Yes and Cancel; Cancel changes nothing.
    w.undo(Prompter::Answer::Cancel);
    const test::ScriptedPrompter::Call* asked = w.prompter().last();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->kind, QStringLiteral("question"));
    EXPECT_EQ(asked->title, QStringLiteral("Undo Rename"));
    EXPECT_EQ(asked->text, QStringLiteral("Restore all clips to their names before the last Apply?"));
    EXPECT_EQ(asked->extra, QStringLiteral("Yes,Cancel"));
    EXPECT_EQ(asked->buttons, Prompter::YesButton | Prompter::CancelButton);
    EXPECT_TRUE(w.undo_enabled());
    EXPECT_EQ(session.clip_names()[0], "Dialog/MyFilm_R01_Dialog");

    w.undo(Prompter::Answer::Yes);
    ASSERT_TRUE(w.prompter().shown(QStringLiteral("Undo Complete"),
                                   QStringLiteral("Restored 3 clip(s) to their original names.")));
    EXPECT_FALSE(w.undo_enabled());
    EXPECT_EQ(session.clip_names(),
              (std::vector<std::string>{"Dialog/Dlg_A", "Dialog/Dlg_B", "Amb/Rain", "Other/Unrelated"}));
    EXPECT_TRUE(session.audio_exists("Dlg_A.wav"));
    EXPECT_TRUE(session.audio_exists("Rain.L.wav"));
}

TEST_F(RenameE2E, RefusedClipIsReportedAndLeftOutOfTheUndoFile)
{
    Session session;
    sim::SimOptions options;
    options.refuse_clips = {"Dlg_B"};
    ASSERT_TRUE(session.start(options));
    Window w(session.s.address());
    w.generate_preview();
    w.apply();
    ASSERT_TRUE(w.prompter().shown(
        QStringLiteral("Done!"),
        QStringLiteral("Successfully renamed 2 clip(s)!\n\nWarning: Pro Tools refused to rename 1 clip(s) at all")));
    // Named by the name it still has in Pro Tools.
    EXPECT_TRUE(w.prompter().last()->text.endsWith(QStringLiteral(": Dlg_B")));
    EXPECT_EQ(undo_file_text(),
              "{\"Dialog\": [{\"raw_name\": \"Dlg_A\", \"new_name\": \"MyFilm_R01_Dialog\"}], "
              "\"Amb\": [{\"raw_name\": \"Rain\", \"new_name\": \"MyFilm_R01_Amb\"}]}");
    EXPECT_EQ(session.clip_names()[1], "Dialog/Dlg_B");

    // Every row says what became of it, in words a screen reader reads; the refused
    // one gives Pro Tools' reason.
    const RenamePreviewModel& model = w.panel().model();
    const auto outcome_of = [&](std::size_t index) {
        return model.index(w.row("Dialog", index)).data(RenamePreviewModel::OutcomeTextRole).toString();
    };
    EXPECT_EQ(outcome_of(0), QStringLiteral("Renamed"));
    EXPECT_EQ(outcome_of(1), QStringLiteral("Refused"));
    const QModelIndex refused = model.index(w.row("Dialog", 1));
    const QString reason = refused.data(RenamePreviewModel::OutcomeReasonRole).toString();
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(refused.data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral(", refused: ") + reason));
    EXPECT_EQ(PreviewDelegate::badge_text(refused), QStringLiteral("⚠ Refused"));
}

TEST_F(RenameE2E, SkippedRowsAreCountedAndMarked)
{
    Session session;
    ASSERT_TRUE(session.start());
    Window w(session.s.address());
    w.generate_preview();
    w.click_skip_toggle("Amb", 0);
    w.apply();
    ASSERT_TRUE(w.prompter().shown(QStringLiteral("Done!"),
                                   QStringLiteral("Successfully renamed 2 clip(s)!\n\nSkipped 1 clip(s).")));
    const QModelIndex skipped = w.panel().model().index(w.row("Amb", 0));
    EXPECT_EQ(skipped.data(RenamePreviewModel::OutcomeTextRole).toString(), QStringLiteral("Skipped"));
    EXPECT_EQ(PreviewDelegate::badge_text(skipped), QStringLiteral("– Skipped"));
    EXPECT_EQ(session.clip_names()[2], "Amb/Rain");
}

TEST_F(RenameE2E, DuplicateErrorHalfwayKeepsEarlierRenamesRecorded)
{
    // The unselected track already holds the name the second clip would get.
    Session session("MyFilm_R02_Dialog");
    ASSERT_TRUE(session.start());
    // An undo state left by an earlier Apply: the failing run replaces it with the
    // renames it made before the failure.
    UndoState earlier;
    earlier["Old"].push_back({"Before", "After"});
    ASSERT_FALSE(write_undo_state(undo_state_path(), earlier).has_value());

    Window w(session.s.address());
    w.generate_preview();
    ASSERT_TRUE(w.apply_enabled());
    w.apply();
    ASSERT_TRUE(w.prompter().shown(QStringLiteral("Duplicate Clip Name"),
                                   QStringLiteral("Pro Tools rejected the rename because a clip with that name "
                                                  "already exists.")));
    EXPECT_EQ(w.prompter().last()->kind, QStringLiteral("critical"));
    EXPECT_FALSE(w.prompter().shown(QStringLiteral("Done!")));
    EXPECT_EQ(undo_file_text(), "{\"Dialog\": [{\"raw_name\": \"Dlg_A\", \"new_name\": \"MyFilm_R01_Dialog\"}]}");
    EXPECT_EQ(session.clip_names()[0], "Dialog/MyFilm_R01_Dialog");
    EXPECT_EQ(session.clip_names()[2], "Amb/Rain");  // the run stopped at the failing clip
    EXPECT_TRUE(read_log_text().contains(
        QStringLiteral("[WARNING] Rename apply failed: duplicate clip name rejected by Pro Tools.")));
    // The earlier rename can be undone; the rows no longer match Pro Tools.
    EXPECT_TRUE(w.undo_enabled());
    EXPECT_FALSE(w.apply_enabled());

    w.undo();
    EXPECT_TRUE(w.prompter().shown(QStringLiteral("Undo Complete"), QStringLiteral("Restored 1 clip(s)")));
    EXPECT_EQ(session.clip_names()[0], "Dialog/Dlg_A");
}

TEST_F(RenameE2E, UnwritableUndoFileIsReportedAfterTheRenames)
{
    Session session;
    ASSERT_TRUE(session.start());
    // A folder where the undo file belongs: the write fails for every user.
    ASSERT_TRUE(QDir().mkpath(undo_state_path() + QStringLiteral("/blocked")));
    Window w(session.s.address());
    w.generate_preview();
    w.apply();
    const QString expected = QStringLiteral("Could not write the undo state to ") + undo_state_path();
    ASSERT_TRUE(w.prompter().last());
    EXPECT_EQ(w.prompter().last()->kind, QStringLiteral("critical"));
    EXPECT_EQ(w.prompter().last()->title, QStringLiteral("Error"));
    EXPECT_EQ(w.prompter().last()->text, expected);
    EXPECT_FALSE(w.prompter().shown(QStringLiteral("Done!")));
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("[ERROR] Rename apply failed: ") + expected));
    EXPECT_EQ(session.clip_names()[0], "Dialog/MyFilm_R01_Dialog");  // the renames were made
    EXPECT_FALSE(w.apply_enabled());
    EXPECT_FALSE(w.undo_enabled());  // nothing recorded to undo
}

TEST_F(RenameE2E, StoppedStandInShowsNotConnectedAndChangesTheHeader)
{
    Session session;
    ASSERT_TRUE(session.start());
    Window w(session.s.address());
    w.generate_preview();
    ASSERT_TRUE(w.apply_enabled());
    session.s.server().stop();

    w.generate_preview();
    ASSERT_TRUE(w.prompter().shown(QStringLiteral("Pro Tools Not Connected"),
                                   QStringLiteral("Pro Tools is not connected.\n\nPlease open a Pro Tools session and "
                                                  "try again.")));
    EXPECT_EQ(w->pt_status_label()->text(), QStringLiteral("Waiting for Pro Tools..."));
    EXPECT_FALSE(w.apply_enabled());
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("[WARNING] Preview generation failed: Pro Tools not connected.")));

    // Undo without any undo state.
    test::click(w.undo_button());  // disabled: nothing happens
    EXPECT_FALSE(w.prompter().shown(QStringLiteral("Undo")));
    w.flow().undo_renaming();
    EXPECT_TRUE(w.prompter().shown(QStringLiteral("Undo"), QStringLiteral("No undo state found.")));
    EXPECT_EQ(w.prompter().last()->kind, QStringLiteral("warning"));
}

TEST_F(RenameE2E, ClicksQueuedDuringTheExportNeverAct)
{
    Session session;
    sim::SimOptions options;
    options.delay_ms["CId_ExportSessionInfoAsText"] = 1000;
    ASSERT_TRUE(session.start(options));
    Window w(session.s.address());
    w.generate_preview();
    ASSERT_TRUE(w.apply_enabled());

    // A settings change: the preview is stale and Apply greyed until the next one.
    w.set_project(QStringLiteral("Other"));
    ASSERT_FALSE(w.apply_enabled());
    session.s.server().clear_commands();

    // The user clicks the greyed Apply and Generate Preview again: once just before
    // the export starts and once while it runs.
    QPushButton* apply = w.apply_button();
    QPushButton* generate = test::child_named<QPushButton>(w.window(), QStringLiteral("Generate Preview"));
    std::vector<std::pair<QObject*, QEvent*>> before, during;
    for (auto* batch : {&before, &during}) {
        for (QPushButton* b : {apply, generate}) {
            const QPointF at = QPointF(b->rect().center());
            for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                batch->push_back({b, new QMouseEvent(t, at, b->mapToGlobal(at), Qt::LeftButton,
                                                     t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                     Qt::NoModifier)});
        }
    }
    for (auto [receiver, event] : before) QCoreApplication::postEvent(receiver, event);
    std::thread user([&during] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (auto [receiver, event] : during) QCoreApplication::postEvent(receiver, event);
    });
    w.generate_preview();
    user.join();
    QApplication::processEvents();

    EXPECT_EQ(session.received("CId_ExportSessionInfoAsText"), 1);
    EXPECT_EQ(session.received("CId_RenameTargetClip"), 0);
    EXPECT_EQ(session.clip_names()[0], "Dialog/Dlg_A");
    EXPECT_TRUE(w.prompter().calls.empty());
    // The new preview is shown and may be applied now.
    EXPECT_TRUE(w.preview_label("stale_warning")->isHidden());
    EXPECT_TRUE(w.apply_enabled());
    EXPECT_EQ(w.new_name("Dialog", 0), QStringLiteral("Other_R01_Dialog"));

    // Clicks after the call act as usual.
    w.apply();
    EXPECT_TRUE(w.prompter().shown(QStringLiteral("Done!")));
    EXPECT_EQ(session.received("CId_RenameTargetClip"), 3);
}

TEST_F(RenameE2E, SkippingClashingClipsLetsApplyGoOn)
{
    // Two selected clips share the original name "Dialog_03".
    Session session("Unrelated", "Dlg_B", "Dialog_03");
    ASSERT_TRUE(session.start());
    session.s.server().modify_session([](sim::Session& s) { s.tracks[0].clips[1].name = "Dialog_03"; });
    Window w(session.s.address());
    w.generate_preview();
    QLabel* orig_dup_warning = w.preview_label("orig_dup_warning");
    ASSERT_FALSE(orig_dup_warning->isHidden());
    EXPECT_TRUE(orig_dup_warning->text().contains(QStringLiteral("instance:\nDialog_03\n\n")));
    EXPECT_FALSE(w.apply_enabled());

    w.click_skip_toggle("Amb", 0);
    EXPECT_TRUE(w.panel().model().entry(w.row("Amb", 0)).skipped);
    EXPECT_TRUE(orig_dup_warning->isHidden());
    EXPECT_TRUE(w.apply_enabled());

    // A settings change makes the preview stale: Apply off, and skipping does not bring it back.
    w.set_project(QStringLiteral("Other"));
    EXPECT_FALSE(w.preview_label("stale_warning")->isHidden());
    EXPECT_FALSE(w.apply_enabled());
    w.click_skip_toggle("Amb", 0);
    w.click_skip_toggle("Amb", 0);
    EXPECT_FALSE(w.apply_enabled());
}

TEST_F(RenameE2E, ChipHighlightLightsInputsGroupsAndPreviewCells)
{
    Session session;
    ASSERT_TRUE(session.start());
    Window w(session.s.address());
    w.generate_preview();
    NamingForm& form = w.form();
    NamingBar* inactive = test::parts(form).inactive_bar;
    const auto chip_of = [](NamingBar* bar, const char* id) {
        for (NamingChip* chip : bar->chips())
            if (chip->element_id() == id) return chip;
        return static_cast<NamingChip*>(nullptr);
    };
    QTest::mouseClick(chip_of(inactive, "language"), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(test::parts(form).language_input->styleSheet().contains(QStringLiteral("rgba(53,69,89,0.8)")));
    EXPECT_TRUE(test::parts(form).language_group->styleSheet().contains(QStringLiteral("rgba(53,69,89,0.8)")));
    QTest::mouseClick(chip_of(inactive, "ov_dub"), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_FALSE(test::parts(form).language_input->styleSheet().contains(QStringLiteral("rgba")));
    EXPECT_TRUE(test::parts(form).language_group->styleSheet().contains(QStringLiteral("rgba(53,69,89,0.8)")));

    NamingBar* active = test::parts(form).active_bar;
    QTest::mouseClick(chip_of(active, "track"), Qt::LeftButton, {}, QPoint(8, 8));
    const QModelIndex cell = w.panel().model().index(w.row("Dialog", 0));
    const PreviewDelegate* painter = w.panel().list()->delegate();
    ASSERT_EQ(w.panel().model().entry(cell.row()).segments.size(), 3u);  // project, clip type, track
    ASSERT_TRUE(painter->segment_background(cell, 2).has_value());
    EXPECT_EQ(painter->segment_background(cell, 2)->name(), QStringLiteral("#35594d"));
    EXPECT_TRUE(test::parts(form).language_group->styleSheet().contains(QStringLiteral("rgba(53,69,89,0)")));

    // Moving a chip rebuilds the bars; the highlighted chip stays lit.
    test::drop_on_bar(active, QStringLiteral("project"), QPoint(active->width() - 8, active->height() - 8));
    ASSERT_TRUE(chip_of(active, "track"));
    EXPECT_TRUE(chip_of(active, "track")->is_highlighted());

    // A second click on the lit chip clears every highlight.
    QTest::mouseClick(chip_of(active, "track"), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_FALSE(painter->segment_background(cell, 2).has_value());
    EXPECT_FALSE(chip_of(active, "track")->is_highlighted());
}

TEST_F(RenameE2E, PresetWithACustomFieldAndARunningIteratorNamesTheClips)
{
    Session session;
    ASSERT_TRUE(session.start()) << session.s.error();
    // A layout saved earlier: a fixed text, the track and a counter running across tracks.
    test::write_file(preset_file_path().toStdString(), R"({
  "Delivery": {
    "active": ["custom_1", "track", "iter_2"],
    "inactive": ["date", "project", "version", "clip_type", "format", "ov_dub", "language", "fps", "bit_depth",
                 "sample_rate"],
    "custom": {"custom_1": {"name": "Show", "color": "#cc3d3d", "value": "MYSHOW"}},
    "iterators": {"iter_2": {"name": "Take", "color": "#4cbf4c", "prefix": "T", "format": "001", "start": "5",
                             "per_track": false}}
  }
})");
    Window w(session.s.address());
    w.generate_preview();
    ASSERT_TRUE(w.apply_enabled());

    // Loading the preset makes the shown preview stale.
    ASSERT_TRUE(w.load_preset(QStringLiteral("Delivery")));
    EXPECT_TRUE(w.preview_label("stale_warning")->isVisible());
    EXPECT_FALSE(w.apply_enabled());
    EXPECT_EQ(test::parts(w.form()).sample_label->text(), QStringLiteral("Preview: MYSHOW_TrackName_T005"));

    w.generate_preview();
    ASSERT_EQ(w.row_count(), 3);
    EXPECT_FALSE(w.preview_label("stale_warning")->isVisible());
    ASSERT_TRUE(w.apply_enabled());
    w.apply();
    ASSERT_TRUE(w.prompter().shown(QStringLiteral("Done!"), QStringLiteral("Successfully renamed 3 clip(s)!")));
    EXPECT_EQ(session.clip_names(), (std::vector<std::string>{"Dialog/MYSHOW_Dialog_T005", "Dialog/MYSHOW_Dialog_T006",
                                                              "Amb/MYSHOW_Amb_T007", "Other/Unrelated"}));
    EXPECT_TRUE(session.audio_exists("MYSHOW_Dialog_T006.wav"));
    EXPECT_TRUE(session.audio_exists("MYSHOW_Amb_T007.L.wav"));
    EXPECT_EQ(session.received("CId_RenameTargetClip"), 3);
}

// Undo against the stand-in: a chain of renames unwinds last first, an undo
// stopped partway goes on from where it stopped, and Undo is offered only while
// the undo file describes the last Apply.
TEST_F(RenameE2E, UndoRestoresChainsResumesAndNeverReplaysAnOlderApply)
{
    struct Case {
        const char* what;
        std::vector<QString> typed;  // the new names of Dx_002 and Dx_003
        // Before the first undo, and before the second (empty: no second undo).
        std::function<void(sim::Session&)> disturb, mend;
        QString first_title;         // the box after the first undo
        std::string file_after_first; // the undo file then
        bool undo_after_first = false;
    };
    const auto name_other = [](const char* name) {
        return [name](sim::Session& s) { s.tracks[1].clips[0].name = name; };
    };
    const Case cases[] = {
        // Applied in this order, both legal: Dx_002 -> Dx_001, then Dx_003 -> Dx_002.
        {"a rename chain", {QStringLiteral("Dx_001"), QStringLiteral("Dx_002")}, {}, {},
         QStringLiteral("Undo Complete"), "{}", false},
        // Another clip takes the name Dx_002 meanwhile: the undo restores Dx_003,
        // stops at Dx_010 and keeps only it; once the name is free again, a second
        // undo restores it.
        {"a partial undo resumed", {QStringLiteral("Dx_010"), QStringLiteral("Dx_011")}, name_other("Dx_002"),
         name_other("Spare"), QStringLiteral("Undo Error"),
         "{\"Dialog\": [{\"raw_name\": \"Dx_002\", \"new_name\": \"Dx_010\"}]}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(undo_state_path());
        StandInSession s;
        const std::string a = s.add_file("Audio Files/Dx_002.wav");
        const std::string b = s.add_file("Audio Files/Dx_003.wav");
        const std::string o = s.add_file("Audio Files/Spare.wav");
        s.add_track({"Dialog", "Mono", true, {{"Dx_002", 0, 4800, {a}}, {"Dx_003", 9600, 14400, {b}}}});
        s.add_track({"Other", "Mono", false, {{"Spare", 0, 4800, {o}}}});
        ASSERT_TRUE(s.start()) << s.error();
        const auto dialog_clips = [&s] {
            std::vector<std::string> names;
            const std::optional<sim::Session> session = s.server().session();
            for (const auto& clip : session->tracks[0].clips) names.push_back(clip.name);
            return names;
        };

        Window w(s.address());
        w.generate_preview();
        for (std::size_t i = 0; i < c.typed.size(); ++i) w.type_new_name("Dialog", i, c.typed[i]);
        w.apply();
        ASSERT_TRUE(w.prompter().shown(QStringLiteral("Done!"), QStringLiteral("Successfully renamed 2 clip(s)!")));
        ASSERT_EQ(dialog_clips(), (std::vector<std::string>{c.typed[0].toStdString(), c.typed[1].toStdString()}));

        if (c.disturb) s.server().modify_session(c.disturb);
        w.undo();
        EXPECT_TRUE(w.prompter().shown(c.first_title));
        EXPECT_EQ(undo_file_text(), c.file_after_first);
        EXPECT_EQ(w.undo_enabled(), c.undo_after_first);
        if (c.mend) {
            EXPECT_EQ(dialog_clips(), (std::vector<std::string>{c.typed[0].toStdString(), "Dx_003"}));
            s.server().modify_session(c.mend);
            w.undo();
            EXPECT_TRUE(w.prompter().shown(QStringLiteral("Undo Complete"),
                                           QStringLiteral("Restored 1 clip(s) to their original names.")));
            EXPECT_FALSE(w.undo_enabled());
        }
        EXPECT_EQ(dialog_clips(), (std::vector<std::string>{"Dx_002", "Dx_003"}));
        EXPECT_TRUE(s.exists("Audio Files/Dx_002.wav"));
        EXPECT_TRUE(s.exists("Audio Files/Dx_003.wav"));
    }
}

TEST_F(RenameE2E, UndoIsGreyedWhenTheSecondApplyCannotRecordItsRenames)
{
    Session session;
    ASSERT_TRUE(session.start());
    Window w(session.s.address());
    w.generate_preview();
    w.apply();
    ASSERT_TRUE(w.undo_enabled());

    // The second Apply cannot replace the undo file (a folder stands in its way).
    w.set_project(QStringLiteral("Second"));
    w.generate_preview();
    ASSERT_TRUE(QFile::remove(undo_state_path()));
    ASSERT_TRUE(QDir().mkpath(undo_state_path() + QStringLiteral("/blocked")));
    w.apply();
    EXPECT_EQ(w.prompter().last()->title, QStringLiteral("Error"));
    EXPECT_EQ(session.clip_names()[0], "Dialog/Second_R01_Dialog");
    // Undo would replay the first Apply's names, which no clip has any more.
    EXPECT_FALSE(w.undo_enabled());
}

// What the window says and keeps when Pro Tools misbehaves under it: tracks
// without clips, a connection lost in the middle of an Apply, and an undo whose
// answer got lost before a restart.
TEST_F(RenameE2E, EmptySelectionLostConnectionAndLostUndoAnswer)
{
    Session session;
    ASSERT_TRUE(session.start());
    UndoState earlier;
    earlier["Old"].push_back({"Before", "After"});
    ASSERT_FALSE(write_undo_state(undo_state_path(), earlier).has_value());
    const std::string earlier_text = undo_file_text();

    // No track selected: the panel says so and nothing can be applied.
    session.s.server().modify_session([](sim::Session& s) {
        for (auto& t : s.tracks) t.selected = false;
    });
    Window w(session.s.address());
    w.generate_preview();
    EXPECT_EQ(w.prompter().calls.size(), 0u);
    EXPECT_TRUE(w.panel().no_clips_shown());
    EXPECT_FALSE(w.apply_enabled());
    EXPECT_EQ(undo_file_text(), earlier_text);

    // Pro Tools quits on the third rename: two were made, recorded, and said.
    session.s.server().modify_session([](sim::Session& s) {
        s.tracks[0].selected = true;
        s.tracks[1].selected = true;
    });
    w.generate_preview();
    EXPECT_FALSE(w.panel().no_clips_shown());
    ASSERT_TRUE(w.apply_enabled());
    sim::SimOptions dies;
    dies.die_before["CId_RenameTargetClip"] = 3;
    ASSERT_TRUE(session.s.restart(dies)) << session.s.error();
    w.apply();
    ASSERT_TRUE(w.prompter().last());
    EXPECT_EQ(w.prompter().last()->title, QStringLiteral("Pro Tools Not Connected"));
    EXPECT_TRUE(w.prompter().last()->text.contains(
        QStringLiteral("The connection to Pro Tools was lost after 2 clip(s) were renamed.")))
        << w.prompter().last()->text.toStdString();
    EXPECT_TRUE(w.prompter().last()->text.contains(QStringLiteral("\u21a9 Undo Last Rename")));
    EXPECT_TRUE(w.undo_enabled());
    EXPECT_EQ(undo_file_text(),
              "{\"Dialog\": [{\"raw_name\": \"Dlg_A\", \"new_name\": \"MyFilm_R01_Dialog\"}, "
              "{\"raw_name\": \"Dlg_B\", \"new_name\": \"MyFilm_R02_Dialog\"}]}");
    EXPECT_EQ(read_log_text().count(QStringLiteral("Renamed clip \"")), 2);

    // Pro Tools restarts, carries out the first undo rename and quits unanswered;
    // once it is back again, Undo brings back every clip.
    sim::SimOptions loses;
    loses.die_after["CId_RenameTargetClip"] = 1;
    ASSERT_TRUE(session.s.restart(loses)) << session.s.error();
    w.undo();
    EXPECT_EQ(w.prompter().last()->title, QStringLiteral("Pro Tools Not Connected"));
    EXPECT_TRUE(w.undo_enabled());
    ASSERT_TRUE(session.s.restart()) << session.s.error();
    w.undo();
    EXPECT_TRUE(w.prompter().shown(QStringLiteral("Undo Complete"),
                                   QStringLiteral("Restored 2 clip(s) to their original names.")));
    EXPECT_EQ(session.clip_names(),
              (std::vector<std::string>{"Dialog/Dlg_A", "Dialog/Dlg_B", "Amb/Rain", "Other/Unrelated"}));
    EXPECT_TRUE(session.audio_exists("Dlg_A.wav"));
    EXPECT_TRUE(session.audio_exists("Dlg_B.wav"));
    EXPECT_FALSE(w.undo_enabled());
}

// Pro Tools stops answering on the second rename. The window keeps answering
// (a timer on the interface thread is never late by 100 ms), clicks on Generate
// Preview made meanwhile never act, "Waiting for Pro Tools — renaming clips…"
// comes after about two seconds, and "Stop Waiting" ends the run with a true
// outcome: one clip renamed, one asked for and unanswered, both in the undo
// record, the last never sent.
TEST_F(RenameE2E, AProToolsThatHangsKeepsTheWindowAnsweringAndStopWaitingEndsTheRun)
{
    Session session;
    sim::SimOptions options;
    options.hang_on["CId_RenameTargetClip"] = 2;
    ASSERT_TRUE(session.start(options)) << session.s.error();
    Window w(session.s.address());
    w.generate_preview();
    ASSERT_TRUE(w.apply_enabled());
    const int exports = session.received("CId_ExportSessionInfoAsText");
    test::ScriptedPrompter& prompter = w.prompter();
    prompter.clear();

    QElapsedTimer since_tick;
    qint64 worst_gap = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        worst_gap = std::max(worst_gap, since_tick.restart());
        QPushButton* generate = test::child_named<QPushButton>(w.window(), QStringLiteral("Generate Preview"));
        const QPointF at(generate->rect().center());
        QCoreApplication::postEvent(generate, new QMouseEvent(QEvent::MouseButtonPress, at, generate->mapToGlobal(at),
                                                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(generate, new QMouseEvent(QEvent::MouseButtonRelease, at,
                                                              generate->mapToGlobal(at), Qt::LeftButton,
                                                              Qt::NoButton, Qt::NoModifier));
        if (prompter.wait_open) prompter.press_wait_button();
    });
    since_tick.start();
    ticks.start(25);
    QElapsedTimer t;
    t.start();
    w.apply();  // returns once the run is over
    const qint64 took = t.elapsed();
    ticks.stop();
    QApplication::processEvents();

    EXPECT_GE(took, 1900);
    EXPECT_LT(took, 4000);
    EXPECT_LT(worst_gap, 100);
    EXPECT_TRUE(prompter.shown(QStringLiteral("Waiting for Pro Tools"),
                               QStringLiteral("Waiting for Pro Tools \u2014 renaming clips\u2026")));
    EXPECT_TRUE(prompter.shown(QStringLiteral("Renaming Stopped"), QStringLiteral("Stopped after renaming 1 of 3 clip(s).")));
    EXPECT_TRUE(prompter.shown(QStringLiteral("Renaming Stopped"), QStringLiteral("whether it was renamed is not known")));
    EXPECT_EQ(session.received("CId_ExportSessionInfoAsText"), exports);  // no click acted
    EXPECT_EQ(session.received("CId_RenameTargetClip"), 2);              // nothing after the stop
    const std::optional<UndoState> record = read_undo_state(undo_state_path());
    ASSERT_TRUE(record);
    int entries = 0;
    for (const auto& [track, list] : *record) entries += static_cast<int>(list.size());
    EXPECT_EQ(entries, 2);
    EXPECT_TRUE(w.undo_enabled());
    EXPECT_EQ(w->pt_status_label()->text(), QStringLiteral("Connected to Pro Tools"));
}
