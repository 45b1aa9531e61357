#include "timeline/session_export.h"

#include <QDir>

namespace mql {

namespace {
std::string temp_file(const char* name)
{
    // Native separators: the path is handed to Pro Tools, another program.
    return QDir::toNativeSeparators(QDir(QDir::tempPath()).filePath(QString::fromUtf8(name))).toStdString();
}
} // namespace

std::string session_info_path() { return temp_file(SESSION_INFO_FILE_NAME); }
std::string sort_session_info_path() { return temp_file(SORT_SESSION_INFO_FILE_NAME); }

void export_track_edl(PTSLClient& client, const std::string& output_path, const std::string& track_list_type)
{
    client.send_command(EXPORT_SESSION_INFO_COMMAND, export_session_info_body(output_path, track_list_type),
                        std::nullopt);
}

} // namespace mql
