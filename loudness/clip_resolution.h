#pragma once
// Turns the clips on the tracks selected in Pro Tools into the clip file map the
// loudness worker measures: the session-info text is exported afresh, parsed,
// the session's media enumerated, and every clip matched to its channel files.
#include "loudness/clip_file_map.h"
#include "ptsl/ptsl_client.h"
#include "timeline/clip_data.h"
#include "timeline/session_media.h"

#include <optional>
#include <string>

namespace mql {

// One entry per display name (the clip name without channel suffix), in the order
// in which clips first resolve; the track and start of the first clip that gave
// the entry; paths widened to every channel file and sorted. Clips whose files
// are not found are left out.
ClipFileMap build_clip_file_map(const ClipData& clip_data, const SessionMediaMaps& maps);

struct ClipResolution {
    ClipFileMap clips;                 // empty on failure
    SessionMeta meta;                  // the export's header
    std::optional<CallFailure> error;  // why export, parse or enumeration failed
};

// Reads the selection with its media (timeline/selection.h; each media request
// with `timeout_s`), then builds the map. Never throws: a failure gives an empty
// map and its failure; a null client fails as not connected.
ClipResolution resolve_clips_for_analysis(const std::shared_ptr<PTSLClient>& client, const std::string& edl_path,
                                          double timeout_s = SORT_SCAN_TIMEOUT_S);

} // namespace mql
