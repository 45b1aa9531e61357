#pragma once
// "Loudness Report...": checks that an analysis can run, resolves the clips of
// the tracks selected in Pro Tools to their audio files, asks for the analysis
// options and opens the report dialog. Runs on the interface thread; the Pro
// Tools calls block it, and user input made meanwhile is dropped.
#include "loudness/clip_file_map.h"
#include "loudness/clip_resolution.h"
#include "report/ui/loudness_report_dialog.h"

#include <QString>

#include <functional>
#include <optional>

namespace mql {

class MainWindow;

// Seams for tests; empty members use the application's own.
struct LoudnessReportHooks {
    // Where the FFmpeg executable is (or is expected).
    std::function<QString()> ffmpeg_path;
    // The first run-time component that cannot be loaded, with the reason; nullopt when all load.
    std::function<std::optional<QString>()> missing_dependency;
    // Handed to the report dialog.
    ReportDialogHooks report;
};

struct MissingDependency {
    QString name;    // the component ("libvoxa")
    QString detail;  // why it cannot be loaded
};
// The run-time components the analysis loads itself (the speech classifier
// library); nullopt when every one loads.
std::optional<MissingDependency> find_missing_dependency();

// The two lines after the FFmpeg path in the "ffmpeg Not Found" box.
QString ffmpeg_missing_hint();

// Exports, parses and enumerates afresh and builds the clip file map with the
// export's header; the map is empty on any failure (logged as "Loudness clip
// resolve failed: {message}").
ClipResolution _resolve_clips_for_analysis(MainWindow& window);

void open_loudness_report(MainWindow& window, const LoudnessReportHooks& hooks = {});

} // namespace mql
