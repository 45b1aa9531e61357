/*
 * Works out where resources and per-user data live, and opens the file manager on a path. Resource
 * lookups start from the running program's folder and compare it with the build tree's to choose a
 * layout. Nothing is cached, so each call works the answer out again. The file manager command is
 * built as plain data before it is started, so it can be examined without launching anything.
 */
#include "base/app_paths.h"
#include "base/build_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace mql {

namespace {

QString program_dir()
{
    // Qt knows the program's folder only once the application object exists; earlier calls on
    // Linux ask the kernel instead, and elsewhere get an empty string.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
#if defined(Q_OS_LINUX)
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.canonicalFilePath();
    if (!target.isEmpty()) return QFileInfo(target).absolutePath();
#endif
    return {};
}

// canonicalFilePath() is empty for a path that does not exist, so the cleaned spelling stands in
// and the comparisons below still have text to work with.
QString canonical_or_clean(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// A program inside a macOS application bundle runs from Name.app/Contents/MacOS:
// the bundle's Contents folder, else empty.
QString bundle_contents(const QString& program_folder)
{
#if defined(Q_OS_MACOS)
    const QString clean = QDir::cleanPath(program_folder);
    if (clean.endsWith(QStringLiteral(".app/Contents/MacOS"))) return QFileInfo(clean).absolutePath();
#else
    Q_UNUSED(program_folder);
#endif
    return {};
}

} // namespace

bool _running_from_build_tree()
{
    const QString dir = program_dir();
    if (dir.isEmpty()) return true; // nothing to go by: the build tree's layout
    // absolutePath() drops the last component: a resource folder /b/resources gives /b, the folder
    // a freshly built program is expected in.
    const QString build_dir = canonical_or_clean(QFileInfo(QString::fromUtf8(MQL_BUILD_RESOURCE_DIR)).absolutePath());
    if (canonical_or_clean(dir) == build_dir) return true;
    // The bundle built in the build tree (macOS): Marquell.app sits in it.
    const QString contents = bundle_contents(dir);
    // Two levels up from /b/Marquell.app/Contents is /b.
    return !contents.isEmpty() && canonical_or_clean(contents + QStringLiteral("/../..")) == build_dir;
}

QString resource_dir()
{
    const QString dir = program_dir();
    if (!dir.isEmpty() && !_running_from_build_tree()) {
        // An installed bundle keeps its files in Contents/Resources; elsewhere
        // the resource folder sits beside the program.
        const QString contents = bundle_contents(dir);
        if (!contents.isEmpty()) return QDir(contents).filePath(QStringLiteral("Resources"));
        return QDir(dir).filePath(QStringLiteral("resources"));
    }
    return QString::fromUtf8(MQL_BUILD_RESOURCE_DIR);
}

QString resource_path(std::initializer_list<QString> parts)
{
    QString path = resource_dir();
    for (const QString& part : parts) path += QLatin1Char('/') + part;
    return QDir::toNativeSeparators(path);
}

QString app_data_dir()
{
#if defined(Q_OS_WIN)
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/AppData/Roaming");
#elif defined(Q_OS_MACOS)
    const QString base = QDir::homePath() + QStringLiteral("/Library/Application Support");
#else
    // XDG: a relative or empty XDG_DATA_HOME is ignored.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative base would make the data folder depend on the current directory.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
#endif
    return QDir(base).filePath(QString::fromUtf8(PRODUCT_NAME));
}

QString app_data_path(const QString& file_name)
{
    return QDir(app_data_dir()).filePath(file_name);
}

FileManagerCommand file_manager_command(const QString& path)
{
#if defined(Q_OS_WIN)
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // Given as an ordinary argument, a path with spaces would make QProcess quote the whole text
    // and escape the inner quotes.
    return {QStringLiteral("explorer"), {}, QStringLiteral("/select,\"") + native + QLatin1Char('"')};
#elif defined(Q_OS_MACOS)
    return {QStringLiteral("open"), {QStringLiteral("-R"), path}, {}};
#else
    // For /a/take.wav this opens /a; a folder given without a trailing slash likewise opens its
    // parent.
    return {QStringLiteral("xdg-open"), {QFileInfo(path).absolutePath()}, {}};
#endif
}

bool start_detached(const FileManagerCommand& command)
{
    QProcess proc;
    proc.setProgram(command.program);
    proc.setArguments(command.arguments);
#if defined(Q_OS_WIN)
    if (!command.native_arguments.isEmpty()) proc.setNativeArguments(command.native_arguments);
#endif
    // True means only that the program started, not that it showed the path.
    return proc.startDetached();
}

bool reveal_in_file_manager(const QString& path)
{
    return start_detached(file_manager_command(path));
}

QString file_manager_name()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Explorer");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Finder");
#else
    return QStringLiteral("File Manager");
#endif
}

} // namespace mql
