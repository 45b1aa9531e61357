#include "naming/ui/rename_flow.h"

#include "naming/rename_ops.h"
#include "naming/rename_runner.h"
#include "naming/ui/naming_form.h"
#include "naming/ui/preview_panel.h"
#include "ptsl/feature_host.h"
#include "timeline/selection.h"
#include "timeline/session_export.h"
#include "ui/failure_report.h"
#include "ui/prompter.h"
#include "ui/screen.h"

#include <QApplication>
#include <QWidget>

#include <exception>
#include <iostream>
#include <memory>
#include <optional>

namespace mql {

namespace {
const QString LEVEL_WARNING = QStringLiteral("warning");
const QString LEVEL_ERROR = QStringLiteral("error");
const QString LEVEL_INFO = QStringLiteral("info");
} // namespace

RenameFlow::RenameFlow(Parts parts, QObject* parent) : QObject(parent), parts_(parts)
{
    PreviewPanel* panel = parts_.panel;
    connect(panel, &PreviewPanel::apply_requested, this, &RenameFlow::apply_renaming);
    connect(panel, &PreviewPanel::undo_requested, this, &RenameFlow::undo_renaming);
    connect(panel, &PreviewPanel::warnings_changed, this, &RenameFlow::_on_warnings_changed);
    connect(parts_.form, &NamingForm::settings_changed, this, &RenameFlow::on_settings_changed);
    connect(parts_.form, &NamingForm::highlight_changed, panel, [panel](const QString& id) {
        panel->set_highlighted_element(id.isEmpty() ? std::nullopt : std::optional(id.toStdString()));
    });
    if (parts_.host->watch_connection)
        parts_.host->watch_connection(this, [this](bool connected) { _on_connection_changed(connected); });
}

void RenameFlow::set_apply_btn_state(bool enabled) { parts_.panel->set_apply_enabled(enabled); }

void RenameFlow::on_settings_changed()
{
    // Before the first preview there are no rows that could be out of date.
    if (!preview_shown_) return;
    parts_.panel->set_stale(true);
    // Disabling the button alone would not last: toggling a skip emits warnings_changed, and
    // _on_warnings_changed would switch Apply on again if this flag were still set.
    preview_applicable_ = false;
    set_apply_btn_state(false);
}

void RenameFlow::_on_connection_changed(bool connected)
{
    // A lost connection disables Apply while the preview panel is visible.
    if (!connected && preview_shown_) {
        // Nothing sets the flag again when the connection returns; Apply needs a newly generated
        // preview.
        preview_applicable_ = false;
        set_apply_btn_state(false);
    }
}

void RenameFlow::_report_connection_lost(const QString& log_msg)
{
    if (parts_.host->apply_pt_status) parts_.host->apply_pt_status(false);
    report_failure(*parts_.host->prompter, log_msg, LEVEL_WARNING, QStringLiteral("Pro Tools Not Connected"), not_connected_text());
}

void RenameFlow::build_preview_rows()
{
    parts_.panel->set_highlighted_element(parts_.form->highlighted_element());
    parts_.panel->build_rows(clip_data_, parts_.form->naming_inputs());
}

void RenameFlow::generate_preview()
{
    Prompter& prompter = *parts_.host->prompter;
    const std::shared_ptr<PTSLClient> client = _connected_client();
    Selection selection;
    run_sequence(*parts_.host, QStringLiteral("exporting the selected tracks"), [&](StopToken) {
        selection = read_selection(client, SelectionRequest{session_info_path()});
    });
    if (selection.failure) {
        const CallFailure& failure = *selection.failure;
        const QString err = QString::fromStdString(failure.message);
        if (qgetenv("MQL_DEBUG_EDL") == "1") std::cout << "[MQL_DEBUG_EDL] preview failed: " << failure.message << std::endl;
        if (failure.connection_lost()) {
            _report_connection_lost(QStringLiteral("Preview generation failed: Pro Tools not connected."));
        } else if (failure.kind == PtslErrorKind::Cancelled) {
            log_outcome(QStringLiteral("Preview generation stopped: Pro Tools did not answer the export."), LEVEL_WARNING);
            prompter.warning(QStringLiteral("Preview Stopped"), QStringLiteral("Stopped waiting for Pro Tools: no preview was made."));
        } else {
            report_failure(prompter, QStringLiteral("Preview generation failed: %1").arg(err), LEVEL_ERROR,
                           QStringLiteral("Error"), err);
        }
        return;
    }
    clip_data_ = std::move(selection.clip_data);
    // Apply stays off while the rows are built; the duplicate checks decide after.
    preview_applicable_ = false;
    build_preview_rows();

    preview_shown_ = true;
    emit preview_opened();
    parts_.panel->set_stale(false);
    preview_applicable_ = true;
    // A preview without clips has nothing to apply (and an Apply would only
    // put an empty record in the place of the last one).
    set_apply_btn_state(!parts_.panel->warnings().any() && parts_.panel->row_count() > 0);

    // The new rows get their sizes; user input waits until the preview is shown.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    _widen_for_preview();
}

void RenameFlow::_widen_for_preview()
{
    QWidget* window = parts_.window;
    // Wide enough for the widest row where the screen allows; narrower, the list scrolls.
    const int wanted = parts_.panel->required_width(window->fontMetrics());
    const int available = available_screen_size().value_or(QSize(100000, 0)).width();
    // Beside what stands left of the panel (more while the form scrolls).
    const int beside = std::max(parts_.beside_preview ? parts_.beside_preview() : 0,
                                parts_.panel->mapTo(window, QPoint(0, 0)).x());
    window->resize(std::max(window->minimumWidth(), std::min(beside + wanted, available - 40)), window->height());
    keep_on_screen(window);
}

void RenameFlow::_on_warnings_changed()
{
    // Skipping the clashing clips (or renaming one of them) lets the user go on; a
    // new clash stops Apply.
    if (!preview_applicable_) return;
    set_apply_btn_state(!parts_.panel->warnings().any() && parts_.panel->row_count() > 0);
}

void RenameFlow::_show(const UserMessage& message)
{
    Prompter& prompter = *parts_.host->prompter;
    switch (message.kind) {
    case UserMessage::Kind::Information: prompter.information(message.title, message.text); break;
    case UserMessage::Kind::Warning: prompter.warning(message.title, message.text); break;
    case UserMessage::Kind::Critical: prompter.critical(message.title, message.text); break;
    }
}

void RenameFlow::_take_outcome(const RenameOutcome& outcome)
{
    if (outcome.connection_lost && parts_.host->apply_pt_status) parts_.host->apply_pt_status(false);
    // Every row says what became of it (an Apply's outcome has one per row).
    if (!outcome.rows.empty()) parts_.panel->show_outcomes(outcome.rows);
    if (outcome.preview_stale) {
        // Clips were renamed: these rows no longer match Pro Tools.
        preview_applicable_ = false;
        set_apply_btn_state(false);
    }
    // Undo replays the undo file: it is offered only while that file describes
    // what it would revert.
    if (outcome.undo_offered) parts_.panel->set_undo_enabled(*outcome.undo_offered);
    if (outcome.message) _show(*outcome.message);
}

std::shared_ptr<PTSLClient> RenameFlow::_connected_client()
{
    try {
        if (parts_.host->ensure_connection) parts_.host->ensure_connection();
        return parts_.host->client ? parts_.host->client() : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

RenameRunner::Host RenameFlow::_runner_host(StopToken stop)
{
    RenameRunner::Host host;
    host.stop_requested = [stop] { return stop.stop_requested(); };
    return host;
}

void RenameFlow::apply_renaming()
{
    const std::vector<RenameRow> rows = parts_.panel->rename_rows();
    const std::shared_ptr<PTSLClient> client = _connected_client();
    RenameOutcome outcome;
    run_sequence(*parts_.host, QStringLiteral("renaming clips"), [&](StopToken stop) {
        outcome = RenameRunner(_runner_host(stop)).apply(client, rows);
    });
    _take_outcome(outcome);
}

void RenameFlow::undo_renaming()
{
    Prompter& prompter = *parts_.host->prompter;
    const std::optional<UndoState> state = read_undo_state(undo_state_path());
    if (!state || state->empty()) {
        prompter.warning(QStringLiteral("Undo"), QStringLiteral("No undo state found."));
        return;
    }
    if (prompter.question(QStringLiteral("Undo Rename"),
                          QStringLiteral("Restore all clips to their names before the last Apply?"),
                          Prompter::YesButton | Prompter::CancelButton, Prompter::Answer::Cancel)
        != Prompter::Answer::Yes)
        return;

    const std::shared_ptr<PTSLClient> client = _connected_client();
    RenameOutcome outcome;
    run_sequence(*parts_.host, QStringLiteral("undoing the last renaming"), [&](StopToken stop) {
        outcome = RenameRunner(_runner_host(stop)).undo(client, *state);
    });
    // Restored clips: the marks of the Apply no longer say what Pro Tools has.
    if (outcome.result.renamed > 0) parts_.panel->show_outcomes({});
    _take_outcome(outcome);
}

} // namespace mql
