#pragma once
// Export of the selected tracks' EDLs as a session-info text file by Pro Tools.
#include "ptsl/ptsl_client.h"

#include <string>

namespace mql {

// File names in the system temporary folder: the preview and the loudness
// report use the first, the sort dialog's scan the second. Each export
// overwrites its file.
inline constexpr const char* SESSION_INFO_FILE_NAME = "session_info_mql.txt";
inline constexpr const char* SORT_SESSION_INFO_FILE_NAME = "session_info_mql_sort.txt";
std::string session_info_path();       // <temp>/session_info_mql.txt
std::string sort_session_info_path();  // <temp>/session_info_mql_sort.txt

inline constexpr const char* EXPORT_SESSION_INFO_COMMAND = "CId_ExportSessionInfoAsText";

// Body of CId_ExportSessionInfoAsText, keys in the order Pro Tools documents them.
inline ojson export_session_info_body(const std::string& output_path,
                                      const std::string& track_list_type = "SelectedTracksOnly")
{
    ojson body = ojson::object();
    body["include_file_list"] = false;
    body["include_clip_list"] = false;
    body["include_markers"] = false;
    body["include_plugin_list"] = false;
    body["include_track_edls"] = true;
    body["show_sub_frames"] = false;
    body["include_user_timestamps"] = false;
    body["track_list_type"] = track_list_type;
    body["fade_handling_type"] = "ShowCrossfades";
    body["location_type"] = "TLType_Samples";
    body["text_as_file_format"] = "UTF8";
    body["output_type"] = "ESI_File";
    body["output_path"] = output_path;
    return body;
}

// Has Pro Tools write the EDLs (samples, crossfades shown, UTF-8) to `output_path`.
// Returns when Pro Tools has replied (no deadline); failures are those of send_command,
// plus std::runtime_error when an earlier file at `output_path` cannot be removed
// first or Pro Tools replied without writing the file.
void export_track_edl(PTSLClient& client, const std::string& output_path,
                      const std::string& track_list_type = "SelectedTracksOnly");

} // namespace mql
