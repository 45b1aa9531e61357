#include "naming/ui/rename_flow.h"

#include "naming/rename_ops.h"
#include "naming/ui/naming_form.h"
#include "naming/ui/preview_panel.h"
#include "ptsl/connection_supervisor.h"
#include "ptsl/ptsl_client.h"
#include "timeline/edl_parser.h"
#include "timeline/session_export.h"
#include "ui/blocking_call_guard.h"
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
    connect(parts_.supervisor, &ConnectionSupervisor::connection_changed, this, &RenameFlow::_on_connection_changed);
}

void RenameFlow::set_apply_btn_state(bool enabled) { parts_.panel->set_apply_enabled(enabled); }

void RenameFlow::on_settings_changed()
{
    if (!preview_shown_) return;
    parts_.panel->set_stale(true);
    preview_applicable_ = false;
    set_apply_btn_state(false);
}

void RenameFlow::_on_connection_changed(bool connected)
{
    // A lost connection disables Apply while the preview panel is visible.
    if (!connected && preview_shown_) {
        preview_applicable_ = false;
        set_apply_btn_state(false);
    }
}

void RenameFlow::_report_connection_lost(const QString& log_msg)
{
    parts_.supervisor->apply_status(false);
    report_failure(*parts_.prompter, log_msg, LEVEL_WARNING, QStringLiteral("Pro Tools Not Connected"), not_connected_text());
}

void RenameFlow::build_preview_rows()
{
    parts_.panel->set_highlighted_element(parts_.form->highlighted_element());
    parts_.panel->build_rows(clip_data_, parts_.form->naming_inputs());
}

void RenameFlow::generate_preview()
{
    try {
        const std::string path = session_info_path();
        {
            // Clicks made while Pro Tools exports never act afterwards.
            BlockingCallGuard guard;
            parts_.supervisor->ensure_connected();
            const std::shared_ptr<PTSLClient> client = parts_.supervisor->client();
            export_track_edl(*client, path);
        }
        clip_data_ = parse_edl(path);
        // Apply stays off while the rows are built; the duplicate checks decide after.
        preview_applicable_ = false;
        build_preview_rows();

        preview_shown_ = true;
        emit preview_opened();
        parts_.panel->set_stale(false);
        preview_applicable_ = true;
        set_apply_btn_state(!parts_.panel->warnings().any());

        // The new rows get their sizes; user input waits until the preview is shown.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        _widen_for_preview();
    } catch (const std::exception& e) {
        const std::string err = e.what();
        if (qgetenv("MQL_DEBUG_EDL") == "1") std::cout << "[MQL_DEBUG_EDL] preview failed: " << err << std::endl;
        if (call_failure(e).connection_lost()) {
            _report_connection_lost(QStringLiteral("Preview generation failed: Pro Tools not connected."));
        } else {
            report_failure(*parts_.prompter, QStringLiteral("Preview generation failed: %1").arg(QString::fromStdString(err)),
                           LEVEL_ERROR, QStringLiteral("Error"), QString::fromStdString(err));
        }
    }
}

void RenameFlow::_widen_for_preview()
{
    QWidget* window = parts_.window;
    // Wide enough for the widest row where the screen allows; narrower, the list scrolls.
    const int wanted = parts_.panel->required_width(window->fontMetrics());
    const int available = available_screen_size().value_or(QSize(100000, 0)).width();
    window->resize(std::max(window->minimumWidth(), std::min(591 + wanted, available - 40)), window->height());
}

void RenameFlow::_on_warnings_changed()
{
    // Skipping the clashing clips (or renaming one of them) lets the user go on; a
    // new clash stops Apply.
    if (!preview_applicable_) return;
    set_apply_btn_state(!parts_.panel->warnings().any());
}

