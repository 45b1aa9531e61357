#pragma once
// Export of the selected tracks' EDLs as a session-info text file by Pro Tools.
#include "ptsl/pt_commands.h"

#include <string>

namespace mql {

// File names in the system temporary folder: the preview and the loudness
// report use the first, the sort dialog's scan the second. Each export
// overwrites its file.
inline constexpr const char* SESSION_INFO_FILE_NAME = "session_info_mql.txt";
inline constexpr const char* SORT_SESSION_INFO_FILE_NAME = "session_info_mql_sort.txt";
std::string session_info_path();       // <temp>/session_info_mql.txt
std::string sort_session_info_path();  // <temp>/session_info_mql_sort.txt

// Has Pro Tools write the EDLs (samples, crossfades shown, UTF-8) to `output_path`.
// Returns when Pro Tools has replied (no deadline); failures are those of send_command,
// plus std::runtime_error when an earlier file at `output_path` cannot be removed
// first or Pro Tools replied without writing the file.
void export_track_edl(PTSLClient& client, const std::string& output_path,
                      const std::string& track_list_type = "SelectedTracksOnly");

} // namespace mql
