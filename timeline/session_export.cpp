#include "timeline/session_export.h"

#include "ptsl/pt_commands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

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
    // What is parsed afterwards must be what this export wrote: a file left by an
    // earlier export (the preview's, the report's) goes first, so a Pro Tools that
    // replies without writing cannot pass the old selection off as the current one.
    const QString path = QString::fromStdString(output_path);
    QFile previous(path);
    if (previous.exists() && !previous.remove())
        throw std::runtime_error("Could not replace the previous session export " + output_path + ": "
                                 + previous.errorString().toStdString());
    pt::export_session_info(client, output_path, track_list_type);
    if (!QFileInfo(path).isFile())
        throw std::runtime_error("Pro Tools reported the session export as done but did not write " + output_path);
}

} // namespace mql
