#pragma once
// One background scan of the session's media for the sort dialog: export and
// parse the selected tracks' EDLs, enumerate the timeline files and clips,
// match them. Used once: created per scan, moved to its own thread, deleted
// after `finished`.
#include "ptsl/ptsl_client.h"
#include "timeline/clip_data.h"
#include "timeline/session_media.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

Q_DECLARE_METATYPE(mql::ClipData)
Q_DECLARE_METATYPE(mql::ResolvedMap)
Q_DECLARE_METATYPE(mql::ScanStats)

namespace mql {

inline constexpr const char* EDL_EXPORT_FAILED_PREFIX = "EDL export failed: ";

// The current PTSL client (replaced whole by the connection supervision). Called on
// the worker's thread: the source must be safe to call from any thread.
using ClientSource = std::function<std::shared_ptr<PTSLClient>()>;

class SessionScanWorker : public QObject {
    Q_OBJECT
public:
    SessionScanWorker(ClientSource client, std::string edl_path, double timeout_s = SORT_SCAN_TIMEOUT_S);

public slots:
    // Does the whole scan and emits `finished` exactly once; never throws.
    void run();

signals:
    // Clip data, resolved map, stats (empty on failure) and the error text (empty on success).
    void finished(const mql::ClipData& clip_data, const mql::ResolvedMap& resolved,
                  const mql::ScanStats& stats, const QString& error);

private:
    ClientSource client_;
    std::string edl_path_;
    double timeout_s_;
};

// Registers the scan's value types for queued connections (idempotent).
void register_scan_types();

} // namespace mql
