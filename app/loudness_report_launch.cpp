/*
 * Runs the loudness report from start to finish on the interface thread. It first checks that the
 * classifier library loads, then has the clips, session name and header read from Pro Tools in one
 * sequence, and after that shows the options dialog and the report dialog. A failed step ends the
 * run with a message, while cancelling the options ends it silently. Errors from Pro Tools travel
 * as data in ReportStart, so the launcher can tell a lost connection from an empty selection.
 */
#include "app/loudness_report_launch.h"

#include "naming/rename_ops.h"

#include "loudness/report_start.h"
#include "ptsl/feature_host.h"
#include "loudness/ui/analysis_options_dialog.h"
#include "loudness/voxa_binding.h"
#include "ptsl/pt_commands.h"
#include "timeline/edl_parser.h"
#include "timeline/session_export.h"
#include "ui/failure_report.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QCursor>

#include <exception>

namespace mql {

namespace {

// Shows the wait cursor while the interface thread waits on Pro Tools.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so this push needs exactly one matching pop. The
    // destructor gives it on every way out of the scope, exceptions included.
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void log_to(const FeatureHost& host, const QString& message, const QString& level)
{
    if (host.log) host.log(message, level);
    else log_outcome(message, level);
}

} // namespace


// Loading is tried for real: _get_lib() throws when it fails, and the exception's text becomes the
// detail shown to the user.
std::optional<MissingDependency> find_missing_dependency()
{
    try {
        (void)_get_lib();
    } catch (const std::exception& e) {
        return MissingDependency{QStringLiteral("libvoxa"), QString::fromStdString(e.what())};
    }
    return std::nullopt;
}

static ReportStart read_report_start(const FeatureHost& host)
{
    std::shared_ptr<PTSLClient> client;
    // A failure to connect is not reported here. The client may stay null and the sequence still
    // runs, so that the outcome reaches the caller through start.error.
    try {
        if (host.ensure_connection) host.ensure_connection();
        client = host.client ? host.client() : nullptr;
    } catch (...) {
    }
    ReportStart start;
    {
        WaitCursor wait;
        run_sequence(host, QStringLiteral("reading the selected tracks"),
                     [&](StopToken) { start = start_loudness_report(client, session_info_path()); });
    }
    if (start.error) {
        log_to(host, QStringLiteral("Loudness clip resolve failed: ") + QString::fromStdString(start.error->message),
             QStringLiteral("error"));
        // Tells the supervision at once, so the status in the header need not wait for its next
        // check.
        if (start.error->connection_lost() && host.apply_pt_status) host.apply_pt_status(false);
        // Clips from a failed read are dropped, so the caller's test for an empty map also covers
        // errors other than a lost connection.
        start.clips = {};
    }
    return start;
}

void open_loudness_report(QWidget* parent, const FeatureHost& host, const LoudnessReportHooks& hooks)
{
    Prompter& prompter = *host.prompter;

    // Components loaded at run time, before anything is asked of Pro Tools.
    std::optional<MissingDependency> missing;
    if (hooks.missing_dependency) {
        // The hook supplies a name only; the empty detail leaves the bracketed reason out of the
        // message below.
        if (std::optional<QString> name = hooks.missing_dependency()) missing = MissingDependency{*name, {}};
    } else {
        missing = find_missing_dependency();
    }
    if (missing) {
        log_to(host, QStringLiteral("Loudness report unavailable: missing dependency ") + missing->name,
                    QStringLiteral("warning"));
        QString text = QStringLiteral("The loudness analysis needs a component that could not be loaded:\n\n%1")
                           .arg(missing->name);
        if (!missing->detail.isEmpty()) text += QStringLiteral("\n(%1)").arg(missing->detail);
        text += QStringLiteral("\n\nReinstall the application to restore it.");
        prompter.critical(QStringLiteral("Missing Dependencies"), text);
        return;
    }

    // 1. The clips of the selected tracks, and the session's name.
    ReportStart start = read_report_start(host);
    ClipFileMap clips = std::move(start.clips);
    // Without Pro Tools there are no clips to find: say what is wrong, as renaming does.
    if (start.error && start.error->connection_lost()) {
        log_to(host, QStringLiteral("Loudness report failed: Pro Tools not connected."), QStringLiteral("warning"));
        prompter.critical(QStringLiteral("Pro Tools Not Connected"), not_connected_text());
        return;
    }
    if (clips.empty()) {
        prompter.warning(QStringLiteral("No Clips"),
                         QStringLiteral("No clips found on selected tracks.\n\nMake sure Pro Tools is connected, a "
                                        "session is open, and the tracks you want to analyse are selected in Pro Tools."));
        return;
    }

    // 2. The session's name (asked for with the clips).
    const QString session_name = start.session_name;

    // 3. What to measure.
    AnalysisOptions opts;
    {
        AnalysisOptionsDialog dialog(parent);
        if (dialog.exec() != QDialog::Accepted) return;
        // Options are stored only after the dialog was accepted, so cancelling leaves the saved
        // ones as they were.
        opts = dialog.get_opts();
        AnalysisOptionsDialog::save_opts(opts);
    }

    // 4. The session header of the export made in step 1 (parsed with its clips).
    const SessionMeta session_meta = start.meta;

    // 5. The report.
    ReportDialogHooks report_hooks = hooks.report;
    // The clips are moved into the dialog, so the local map must not be used after this.
    LoudnessReportDialog dialog(std::move(clips), session_name.isEmpty() ? QStringLiteral("Session") : session_name,
                                session_meta, opts, prompter, parent, std::move(report_hooks));
    dialog.exec();
}

} // namespace mql
