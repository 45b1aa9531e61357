// bench_ptsl_connect [attempts] [supervision seconds]
//
// 1. Fresh connection attempts against a closed loopback port, one after the
//    other, earlier clients kept alive (as the supervision's previous clients
//    may be): PTSLClient as shipped, and the same registration call on fresh
//    gRPC channels that share the process-wide subchannel pool.
// 2. The connection supervision on an event loop for the given time with
//    nothing listening: the longest gap between 10 ms timer ticks, i.e. the
//    longest time the interface thread would stand still.
#include "ptsl/connection_supervisor.h"
#include "ptsl/ptsl.grpc.pb.h"
#include "ptsl/ptsl_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A loopback port that was free a moment ago and has nobody listening now.
int closed_port()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

struct Figures {
    double median_ms = 0, max_ms = 0, total_ms = 0;
};

// Takes its own copy to sort, so the caller's order is untouched. The list must not be empty,
// which the minimum of two attempts in main ensures.
Figures summarise(std::vector<double> ms)
{
    Figures f;
    std::sort(ms.begin(), ms.end());
    // For an even count this is the upper of the two middle values: with 8 times it is the fifth
    // smallest, with 2 it equals the maximum.
    f.median_ms = ms[ms.size() / 2];
    f.max_ms = ms.back();
    for (double v : ms) f.total_ms += v;
    return f;
}

double ms_since(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::vector<double> shipped_client(const std::string& address, int attempts)
{
    std::vector<double> times;
    std::vector<std::shared_ptr<mql::PTSLClient>> kept;
    for (int i = 0; i < attempts; ++i) {
        auto client = std::make_shared<mql::PTSLClient>(address);
        // The clock starts after the client is constructed, so only connect is timed. Failure is
        // the expected outcome here, and its time is recorded whether or not connect throws.
        const auto t0 = Clock::now();
        try {
            client->connect(mql::PT_CONNECT_TIMEOUT_S);
        } catch (const std::exception&) {
        }
        times.push_back(ms_since(t0));
        kept.push_back(client);
    }
    return times;
}

std::vector<double> shared_pool_channels(const std::string& address, int attempts)
{
    std::vector<double> times;
    std::vector<std::shared_ptr<grpc::Channel>> kept;
    for (int i = 0; i < attempts; ++i) {
        // Left empty on purpose of comparison: with default arguments, gRPC channels to the same
        // address draw on one global subchannel pool, so a later attempt can meet the reconnect
        // backoff left by an earlier failure.
        grpc::ChannelArguments args;
        auto channel = grpc::CreateCustomChannel(address, grpc::InsecureChannelCredentials(), args);
        ptsl::PTSL::Stub stub(channel);
        ptsl::Request request;
        request.mutable_header()->set_command(ptsl::CId_RegisterConnection);
        request.set_request_body_json(R"({"company_name": "Brackwater", "application_name": "Marquell"})");
        ptsl::Response response;
        grpc::ClientContext ctx;
        // An absolute deadline, new for each call because a context serves one call only. It caps
        // an attempt at about 5 s, so 8 attempts take at most about 40 s.
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(5000));
        const auto t0 = Clock::now();
        (void)stub.SendGrpcRequest(&ctx, request, &response);
        times.push_back(ms_since(t0));
        // Holding the channel keeps its subchannel in the pool for the following attempts; if it
        // were released, each could start afresh.
        kept.push_back(channel);
    }
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi turns text that is not a number into 0, which the lower bound raises to 2 attempts, or
    // to 1 second below.
    const int attempts = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;

    // Each measurement asks for a port of its own, so connection state tied to one address does
    // not carry over into the next.
    const std::string a1 = "127.0.0.1:" + std::to_string(closed_port());
    const std::string a2 = "127.0.0.1:" + std::to_string(closed_port());
    const Figures own = summarise(shipped_client(a1, attempts));
    const Figures shared = summarise(shared_pool_channels(a2, attempts));
    std::printf("%d attempts against a closed port (ms)      median    max     total\n", attempts);
    std::printf("  own subchannels (shipped)              %8.2f %8.2f %9.1f\n", own.median_ms, own.max_ms,
                own.total_ms);
    std::printf("  shared subchannel pool (gRPC default)  %8.2f %8.2f %9.1f\n", shared.median_ms, shared.max_ms,
                shared.total_ms);
    // The floor of 0.001 ms avoids a division by zero. Totals of 8000 ms shared and 4 ms own print
    // as 2000x.
    std::printf("  ratio of totals (shared / own)         %.0fx\n", shared.total_ms / std::max(own.total_ms, 0.001));

    // The supervision with nothing listening, on this thread's event loop.
    const std::string a3 = "127.0.0.1:" + std::to_string(closed_port());
    mql::ConnectionSupervisor supervisor(a3);
    QElapsedTimer since_tick;
    double longest_gap = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The first tick only starts the clock, so time spent before the loop runs is not counted.
        // A gap includes the normal interval: an idle loop shows about 10 ms, and ticks at 20 and
        // 95 ms give 75.
        if (ticks++ > 0) longest_gap = std::max(longest_gap, static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
        since_tick.start();
    });
    ticker.start();
    since_tick.start();
    supervisor.start();
    // The quit runs on the same loop as the ticker and the supervision, so a stall that spans the
    // end delays it too.
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("supervision for %d s with nothing listening: longest event-loop stall %.1f ms (%d ticks of 10 ms)\n",
                seconds, longest_gap, ticks);
    return 0;
}
