#pragma once
// The tracks selected in Pro Tools, read once for whichever feature asks:
// Pro Tools exports their EDLs as a session-info text, the text is parsed once
// (clips and header) and, where asked, the session's media are listed (timeline
// files and clips, for matching clips to their audio files). Renaming, the
// loudness report and the sort scan all read the selection here.
//
// Widget-free; blocks its thread for the Pro Tools calls; safe on any thread.
#include "ptsl/ptsl_client.h"
#include "timeline/clip_data.h"
#include "timeline/session_media.h"

#include <memory>
#include <optional>
#include <string>

namespace mql {

inline constexpr const char* NOT_CONNECTED_ERROR = "Pro Tools is not connected.";

struct SelectionRequest {
    std::string edl_path;  // where Pro Tools writes the session-info text
    bool with_media = false;
    double media_timeout_s = SORT_SCAN_TIMEOUT_S;  // each of the two media requests
};

struct Selection {
    enum class Step { Export, Parse, Media };

    ClipData clip_data;  // also kept when only the media listing failed
    SessionMeta meta;
    SessionMediaMaps media;                 // when asked for and listed
    ScanClock::time_point media_started{};  // when the media listing began
    std::optional<CallFailure> failure;     // what stopped the reading, if anything
    Step failed_step = Step::Export;        // where (with `failure`)

    bool ok() const { return !failure; }
};

// Reads the selection through `client`; a null client fails at once as not
// connected. Never throws: a failure is kept with its step.
Selection read_selection(const std::shared_ptr<PTSLClient>& client, const SelectionRequest& request);

} // namespace mql
