/*
 * Runs one scan in order: read_selection gathers the clip data and the media, _build_resolved_map
 * matches them, and one finished signal carries the outcome. A failure reported by either step
 * travels as error text in that same signal. The constructor registers ScanOutcome first, so that
 * the signal can be queued between threads.
 */
#include "sorting/session_scan_worker.h"

#include "timeline/selection.h"

#include <exception>

namespace mql {

void register_scan_types()
{
    qRegisterMetaType<mql::ScanOutcome>();
}

SessionScanWorker::SessionScanWorker(ClientSource client, std::string edl_path, double timeout_s)
    : client_(std::move(client)), edl_path_(std::move(edl_path)), timeout_s_(timeout_s)
{
    register_scan_types();
}

void SessionScanWorker::run()
{
    SelectionRequest request;
    request.edl_path = edl_path_;
    request.with_media = true;
    request.media_timeout_s = timeout_s_;
    Selection selection;
    try {
        selection = read_selection(client_ ? client_() : nullptr, request);
    } catch (...) {
        selection.failure = CallFailure{"unknown error", std::nullopt, false};
    }
    if (selection.failure) {
        const QString text = QString::fromStdString(selection.failure->message);
        // A failure in the media step still hands over the clip data; one in another step sends
        // none and puts the export prefix before the text.
        if (selection.failed_step == Selection::Step::Media) emit finished({selection.clip_data, {}, {}, text});
        else emit finished({{}, {}, {}, QString::fromLatin1(EDL_EXPORT_FAILED_PREFIX) + text});
        return;
    }

    ResolveResult result;
    try {
        result = _build_resolved_map(selection.clip_data, selection.media, selection.media_started);
    } catch (const std::exception& e) {
        emit finished({selection.clip_data, {}, {}, QString::fromStdString(e.what())});
        return;
    }
    emit finished({selection.clip_data, result.resolved, result.stats, QString()});
}

} // namespace mql
