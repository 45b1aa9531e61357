#pragma once
// The commands Marquell sends to Pro Tools, each once: its PTSL name, its body,
// its deadline and the reply fields read. Nothing outside this folder writes a
// command name; every failure is a PtslError with its kind (ptsl_client.h).
//
// Each call blocks its thread until Pro Tools answers (or the deadline passes);
// safe from any thread, as the client is.
#include "ptsl/ptsl_client.h"

#include <optional>
#include <string>
#include <vector>

namespace mql::pt {

// Deadlines, in seconds.
inline constexpr double LIVENESS_TIMEOUT_S = 3.0;
inline constexpr double MEDIA_LIST_TIMEOUT_S = 120.0;  // each of the two media requests

// CId_GetPTSLVersion: a reply means Pro Tools is alive.
void check_alive(PTSLClient& client, double timeout_s = LIVENESS_TIMEOUT_S);

// CId_ExportSessionInfoAsText: the selected tracks' EDLs (samples, crossfades
// shown, UTF-8) written by Pro Tools to `output_path`. No deadline.
ojson export_session_info_body(const std::string& output_path,
                               const std::string& track_list_type = "SelectedTracksOnly");
void export_session_info(PTSLClient& client, const std::string& output_path,
                         const std::string& track_list_type = "SelectedTracksOnly");

// CId_RenameTargetClip: renames the clip called `clip_name` and its file. The
// warnings of a reply that carries only warnings (the clip was refused and keeps
// its name); empty when renamed. No deadline.
std::vector<std::string> rename_clip(PTSLClient& client, const std::string& clip_name, const std::string& new_name,
                                     std::optional<double> timeout_s = std::nullopt);

// CId_GetSessionName: the open session's name; empty when the reply has none.
std::string session_name(PTSLClient& client);

// CId_GetFileLocation of the timeline files, and CId_GetClipList: the replies as
// they come (timeline/session_media reads them).
ojson timeline_files_request();
ojson clip_list_request();
ojson timeline_files(PTSLClient& client, double timeout_s = MEDIA_LIST_TIMEOUT_S);
ojson clip_list(PTSLClient& client, double timeout_s = MEDIA_LIST_TIMEOUT_S);

// CId_GetSessionPath: the session file (an object whose "path" is it, or a
// plain text); a reply without one fails as a malformed reply.
// CId_SaveSession, CId_CloseSession (without saving), CId_OpenSession.
// A warning-only answer to any of these four fails (kind WarningOnly) with
// "Pro Tools did not {give the session path | save the session | close the
// session | reopen the session} (it answered with a warning only): {warnings}".
std::string session_path(PTSLClient& client);
void save_session(PTSLClient& client);
void close_session(PTSLClient& client);
void open_session(PTSLClient& client, const std::string& path);

} // namespace mql::pt