void RenameFlow::apply_renaming()
{
    RenameRunResult result;
    try {
        BlockingCallGuard guard;
        parts_.supervisor->ensure_connected();
        const std::shared_ptr<PTSLClient> client = parts_.supervisor->client();
        result = apply_renames(*client, parts_.panel->rename_rows());
    } catch (const std::exception& e) {
        result.error = call_failure(e);
    }

    // The renames made are recorded even when the run stopped on a failure. A run
    // that failed before renaming anything leaves the previous undo state alone.
    std::optional<std::string> write_error;
    if (!result.error || result.renamed > 0) write_error = write_undo_state(undo_state_path(), result.undo);
    if (result.renamed > 0) {
        // Clips were renamed: these rows no longer match Pro Tools.
        preview_applicable_ = false;
        set_apply_btn_state(false);
    }
    // Undo replays the undo file: it is offered only while that file describes
    // the last Apply. A failed write leaves an older file, whose clip names the
    // renames just made may have changed.
    if (write_error) parts_.panel->set_undo_enabled(false);
    else if (result.renamed > 0) parts_.panel->set_undo_enabled(true);

    Prompter& prompter = *parts_.prompter;
    if (result.error) {
        const std::string& err = result.error->message;
        switch (classify_apply_failure(*result.error)) {
        case RenameFailure::Connection:
            _report_connection_lost(QStringLiteral("Rename apply failed: Pro Tools not connected."));
            break;
        case RenameFailure::Duplicate:
            report_failure(prompter, QStringLiteral("Rename apply failed: duplicate clip name rejected by Pro Tools."),
                           LEVEL_WARNING, QStringLiteral("Duplicate Clip Name"), duplicate_rejected_text());
            break;
        case RenameFailure::Other:
            report_failure(prompter, QStringLiteral("Rename apply failed: %1").arg(QString::fromStdString(err)), LEVEL_ERROR,
                           QStringLiteral("Error"), QString::fromStdString(err));
            break;
        }
    }
    if (write_error) {
        report_failure(prompter, QStringLiteral("Rename apply failed: %1").arg(QString::fromStdString(*write_error)),
                       LEVEL_ERROR, QStringLiteral("Error"), QString::fromStdString(*write_error));
    }
    if (result.error || write_error) return;

    log_outcome(QStringLiteral("Renamed %1 clip(s).").arg(result.renamed), LEVEL_INFO);
    if (!result.refused.empty()) {
        log_outcome(QStringLiteral("Pro Tools refused to rename %1 clip(s) entirely (clip name and file both "
                                   "untouched): %2")
                        .arg(result.refused.size())
                        .arg(join_names(result.refused)),
                    LEVEL_ERROR);
    }
    prompter.information(QStringLiteral("Done!"), apply_done_text(result));
    preview_applicable_ = false;
    set_apply_btn_state(false);
    parts_.panel->set_undo_enabled(true);
}

void RenameFlow::undo_renaming()
{
    Prompter& prompter = *parts_.prompter;
    const std::optional<UndoState> state = read_undo_state(undo_state_path());
    if (!state) {
        prompter.warning(QStringLiteral("Undo"), QStringLiteral("No undo state found."));
        return;
    }
    if (prompter.question(QStringLiteral("Undo Rename"),
                          QStringLiteral("Restore all clips to their names before the last Apply?"),
                          Prompter::YesButton | Prompter::CancelButton, Prompter::Answer::Cancel)
        != Prompter::Answer::Yes)
        return;

    UndoRun run;
    RenameRunResult& result = run.result;
    try {
        BlockingCallGuard guard;
        parts_.supervisor->ensure_connected();
        const std::shared_ptr<PTSLClient> client = parts_.supervisor->client();
        run = undo_from_file(*client, undo_state_path(), *state);
    } catch (const std::exception& e) {
        result.error = call_failure(e);
    }
    if (run.write_error) {
        // The file still lists clips restored just now: a retry would fail on them.
        parts_.panel->set_undo_enabled(false);
        report_failure(prompter, QStringLiteral("Undo failed: %1").arg(QString::fromStdString(*run.write_error)),
                       LEVEL_ERROR, QStringLiteral("Undo Error"), QString::fromStdString(*run.write_error));
    }
    if (result.error) {
        const std::string& err = result.error->message;
        if (result.error->connection_lost()) {
            _report_connection_lost(QStringLiteral("Undo failed: Pro Tools not connected."));
        } else {
            report_failure(prompter, QStringLiteral("Undo failed: %1").arg(QString::fromStdString(err)), LEVEL_ERROR,
                           QStringLiteral("Undo Error"), QString::fromStdString(err));
        }
        return;
    }
    log_outcome(QStringLiteral("Undo restored %1 clip(s).").arg(result.renamed), LEVEL_INFO);
    if (!result.refused.empty()) {
        log_outcome(QStringLiteral("Undo could not restore %1 clip(s): %2")
                        .arg(result.refused.size())
                        .arg(join_names(result.refused)),
                    LEVEL_ERROR);
    }
    prompter.information(QStringLiteral("Undo Complete"), undo_done_text(result));
    parts_.panel->set_undo_enabled(false);
}

} // namespace mql
