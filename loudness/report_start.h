#pragma once
// The start of a loudness report, without a widget: the selected tracks read
// with the session's media (timeline/selection.h), their clips matched to their
// audio files, and the session's name for the report's title. Runs off the
// interface thread (the window waits for it); everything comes back by value.
#include "loudness/clip_resolution.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace mql {

struct ReportStart {
    ClipFileMap clips;                 // empty when nothing resolved (or on failure)
    SessionMeta meta;                  // the export's header
    QString session_name;              // empty when Pro Tools gave none (the title says "Session")
    std::optional<CallFailure> error;  // why the selection could not be read
};

// Resolves the clips (each media request with `timeout_s`); asks for the
// session's name only when there are clips to measure. Never throws; a null
// client fails as not connected.
ReportStart start_loudness_report(const std::shared_ptr<PTSLClient>& client, const std::string& edl_path,
                                  double timeout_s = SORT_SCAN_TIMEOUT_S);

} // namespace mql
