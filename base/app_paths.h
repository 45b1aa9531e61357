#pragma once
// Where the application's own data files (resource folder) and the per-user
// files (application data folder) live.
#include "base/version.h"

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace mql {

// Whether this program runs from the build tree it was built in; otherwise it is
// installed (its resource folder is the "resources" folder beside the program).
bool _running_from_build_tree();
// The resource folder: installed, the "resources" folder beside the program (the
// real program, after symbolic links are followed); from the build tree, the
// build tree's resource folder.
QString resource_dir();
// Joins the resource folder with relative path pieces; does not check existence.
QString resource_path(std::initializer_list<QString> parts);
// Per-user data folder (XDG data home on Linux) named Marquell. Not created here.
QString app_data_dir();
// Full path of a file in the application data folder.
QString app_data_path(const QString& file_name);
// A program to start and what it is given, never through a shell: `arguments`
// each passed as one argument, or, where set, `native_arguments` as the rest of
// the command line as it is (Windows, for Explorer's own syntax).
struct FileManagerCommand {
    QString program;
    QStringList arguments;
    QString native_arguments;
};
// What shows `path` in the platform's file manager: Windows: explorer with the
// command line /select,"<path with backslashes>" (a Windows path holds no
// double quote), which opens its folder with the file selected; macOS: open -R
// <path>; elsewhere: xdg-open <the file's folder>.
FileManagerCommand file_manager_command(const QString& path);
// Starts `command` without waiting for it; false when it could not be started.
bool start_detached(const FileManagerCommand& command);
// Shows `path` in the platform's file manager without waiting for it
// (file_manager_command). False when the file manager could not be started.
bool reveal_in_file_manager(const QString& path);
// What the platform's file manager is called in menus: "Finder" on macOS,
// "Explorer" on Windows, "File Manager" elsewhere.
QString file_manager_name();

} // namespace mql
