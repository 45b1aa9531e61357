// The host-tool helpers of host.h that are alike on every platform.
#include "testlib/host.h"

#include "testlib/testlib.h"

#include <QStringList>

namespace mql::test {

namespace {

// The runner's program and its own arguments, or an empty list when tools are started directly.
QStringList runner()
{
    const QString value = qEnvironmentVariable("MQL_HOST_TOOL_RUNNER");
    return value.isEmpty() ? QStringList() : value.split(QLatin1Char('|'));
}

} // namespace

std::string host_path(const std::string& path)
{
    if (runner().isEmpty()) return path;
    // With a runner set, "Z:\home\a.wav" becomes "/home/a.wav"; a relative path or one on another
    // drive falls through unchanged.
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
    std::vector<std::string> command;
    for (const QString& part : runner()) command.push_back(part.toStdString());
    command.push_back(tool);
    command.insert(command.end(), args.begin(), args.end());
    // The first element is the runner's program or, without a runner, the tool itself; what
    // follows it becomes the arguments.
    const std::string program = command.front();
    command.erase(command.begin());
    return run_program(program, command, out, err, timeout_ms);
}

} // namespace mql::test
