#include "app/loudness_report_launch.h"

#include "app/main_window.h"
#include "loudness/clip_resolution.h"
#include "loudness/ffmpeg_command.h"
#include "loudness/ui/analysis_options_dialog.h"
#include "loudness/voxa_binding.h"
#include "ptsl/pt_commands.h"
#include "timeline/edl_parser.h"
#include "timeline/session_export.h"
#include "ui/blocking_call_guard.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>

#include <exception>

namespace mql {

namespace {

// Shows the wait cursor while the interface thread waits on Pro Tools.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QString session_name_of(MainWindow& window)
{
    try {
        BlockingCallGuard guard;
        const std::shared_ptr<PTSLClient> client = window.client();
        if (!client) return {};
        return QString::fromStdString(pt::session_name(*client));
    } catch (...) {
        // The report title falls back to "Session".
    }
    return {};
}

} // namespace

std::optional<MissingDependency> find_missing_dependency()
{
    try {
        (void)_get_lib();
    } catch (const std::exception& e) {
        return MissingDependency{QStringLiteral("libvoxa"), QString::fromStdString(e.what())};
    }
    return std::nullopt;
}

QString ffmpeg_missing_hint()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Download an LGPL Windows build from https://ffmpeg.org/download.html#build-windows\n"
                          "and place ffmpeg.exe at  ffmpeg_bin\\ffmpeg.exe  next to the app.");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Download a static macOS build from https://ffmpeg.org/download.html#build-mac\n"
                          "and place it at  ffmpeg_bin/ffmpeg  next to the app.");
#else
    return QStringLiteral("Install the Debian package ffmpeg (sudo apt install ffmpeg),\n"
                          "or place an FFmpeg executable at  ffmpeg_bin/ffmpeg  next to the app.");
#endif
}

ClipResolution _resolve_clips_for_analysis(MainWindow& window)
{
    ClipResolution resolution;
    {
        WaitCursor wait;
        BlockingCallGuard guard;
        window._ensure_pt_connection();
        resolution = resolve_clips_for_analysis(window.client(), session_info_path());
    }
    if (resolution.error) {
        window._log(QStringLiteral("Loudness clip resolve failed: ") + QString::fromStdString(resolution.error->message),
                    QStringLiteral("error"));
        if (resolution.error->connection_lost()) window._apply_pt_status(false);
        resolution.clips = {};
    }
    return resolution;
}

void open_loudness_report(MainWindow& window, const LoudnessReportHooks& hooks)
{
    Prompter& prompter = window.prompter();

    // Components loaded at run time, before anything is asked of Pro Tools.
    std::optional<MissingDependency> missing;
    if (hooks.missing_dependency) {
        if (std::optional<QString> name = hooks.missing_dependency()) missing = MissingDependency{*name, {}};
    } else {
        missing = find_missing_dependency();
    }
    if (missing) {
        window._log(QStringLiteral("Loudness report unavailable: missing dependency ") + missing->name,
                    QStringLiteral("warning"));
        QString text = QStringLiteral("The loudness analysis needs a component that could not be loaded:\n\n%1")
                           .arg(missing->name);
        if (!missing->detail.isEmpty()) text += QStringLiteral("\n(%1)").arg(missing->detail);
        text += QStringLiteral("\n\nReinstall the application to restore it.");
        prompter.critical(QStringLiteral("Missing Dependencies"), text);
        return;
    }

    // 1. FFmpeg.
    const QString ffmpeg =
        hooks.ffmpeg_path ? hooks.ffmpeg_path() : QString::fromStdString(default_ffmpeg_executable());
    const QFileInfo ffmpeg_info(ffmpeg);
    if (ffmpeg.isEmpty() || !ffmpeg_info.isFile() || !ffmpeg_info.isExecutable()) {
        window._log(QStringLiteral("Loudness report unavailable: ffmpeg not found at %1").arg(ffmpeg),
                    QStringLiteral("warning"));
        prompter.critical(QStringLiteral("ffmpeg Not Found"),
                          QStringLiteral("ffmpeg binary not found at:\n%1\n\n%2").arg(ffmpeg, ffmpeg_missing_hint()));
        return;
    }

    // 2. The clips of the selected tracks.
    ClipResolution resolution = _resolve_clips_for_analysis(window);
    ClipFileMap clips = std::move(resolution.clips);
    if (clips.empty()) {
        prompter.warning(QStringLiteral("No Clips"),
                         QStringLiteral("No clips found on selected tracks.\n\nMake sure Pro Tools is connected, a "
                                        "session is open, and the tracks you want to analyse are selected in Pro Tools."));
        return;
    }

    // 3. The session's name.
    const QString session_name = session_name_of(window);

    // 4. What to measure.
    AnalysisOptions opts;
    {
        AnalysisOptionsDialog dialog(&window);
        if (dialog.exec() != QDialog::Accepted) return;
        opts = dialog.get_opts();
        AnalysisOptionsDialog::save_opts(opts);
    }

    // 5. The session header of the export made in step 2 (parsed with its clips).
    const SessionMeta session_meta = resolution.meta;

    // 6. The report.
    ReportDialogHooks report_hooks = hooks.report;
    if (report_hooks.ffmpeg_executable.empty()) report_hooks.ffmpeg_executable = ffmpeg.toStdString();
    LoudnessReportDialog dialog(std::move(clips), session_name.isEmpty() ? QStringLiteral("Session") : session_name,
                                session_meta, opts, prompter, &window, std::move(report_hooks));
    dialog.exec();
}

} // namespace mql
