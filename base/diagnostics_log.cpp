/*
 * Appends timestamped lines to a text log and, once the crash hook is installed, also records the
 * exception that ends the process. Both log() and the terminate handler take the same timed lock
 * and then go through write_entry, which creates the folder, trims an oversized log and appends.
 * Ordinary logging waits for the lock as long as needed, while the crash path gives up after two
 * seconds and passes on to the earlier handler either way.
 */
#include "base/diagnostics_log.h"

#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "base/platform/process.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <chrono>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define MQL_HAVE_CXXABI 1
#endif

namespace mql {

namespace {

constexpr qint64 LOG_MAX_BYTES = 1'000'000;
constexpr qsizetype LOG_MAX_LINES = 2000;

// One lock across trim and append. Timed so that the crash hook never waits
// forever on a writer that will not come back.
std::timed_mutex& log_mutex()
{
    // Local to the function, so it is constructed on first use and is ready even when the
    // initialiser of another static logs something.
    static std::timed_mutex m;
    return m;
}

QByteArray format_entry(const QString& msg, const QString& level)
{
    const std::time_t now = std::time(nullptr);
    // Filled by the reentrant conversions below, because plain localtime shares one static buffer
    // between threads.
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    QByteArray entry;
    entry += '[';
    entry += stamp;
    entry += "] [";
    entry += level.toUpper().toUtf8();
    entry += "] ";
    entry += msg.toUtf8();
    entry += '\n';
    return entry;
}

// Cuts the log to its last LOG_MAX_LINES lines once it is over LOG_MAX_BYTES.
// The size only triggers the trim; the line count decides what is cut.
void trim_log(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() <= LOG_MAX_BYTES) return;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return;
    const QString text = QString::fromUtf8(in.readAll()); // undecodable bytes become U+FFFD
    in.close();

    // The views point into text and keep their newline, so text must stay alive and unchanged
    // until kept is built.
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')) {
            lines.append(QStringView(text).mid(start, i - start + 1));
            start = i + 1;
        }
    }
    if (start < text.size()) lines.append(QStringView(text).mid(start));

    const qsizetype first = lines.size() > LOG_MAX_LINES ? lines.size() - LOG_MAX_LINES : 0;
    QString kept;
    for (qsizetype i = first; i < lines.size(); ++i) kept += lines[i];
    // The result is not needed: if the replacement fails, the old log is still whole and the new
    // entry is appended to that.
    write_file_atomically(path, kept.toUtf8());
}

void write_entry(const QString& msg, const QString& level)
{
    if (!QDir().mkpath(app_data_dir())) return;
    const QString path = log_file_path();
    trim_log(path);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    out.write(format_entry(msg, level));
    out.close();
}

#if defined(MQL_HAVE_CXXABI)
// The demangled buffer comes from malloc and must be freed here. On failure the mangled name is
// returned instead, and freeing null does nothing.
std::string demangle(const char* name)
{
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = (status == 0 && out) ? out : name;
    std::free(out);
    return result;
}
#endif

std::terminate_handler g_previous_terminate = nullptr;
bool g_crash_hook_installed = false;

std::string describe_current_exception()
{
    std::exception_ptr ep = std::current_exception();
    if (!ep) return "std::terminate called without an active exception";
    std::string type = "unknown exception";
#if defined(MQL_HAVE_CXXABI)
    if (const std::type_info* ti = abi::__cxa_current_exception_type()) type = demangle(ti->name());
#endif
    std::string message;
    // An exception_ptr gives no direct access to its object, so it is thrown again and caught here
    // to read the message.
    try {
        std::rethrow_exception(ep);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "(no message)";
    }
    return type + ": " + message;
}

// A terminate handler must not return. The previous handler normally ends the process; abort
// covers the case where there is none or it comes back.
[[noreturn]] void crash_terminate_handler()
{
    try {
        std::string text = describe_current_exception();
        const std::string stack = platform::call_stack();
        if (!stack.empty()) text += "\n" + stack;
        const QString msg = QStringLiteral("UNHANDLED EXCEPTION:\n") + QString::fromStdString(text);
        // defer_lock leaves the mutex alone until the timed attempt. If that attempt times out,
        // the entry is dropped rather than written alongside another writer.
        std::unique_lock lock(log_mutex(), std::defer_lock);
        if (lock.try_lock_for(std::chrono::seconds(2))) write_entry(msg, QStringLiteral("error"));
    } catch (...) {
        // Logging inside the hook must never stand in the way of the previous handler.
    }
    if (g_previous_terminate) g_previous_terminate();
    std::abort();
}

} // namespace

QString log_file_path()
{
    return app_data_path(QStringLiteral("diagnostics.log"));
}

void log(const QString& msg, const QString& level)
{
    try {
        std::lock_guard lock(log_mutex());
        write_entry(msg, level);
    } catch (...) {
        // Logging never fails visibly.
    }
}

void log_startup(const QString& version)
{
    log(QStringLiteral("=== %1 v%2 launched ===").arg(QString::fromUtf8(PRODUCT_NAME), version));
}

void install_crash_handler()
{
    // A second installation would store this handler as its own predecessor, and a crash would
    // then call it over and over.
    if (g_crash_hook_installed) return;
    g_crash_hook_installed = true;
    g_previous_terminate = std::set_terminate(crash_terminate_handler);
}

// The placeholder stands for a log that cannot be opened; an existing empty log gives an empty
// text.
QString read_log_text()
{
    QFile file(log_file_path());
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("(no diagnostics recorded yet)");
    return QString::fromUtf8(file.readAll());
}

} // namespace mql
