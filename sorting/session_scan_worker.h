#pragma once
// One background scan of the session's media for the sort dialog: export and
// parse the selected tracks' EDLs, enumerate the timeline files and clips,
// match them. Used once: created per scan, moved to its own thread, deleted
// after `finished`.
#include "ptsl/feature_host.h"
#include "timeline/clip_data.h"
#include "timeline/session_media.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace mql {

// What one scan found: the parsed clip data, the resolved map and the stats (empty
// on failure), and the error text (empty on success). Crossing threads as one named
// value: a queued signal's argument type is named after the type itself, and GCC
// spells a template such as `ResolvedMap` differently from one translation unit to
// the next (by how `std::vector<std::string>` was first written there), which gave
// the one type two differently sized meta-type names in one program.
struct ScanOutcome {
    ClipData clip_data;
    ResolvedMap resolved;
    ScanStats stats;
    QString error;  // empty on success
};

inline constexpr const char* EDL_EXPORT_FAILED_PREFIX = "EDL export failed: ";

class SessionScanWorker : public QObject {
    Q_OBJECT
public:
    SessionScanWorker(ClientSource client, std::string edl_path, double timeout_s = SORT_SCAN_TIMEOUT_S);

public slots:
    // Does the whole scan and emits `finished` exactly once; never throws.
    void run();

signals:
    void finished(const mql::ScanOutcome& outcome);

private:
    ClientSource client_;
    std::string edl_path_;
    double timeout_s_;
};

// Registers the scan's value types for queued connections (idempotent).
void register_scan_types();

} // namespace mql

Q_DECLARE_METATYPE(mql::ScanOutcome)
