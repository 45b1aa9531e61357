/*
 * Exports the selected tracks' EDLs, parses the text once and, on request, lists the session's
 * media, stopping at the first failure. The step marker moves forward before each call, so
 * whichever call throws is already named when the catch block stores the failure.
 */
#include "timeline/selection.h"

#include "timeline/edl_parser.h"
#include "timeline/session_export.h"

#include <exception>

namespace mql {

namespace {

CallFailure unknown_failure() { return CallFailure{"unknown error", std::nullopt, false}; }

} // namespace

Selection read_selection(const std::shared_ptr<PTSLClient>& client, const SelectionRequest& request)
{
    Selection out;
    if (!client) {
        out.failure = not_connected_failure(NOT_CONNECTED_ERROR);
        return out;
    }
    out.failed_step = Selection::Step::Export;
    try {
        export_track_edl(*client, request.edl_path);
        out.failed_step = Selection::Step::Parse;
        SessionInfo info = parse_session_info(request.edl_path);
        out.clip_data = std::move(info.clip_data);
        out.meta = info.meta;
    } catch (const std::exception& e) {
        out.failure = call_failure(e);
        return out;
    } catch (...) {
        out.failure = unknown_failure();
        return out;
    }
    if (!request.with_media) return out;
    // After a success the marker simply keeps the last step begun, so it means something only
    // together with a failure.
    out.failed_step = Selection::Step::Media;
    out.media_started = ScanClock::now();
    try {
        out.media = enumerate_session_media(*client, request.media_timeout_s);
    } catch (const std::exception& e) {
        out.failure = call_failure(e);
    } catch (...) {
        out.failure = unknown_failure();
    }
    return out;
}

} // namespace mql
