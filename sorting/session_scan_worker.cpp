#include "sorting/session_scan_worker.h"

#include "timeline/edl_parser.h"
#include "timeline/session_export.h"

#include <exception>
#include <stdexcept>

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

namespace {

std::shared_ptr<PTSLClient> take_client(const ClientSource& source)
{
    std::shared_ptr<PTSLClient> c = source ? source() : nullptr;
    if (!c) throw std::runtime_error("Pro Tools is not connected.");
    return c;
}

QString text_of(const std::exception& e) { return QString::fromStdString(e.what()); }

} // namespace

void SessionScanWorker::run()
{
    ClipData clip_data;
    try {
        std::shared_ptr<PTSLClient> c = take_client(client_);
        export_track_edl(*c, edl_path_);
        clip_data = parse_edl(edl_path_);
    } catch (const std::exception& e) {
        emit finished({{}, {}, {}, QString::fromLatin1(EDL_EXPORT_FAILED_PREFIX) + text_of(e)});
        return;
    } catch (...) {
        emit finished({{}, {}, {}, QString::fromLatin1(EDL_EXPORT_FAILED_PREFIX) + QStringLiteral("unknown error")});
        return;
    }

    const ScanClock::time_point t0 = ScanClock::now();
    SessionMediaMaps maps;
    try {
        std::shared_ptr<PTSLClient> c = take_client(client_);
        maps = enumerate_session_media(*c, timeout_s_);
    } catch (const std::exception& e) {
        emit finished({clip_data, {}, {}, text_of(e)});
        return;
    } catch (...) {
        emit finished({clip_data, {}, {}, QStringLiteral("unknown error")});
        return;
    }

    ResolveResult result;
    try {
        result = _build_resolved_map(clip_data, maps, t0);
    } catch (const std::exception& e) {
        emit finished({clip_data, {}, {}, text_of(e)});
        return;
    }
    emit finished({clip_data, result.resolved, result.stats, QString()});
}

} // namespace mql
