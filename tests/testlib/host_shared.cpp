// The host-tool helpers of host.h that are alike on every platform.
#include "testlib/host.h"

#include "testlib/testlib.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

namespace mql::test {

namespace {

QStringList runner()
{
    const QString value = qEnvironmentVariable("MQL_HOST_TOOL_RUNNER");
    return value.isEmpty() ? QStringList() : value.split(QLatin1Char('|'));
}

} // namespace

std::string host_path(const std::string& path)
{
    if (runner().isEmpty()) return path;
    if (path.size() >= 3 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) {
        std::string unix_path = path.substr(2);
        for (char& c : unix_path)
            if (c == '\\') c = '/';
        return unix_path;
    }
    return path;
}

int run_host_tool(const std::string& tool, const std::vector<std::string>& args, std::string* out, std::string* err,
                  int timeout_ms)
{
    const QStringList parts = runner();
    if (parts.isEmpty()) return run_program(tool, args, out, err, timeout_ms);
    // Through the runner: Wine gives no process handle to wait on for a Unix
    // program it starts, so the runner leaves the tool's output and, last, its
    // exit status in a folder of ours, and that file is waited for.
    TempDir box;
    QStringList arguments = parts.mid(1);
    arguments << QString::fromStdString(host_path(box.root_path().string())) << QString::fromStdString(tool);
    for (const auto& a : args) arguments << QString::fromStdString(a);
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(parts.front(), arguments);
    if (!p.waitForStarted(10000)) {
        if (err) *err = parts.front().toStdString() + ": cannot start: " + p.errorString().toStdString();
        return -1;
    }
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(QString::fromStdString(box.path("status")))) {
        if (waited.elapsed() > timeout_ms) {
            if (err) *err = tool + ": did not finish in time";
            return -1;
        }
        QThread::msleep(10);
    }
    p.waitForFinished(1000);
    if (out) *out = read_file(box.path("out"));
    if (err) *err = read_file(box.path("err"));
    bool ok = false;
    const int status = QString::fromStdString(read_file(box.path("status"))).trimmed().toInt(&ok);
    return ok ? status : -1;
}

} // namespace mql::test
