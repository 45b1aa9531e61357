#pragma once
// Drives the real main window offscreen the way a user does: built against a
// Pro Tools address (usually a stand-in), message boxes answered by a
// ScriptedPrompter, chips moved by drop events, buttons clicked.
//
//   test::StandInSession s;  ...  ASSERT_TRUE(s.start());
//   test::MainWindowDriver w(s.address());
//   w.set_project("MyFilm");
//   w.set_active_elements({"project", "track"});
//   w.generate_preview();
//   w.apply();
//   w.undo();
#include "app/main_window.h"
#include "testlib/scripted_prompter.h"

#include <QPoint>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace mql {
class NamingBar;
class NamingForm;
class PresetRow;
class PreviewPanel;
class RenameFlow;
} // namespace mql

namespace mql::test {

// Drags `text` onto `bar` at `pos` as a drag does: enter, move, then drop events
// sent through the application. Whether the bar took the drop.
bool drop_on_bar(NamingBar* bar, const QString& text, QPoint pos);
// A left click in the middle of `button` (nothing happens while it is disabled).
void click(QAbstractButton* button);

class MainWindowDriver {
public:
    // Builds and shows the window and lets the first event-loop turn run.
    explicit MainWindowDriver(const std::string& ptsl_address);
    // The same, with the loudness report's seams set.
    MainWindowDriver(const std::string& ptsl_address, LoudnessReportHooks loudness_report);
    ~MainWindowDriver();

    MainWindow& window() const { return *window_; }
    MainWindow* operator->() const { return window_.get(); }
    ScriptedPrompter& prompter() const { return *prompter_; }
    NamingForm& form() const;
    PreviewPanel& panel() const;
    RenameFlow& flow() const;
    PresetRow& presets() const;

    // ---- Naming inputs ----------------------------------------------------------
    void set_project(const QString& text);
    void set_clip_type(const QString& item);
    // Exactly `ids` active, in that order: the other chips are dropped on the
    // inactive bar, then each wanted chip is dropped at the end of the active bar.
    void set_active_elements(const std::vector<std::string>& ids);

    // ---- Fields and presets, by their buttons -----------------------------------
    // "+  Custom field" / "+  Iterator"; the new field's id.
    std::string add_custom_field();
    std::string add_iterator_field();
    // Answers the name question with `name`, then clicks "Save".
    void save_preset(const QString& name);
    // Selects `name` in the presets drop-down (false when it is not there), then clicks "Load".
    bool load_preset(const QString& name);

    // ---- Preview, Apply and Undo, by their buttons ------------------------------
    void generate_preview();
    void apply();
    // Answers the undo question with `answer`, then clicks "↩ Undo Last Rename".
    void undo(Prompter::Answer answer = Prompter::Answer::Yes);
    // A label of the preview panel by its object name ("stale_warning", "dup_warning",
    // "orig_dup_warning").
    QLabel* preview_label(const char* object_name) const;
    // "Apply Renaming" and "↩ Undo Last Rename".
    QPushButton* apply_button() const;
    QPushButton* undo_button() const;
    bool apply_enabled() const;
    bool undo_enabled() const;
    int row_count() const;
    // Model row of the clip at `index` of `track` in the preview (-1: none).
    int row(const std::string& track, std::size_t index) const;
    // New name of that clip as it will be sent.
    QString new_name(const std::string& track, std::size_t index) const;
    // A click on its skip toggle, as the user makes it.
    void click_skip_toggle(const std::string& track, std::size_t index);
    // Double-clicks its new name, types `text` into the editor that opens and leaves
    // the editor open (Apply, or Return, sends it).
    void type_new_name(const std::string& track, std::size_t index, const QString& text);

private:
    std::shared_ptr<ScriptedPrompter> prompter_;
    std::unique_ptr<MainWindow> window_;
};

} // namespace mql::test
