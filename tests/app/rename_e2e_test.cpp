// Renaming end to end: the real MainWindow (offscreen, scripted message boxes)
// against the Pro Tools stand-in serving a session with real WAV files.
#include "base/app_paths.h"
#include "app/main_window.h"
#include "ui/auto_width_combo_box.h"
#include "naming/ui/colored_name_widget.h"
#include "naming/ui/naming_bar.h"
#include "naming/ui/naming_convention_builder.h"
#include "naming/ui/preview_panel.h"
#include "naming/rename_ops.h"
#include "testlib/scripted_prompter.h"
#include "testlib/testlib.h"

#include "sim_server.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace mql;
using mql::test::ScriptedPrompter;
namespace fs = std::filesystem;

namespace {

// A session folder: "Dialog" (mono, two clips), "Amb" (stereo, one clip) and an
// unselected track "Other" whose clip is named by `other_clip`.
struct SessionDir {
    QTemporaryDir dir;
    fs::path root;
    fs::path session_file;

    explicit SessionDir(const std::string& other_clip = "Unrelated", const std::string& second_dialog = "Dlg_B",
                        const std::string& amb_clip = "Rain")
    {
        root = dir.path().toStdString();
        fs::create_directories(root / "Audio Files");
        nlohmann::ordered_json doc = {
            {"session_name", "E2E"},
            {"sample_rate", 48000},
            {"timecode_format", "24 Frame"},
            {"start_timecode", "01:00:00:00"},
        };
        auto files = nlohmann::ordered_json::array();
        auto add_file = [&](const std::string& id, const std::string& name) {
            test::write_constant_wav((root / "Audio Files" / name).string(), 1);
            files.push_back({{"id", id}, {"path", "Audio Files/" + name}});
        };
        add_file("f1", "Dlg_A.wav");
        add_file("f2", second_dialog + ".wav");
        add_file("f3", amb_clip + ".L.wav");
        add_file("f4", amb_clip + ".R.wav");
        add_file("f5", other_clip + ".wav");
        doc["files"] = files;
        doc["tracks"] = nlohmann::ordered_json::array({
            {{"name", "Dialog"}, {"layout", "Mono"}, {"selected", true},
             {"clips", {{{"name", "Dlg_A"}, {"start", 0}, {"end", 4800}, {"files", {"f1"}}},
                        {{"name", second_dialog}, {"start", 9600}, {"end", 14400}, {"files", {"f2"}}}}}},
            {{"name", "Amb"}, {"layout", "Stereo"}, {"selected", true},
             {"clips", {{{"name", amb_clip}, {"start", 0}, {"end", 4800}, {"files", {"f3", "f4"}}}}}},
            {{"name", "Other"}, {"layout", "Mono"}, {"selected", false},
             {"clips", {{{"name", other_clip}, {"start", 0}, {"end", 4800}, {"files", {"f5"}}}}}},
        });
        session_file = root / "session.json";
        std::ofstream(session_file) << doc.dump(2);
    }
    bool audio_exists(const std::string& name) const { return fs::exists(root / "Audio Files" / name); }
};

std::vector<std::string> clip_names(const sim::SimServer& sim)
{
    std::vector<std::string> names;
    const std::optional<sim::Session> session = sim.session();
    for (const auto& track : session->tracks)
        for (const auto& clip : track.clips) names.push_back(track.name + "/" + clip.name);
    return names;
}

struct Window {
    std::shared_ptr<ScriptedPrompter> prompter = std::make_shared<ScriptedPrompter>();
    std::unique_ptr<MainWindow> window;

    explicit Window(int port)
    {
        MainWindowOptions opts;
        opts.ptsl_address = "127.0.0.1:" + std::to_string(port);
        opts.prompter = prompter;
        window = std::make_unique<MainWindow>(opts);
        window->show();
        QApplication::processEvents();
        // Names: project, clip type (reels), track.
        window->project_input->setText(QStringLiteral("MyFilm"));
        window->clip_type_combo->setCurrentText(QStringLiteral("Reels"));
        NamingConventionBuilder* b = window->naming_builder;
        for (const std::string& id : b->get_active_elements())
            if (id != "project" && id != "clip_type" && id != "track") b->inactive_bar->accept_drop(QString::fromStdString(id), {});
        emit b->active_bar->changed();
    }
    MainWindow* operator->() const { return window.get(); }
    PreviewPanel* panel() const { return window->preview_panel(); }
    bool apply_enabled() const { return panel()->apply_btn->isEnabled(); }
    bool undo_enabled() const { return panel()->undo_btn->isEnabled(); }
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
        qputenv("XDG_DATA_HOME", data_home.path().toUtf8());
    }
    QTemporaryDir data_home;
};

} // namespace

