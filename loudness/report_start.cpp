/*
 * Gathers what a loudness report needs before measuring, turning a failed session-name request
 * into an empty name instead of an exception.
 */
#include "loudness/report_start.h"

#include "ptsl/pt_commands.h"

#include <exception>

namespace mql {

ReportStart start_loudness_report(const std::shared_ptr<PTSLClient>& client, const std::string& edl_path,
                                  double timeout_s)
{
    ReportStart out;
    ClipResolution resolution = resolve_clips_for_analysis(client, edl_path, timeout_s);
    out.error = std::move(resolution.error);
    out.meta = resolution.meta;
    out.clips = std::move(resolution.clips);
    // The header is already copied, so a failure or an empty selection still returns it along with
    // the error.
    if (out.error || out.clips.empty()) return out;
    try {
        out.session_name = QString::fromStdString(pt::session_name(*client));
    } catch (const std::exception&) {
        // The report's title falls back to "Session".
    }
    return out;
}

} // namespace mql
