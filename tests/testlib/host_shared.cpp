// The host-tool helpers of host.h that are alike on every platform.
#include "testlib/host.h"

#include <QProcess>
#include <QStringList>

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
    QStringList command = runner();
    command << QString::fromStdString(tool);
    for (const auto& a : args) command << QString::fromStdString(a);
    const QString program = command.takeFirst();
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, command);
    if (!p.waitForStarted(10000)) return -1;
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out) *out = p.readAllStandardOutput().toStdString();
    if (err) *err = p.readAllStandardError().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace mql::test
