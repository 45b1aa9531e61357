#pragma once
// The stand-in set-up of the sort's tests: a Pro Tools session served by the
// stand-in, a destination folder, a connected client and the host a sort runs
// with, recording what the sort logs and the connection states it reports.
//
//   struct MySession : test::SortStandIn { MySession() { s.add_track(...); } };
//   MySession m;
//   ASSERT_TRUE(m.start());
//   SortRunner runner(m.sort_host("runner"));
#include "sorting/sort_runner.h"
#include "testlib/stand_in_session.h"
#include "testlib/testlib.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mql::test {

struct SortStandIn {
    StandInSession s;
    TempDir dest;
    std::shared_ptr<PTSLClient> client;
    QStringList log;  // "<level>: <message>"
    std::vector<bool> statuses;  // each connection state reported
    bool connected = true;  // what the connection check answers

    // Starts the stand-in and connects the client; false when it does not start.
    bool start(sim::SimOptions options = {});
    // The host on this client; the session's header export goes beside the
    // destination folder, in a file named after `edl_name` and the port.
    SortHost sort_host(const std::string& edl_name);
    bool logged(const QString& part) const;
    // The commands the stand-in received since its list was last cleared.
    std::vector<std::string> commands();
};

} // namespace mql::test
