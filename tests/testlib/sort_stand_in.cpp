/*
 * Sets up a served session and hands a sort the host callbacks that reach it. Call start() before
 * sort_host(), because the export's file name takes the port at that moment.
 */
#include "testlib/sort_stand_in.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace mql::test {

bool SortStandIn::start(sim::SimOptions options)
{
    if (!s.start(std::move(options))) return false;
    client = std::make_shared<PTSLClient>(s.address());
    client->connect();
    return true;
}

SortHost SortStandIn::sort_host(const std::string& edl_name)
{
    SortHost host;
    // The callbacks capture this object, so it must outlive the host; a later change of `client`
    // or `connected` shows at their next call.
    host.client = [this] { return client; };
    host.ensure_connection = [this] { return connected; };
    host.apply_pt_status = [this](bool c) { statuses.push_back(c); };
    host.log = [this](const QString& m, const QString& level) { log << level + ": " + m; };
    host.edl_path = dest.root_path().parent_path().string() + "/" + edl_name + "_" + std::to_string(s.port()) + ".txt";
    return host;
}

bool SortStandIn::logged(const QString& part) const
{
    for (const QString& l : log)
        if (l.contains(part)) return true;
    return false;
}

std::vector<std::string> SortStandIn::commands()
{
    std::vector<std::string> out;
    for (const auto& c : s.server().commands()) out.push_back(c.command);
    return out;
}


} // namespace mql::test