TEST_F(RenameE2E, PreviewApplyAndUndoRenameClipsAndFiles)
{
    SessionDir session;
    sim::SimServer sim;
    std::string error;
    ASSERT_TRUE(sim.start(session.session_file.string(), "127.0.0.1:0", &error)) << error;
    Window w(sim.port());
    EXPECT_EQ(w->pt_status_label()->text(), QStringLiteral("Connected to Pro Tools"));
    EXPECT_EQ(w->naming_builder->sample_label->text(), QStringLiteral("Preview: MyFilm_R01_TrackName"));

    w->generate_preview();
    ASSERT_EQ(w.prompter->calls.size(), 0u) << w.prompter->calls[0].text.toStdString();
    ASSERT_EQ(w.panel()->row_count(), 3);
    EXPECT_TRUE(w.apply_enabled());
    EXPECT_FALSE(w.undo_enabled());
    EXPECT_GT(w->width(), 630);

    // Edit the second name (still in its editor when Apply is pressed).
    ColoredNameWidget* cell = w.panel()->rename_fields().at("Dialog")[1]->cell();
    cell->start_editing();
    cell->findChild<QLineEdit*>()->setText(QStringLiteral("Dialog Pickup"));

    w->apply_renaming();
    ASSERT_TRUE(w.prompter->shown(QStringLiteral("Done!"), QStringLiteral("Successfully renamed 3 clip(s)!")));
    EXPECT_FALSE(w.apply_enabled());
    EXPECT_TRUE(w.undo_enabled());
    EXPECT_EQ(clip_names(sim), (std::vector<std::string>{"Dialog/MyFilm_R01_Dialog", "Dialog/Dialog Pickup",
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

    w.prompter->answers.push_back(Prompter::Answer::Yes);
    w->undo_renaming();
    ASSERT_TRUE(w.prompter->shown(QStringLiteral("Undo Complete"),
                                  QStringLiteral("Restored 3 clip(s) to their original names.")));
    EXPECT_FALSE(w.undo_enabled());
    EXPECT_EQ(clip_names(sim), (std::vector<std::string>{"Dialog/Dlg_A", "Dialog/Dlg_B", "Amb/Rain", "Other/Unrelated"}));
    EXPECT_TRUE(session.audio_exists("Dlg_A.wav"));
    EXPECT_TRUE(session.audio_exists("Rain.L.wav"));
}

TEST_F(RenameE2E, RefusedClipIsReportedAndLeftOutOfTheUndoFile)
{
    SessionDir session;
    sim::SimOptions options;
    options.refuse_clips = {"Dlg_B"};
    sim::SimServer sim(options);
    ASSERT_TRUE(sim.start(session.session_file.string()));
    Window w(sim.port());
    w->generate_preview();
    w->apply_renaming();
    ASSERT_TRUE(w.prompter->shown(
        QStringLiteral("Done!"),
        QStringLiteral("Successfully renamed 2 clip(s)!\n\nWarning: Pro Tools refused to rename 1 clip(s) at all")));
    EXPECT_TRUE(w.prompter->last()->text.endsWith(QStringLiteral(": MyFilm_R02_Dialog")));
    EXPECT_EQ(undo_file_text(),
              "{\"Dialog\": [{\"raw_name\": \"Dlg_A\", \"new_name\": \"MyFilm_R01_Dialog\"}], "
              "\"Amb\": [{\"raw_name\": \"Rain\", \"new_name\": \"MyFilm_R01_Amb\"}]}");
    EXPECT_EQ(clip_names(sim)[1], "Dialog/Dlg_B");
}

TEST_F(RenameE2E, DuplicateErrorHalfwayKeepsEarlierRenamesRecorded)
{
    // The unselected track already holds the name the second clip would get.
    SessionDir session("MyFilm_R02_Dialog");
    sim::SimServer sim;
    ASSERT_TRUE(sim.start(session.session_file.string()));
    Window w(sim.port());

    // A previous undo state that a failing run must not lose.
    w->generate_preview();
    ASSERT_TRUE(w.apply_enabled());
    w->apply_renaming();
    ASSERT_TRUE(w.prompter->shown(QStringLiteral("Duplicate Clip Name"),
                                  QStringLiteral("Pro Tools rejected the rename because a clip with that name "
                                                 "already exists.")));
    EXPECT_FALSE(w.prompter->shown(QStringLiteral("Done!")));
    EXPECT_EQ(undo_file_text(), "{\"Dialog\": [{\"raw_name\": \"Dlg_A\", \"new_name\": \"MyFilm_R01_Dialog\"}]}");
    EXPECT_EQ(clip_names(sim)[0], "Dialog/MyFilm_R01_Dialog");
    EXPECT_EQ(clip_names(sim)[2], "Amb/Rain");  // the run stopped at the failing clip
    // The earlier rename can be undone; the rows no longer match Pro Tools.
    EXPECT_TRUE(w.undo_enabled());
    EXPECT_FALSE(w.apply_enabled());

    w.prompter->answers.push_back(Prompter::Answer::Yes);
    w->undo_renaming();
    EXPECT_TRUE(w.prompter->shown(QStringLiteral("Undo Complete"), QStringLiteral("Restored 1 clip(s)")));
    EXPECT_EQ(clip_names(sim)[0], "Dialog/Dlg_A");
}

TEST_F(RenameE2E, StoppedStandInShowsNotConnectedAndChangesTheHeader)
{
    SessionDir session;
    sim::SimServer sim;
    ASSERT_TRUE(sim.start(session.session_file.string()));
    Window w(sim.port());
    w->generate_preview();
    ASSERT_TRUE(w.apply_enabled());
    sim.stop();

    w->generate_preview();
    ASSERT_TRUE(w.prompter->shown(QStringLiteral("Pro Tools Not Connected"),
                                  QStringLiteral("Pro Tools is not connected.\n\nPlease open a Pro Tools session and "
                                                 "try again.")));
    EXPECT_EQ(w->pt_status_label()->text(), QStringLiteral("Waiting for Pro Tools..."));
    EXPECT_FALSE(w.apply_enabled());

    // Undo without any undo state.
    w->undo_renaming();
    EXPECT_TRUE(w.prompter->shown(QStringLiteral("Undo"), QStringLiteral("No undo state found.")));
}

TEST_F(RenameE2E, SkippingClashingClipsLetsApplyGoOn)
{
    // Two selected clips share the original name "Dialog_03".
    SessionDir session("Unrelated", "Dlg_B", "Dialog_03");
    sim::SimServer sim;
    ASSERT_TRUE(sim.start(session.session_file.string()));
    sim.modify_session([](sim::Session& s) { s.tracks[0].clips[1].name = "Dialog_03"; });
    Window w(sim.port());
    w->generate_preview();
    PreviewPanel* panel = w.panel();
    ASSERT_FALSE(panel->orig_dup_warning->isHidden());
    EXPECT_TRUE(panel->orig_dup_warning->text().contains(QStringLiteral("instance:\nDialog_03\n\n")));
    EXPECT_FALSE(w.apply_enabled());

    PreviewRowWidget* amb = panel->rename_fields().at("Amb")[0];
    QTest::mouseClick(amb, Qt::LeftButton, {}, amb->toggle_rect().center());
    EXPECT_TRUE(amb->skipped());
    EXPECT_EQ(amb->toggle_text(), QStringLiteral("✕"));
    EXPECT_TRUE(panel->orig_dup_warning->isHidden());
    EXPECT_TRUE(w.apply_enabled());

    // A settings change makes the preview stale: Apply off, and skipping does not bring it back.
    w->project_input->setText(QStringLiteral("Other"));
    EXPECT_FALSE(panel->stale_warning->isHidden());
    EXPECT_FALSE(w.apply_enabled());
    panel->rename_fields().at("Amb")[0]->toggle_skip();
    panel->rename_fields().at("Amb")[0]->toggle_skip();
    EXPECT_FALSE(w.apply_enabled());
}

TEST_F(RenameE2E, ChipHighlightLightsInputsGroupsAndPreviewCells)
{
    SessionDir session;
    sim::SimServer sim;
    ASSERT_TRUE(sim.start(session.session_file.string()));
    Window w(sim.port());
    w->generate_preview();
    w->on_chip_clicked(QStringLiteral("language"));
    EXPECT_TRUE(w->language_input->styleSheet().contains(QStringLiteral("rgba(53,69,89,0.8)")));
    EXPECT_TRUE(w->language_group->styleSheet().contains(QStringLiteral("rgba(53,69,89,0.8)")));
    w->on_chip_clicked(QStringLiteral("ov_dub"));
    EXPECT_FALSE(w->language_input->styleSheet().contains(QStringLiteral("rgba")));
    EXPECT_TRUE(w->language_group->styleSheet().contains(QStringLiteral("rgba(53,69,89,0.8)")));
    w->on_chip_clicked(QStringLiteral("track"));
    ColoredNameWidget* cell = w.panel()->rename_fields().at("Dialog")[0]->cell();
    ASSERT_EQ(cell->segments().size(), 3u);  // project, clip type, track
    ASSERT_TRUE(cell->segment_background(2).has_value());
    EXPECT_EQ(cell->segment_background(2)->name(), QStringLiteral("#35594d"));
    w->on_chip_clicked(QStringLiteral("track"));
    EXPECT_FALSE(cell->segment_background(2).has_value());
    EXPECT_TRUE(w->language_group->styleSheet().contains(QStringLiteral("rgba(53,69,89,0)")));
}

TEST_F(RenameE2E, InputsFollowActiveElementsAndDateSettings)
{
    // Nothing listens on port 1: the window starts disconnected.
    MainWindowOptions opts;
    opts.ptsl_address = "127.0.0.1:1";
    opts.prompter = std::make_shared<ScriptedPrompter>();
    MainWindow w(opts);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.pt_status_label()->text(), QStringLiteral("Connecting to Pro Tools..."));
    EXPECT_FALSE(w.date_btn->isEnabled());
    EXPECT_TRUE(w.season_input->isHidden());
    EXPECT_TRUE(w.reel_order_input->isHidden());

    w.today_check->setChecked(false);
    EXPECT_TRUE(w.date_btn->isEnabled());
    w._set_selected_date(QDate(2026, 1, 31));
    EXPECT_EQ(w.date_btn->text(), QStringLiteral("260131"));
    w.date_format_combo->setCurrentText(QStringLiteral("DDMMYY"));
    EXPECT_EQ(w.date_btn->text(), QStringLiteral("310126"));
    EXPECT_TRUE(w.naming_builder->sample_label->text().startsWith(QStringLiteral("Preview: 310126_Project_V1_LP")));

    w.clip_type_combo->setCurrentText(QStringLiteral("S_Ep"));
    EXPECT_FALSE(w.season_input->isHidden());
    EXPECT_FALSE(w.reel_order_input->isHidden());
    w.clip_type_combo->setCurrentText(QStringLiteral("Reels"));
    EXPECT_TRUE(w.season_input->isHidden());
    EXPECT_FALSE(w.reel_order_input->isHidden());

    // Moving "date" and "project" to the inactive bar disables their inputs.
    w.naming_builder->inactive_bar->accept_drop(QStringLiteral("date"), {});
    w.naming_builder->inactive_bar->accept_drop(QStringLiteral("project"), {});
    emit w.naming_builder->inactive_bar->changed();
    EXPECT_FALSE(w.today_check->isEnabled());
    EXPECT_FALSE(w.date_btn->isEnabled());
    EXPECT_FALSE(w.project_input->isEnabled());
    EXPECT_TRUE(w.date_format_combo->isEnabled());
    EXPECT_TRUE(w.version_input->isEnabled());
    EXPECT_TRUE(w.naming_builder->sample_label->text().startsWith(QStringLiteral("Preview: V1_R01_Theatrical")));

    QApplication::processEvents();
    ASSERT_TRUE(w.base_window_height().has_value());
    const int avail = QGuiApplication::primaryScreen()->availableGeometry().height();
    EXPECT_GE(*w.base_window_height(), std::min(750, avail - 60));
}
