#pragma once
// "Loudness Report...": checks that an analysis can run, resolves the clips of
// the tracks selected in Pro Tools to their audio files, asks for the analysis
// options and opens the report dialog. The Pro Tools sequence (loudness/
// report_start.h) runs off the interface thread while the window waits for it.
#include "loudness/clip_file_map.h"
#include "report/ui/loudness_report_dialog.h"

#include <QString>

#include <functional>
#include <optional>

namespace mql {

struct FeatureHost;

// Seams for tests; empty members use the application's own.
struct LoudnessReportHooks {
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

void open_loudness_report(QWidget* parent, const FeatureHost& host, const LoudnessReportHooks& hooks = {});

} // namespace mql
