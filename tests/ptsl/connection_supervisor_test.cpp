// Connection supervision against the real Pro Tools stand-in (ptsl-sim).
#include "base/diagnostics_log.h"
#include "ptsl/connection_supervisor.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace mql {
namespace {

#ifdef MQL_PTSL_SIM
constexpr const char* SIM_PATH = MQL_PTSL_SIM;
#else
// A null path marks a build without the program; SetUp() then skips the tests.
constexpr const char* SIM_PATH = nullptr;
#endif

// One stand-in process serving a tiny session.
class StandIn {
public:
    explicit StandIn(QString session) : session_(std::move(session)) {}
    ~StandIn() { kill(); }

    // Starts on `port` (0: a free one); returns the port it listens on, or 0.
    int start(int port)
    {
        // Each start gets a new QProcess, so one StandIn can be killed and started again on the
        // same port, as the restart test does.
        proc_ = std::make_unique<QProcess>();
        proc_->setProcessChannelMode(QProcess::SeparateChannels);
        proc_->start(QString::fromUtf8(SIM_PATH),
                     {QStringLiteral("--session"), session_, QStringLiteral("--listen"),
                      QStringLiteral("127.0.0.1:%1").arg(port)});
        if (!proc_->waitForStarted(5000)) return 0;
        QByteArray out;
        QDeadlineTimer deadline(10000);
        static const QRegularExpression re(QStringLiteral("LISTENING (\\d+)"));
        while (!deadline.hasExpired()) {
            proc_->waitForReadyRead(200);
            // Output is collected across reads because the line may not arrive in the first one.
            // The match is tried before the state check, so a port already printed is returned
            // even if the process has just ended.
            out += proc_->readAllStandardOutput();
            const auto m = re.match(QString::fromUtf8(out));
            if (m.hasMatch()) return m.captured(1).toInt();
            if (proc_->state() == QProcess::NotRunning) break;
        }
        return 0;
    }
    // Pro Tools quitting without a goodbye.
    void kill()
    {
        // Waiting for the end means the process is gone before a test goes on to expect a loss or
        // restarts on the same port. After the reset a second call, such as the destructor's,
        // finds nothing to do.
        if (proc_ && proc_->state() != QProcess::NotRunning) {
            proc_->kill();
            proc_->waitForFinished(5000);
        }
        proc_.reset();
    }

private:
    QString session_;
    std::unique_ptr<QProcess> proc_;
};

// Binding to port 0 lets the system choose a free port. The probe closes on return, so nothing
// listens there until a StandIn is started on that number.
int unused_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}


// Gives each test its own temporary folder holding an empty session and the application data. The
// tests compare the whole log with an exact list, so entries from another test must not show up in
// it.
class Supervision : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!SIM_PATH) GTEST_SKIP() << "ptsl-sim is not part of this build";
        ASSERT_TRUE(dir_.isValid());
        // Has to happen before the test body creates a supervisor, since the first log entry is
        // already expected from its start.
        qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
        session_ = dir_.filePath(QStringLiteral("session.json"));
        QFile f(session_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"session_name": "Supervision", "sample_rate": 48000, "bit_depth": 24,
                    "timecode_format": "24 Frame", "start_timecode": "01:00:00:00",
                    "files": [], "tracks": []})");
    }

    // Log entries after the time stamp, e.g. "[WARNING] Connecting to Pro Tools...".
    QStringList log_entries() const
    {
        QStringList entries;
        const QStringList lines = read_log_text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const auto at = line.indexOf(QStringLiteral("] ["));
            // Cuts in front of the second bracket: in "[t] [INFO] x" the match is at 2, and the
            // text from 4 on is "[INFO] x". Lines without "] [" are left out.
            if (at > 0) entries << line.mid(at + 2);
        }
        return entries;
    }

    QTemporaryDir dir_;
    QString session_;
};

TEST_F(Supervision, StandInStartedAfterTheAppConnectsOnANextTick)
{
    const int port = unused_port();
    ConnectionSupervisor sup("127.0.0.1:" + std::to_string(port));
    QStringList shown;
    // Connected before start(), because the first "Connecting" text is expected in the list as
    // well.
    QObject::connect(&sup, &ConnectionSupervisor::status_changed,
                     [&](const QString& text, const QString&) { shown << text; });
    sup.start();
    EXPECT_TRUE(sup.timer().isActive());
    EXPECT_EQ(sup.timer().interval(), 4000);
    EXPECT_FALSE(sup.is_connected());
    EXPECT_EQ(sup.status_text(), QStringLiteral("Connecting to Pro Tools..."));
    EXPECT_EQ(sup.status_colour(), QStringLiteral("waiting"));

    // Failed attempts before the first success change nothing and log nothing.
    sup.try_connect();
    sup.try_connect();
    EXPECT_EQ(log_entries(), QStringList{QStringLiteral("[WARNING] Connecting to Pro Tools...")});

    StandIn sim(session_);
    ASSERT_EQ(sim.start(port), port);
    // The test makes no attempt of its own here, so the connection has to come from the timer.
    // With a tick of 4000 ms, 6000 ms leaves 2000 ms for the attempt itself.
    ASSERT_TRUE(test::wait_until([&] { return sup.is_connected(); }, 6000)) << "no reconnect within one tick";
    EXPECT_EQ(sup.status_text(), QStringLiteral("Connected to Pro Tools"));
    EXPECT_EQ(sup.status_colour(), QStringLiteral("ok"));
    EXPECT_FALSE(sup.client()->session_id().empty());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Connecting to Pro Tools..."),
                                  QStringLiteral("Connected to Pro Tools")}));
    EXPECT_EQ(log_entries(), (QStringList{QStringLiteral("[WARNING] Connecting to Pro Tools..."),
                                          QStringLiteral("[INFO] Connected to Pro Tools")}));
}

TEST_F(Supervision, LostAndRestartedStandInGetsAFreshClientAndSession)
{
    StandIn sim(session_);
    const int port = sim.start(0);
    ASSERT_GT(port, 0);

    ConnectionSupervisor sup("127.0.0.1:" + std::to_string(port));
    int changes = 0;
    QObject::connect(&sup, &ConnectionSupervisor::connection_changed, [&](bool) { ++changes; });
    sup.start();
    ASSERT_TRUE(sup.is_connected());
    // Held across the restart, to compare it with the replacement and to call the old client once
    // more at the end.
    const auto first_client = sup.client();
    const std::string first_session = first_client->session_id();
    ASSERT_FALSE(first_session.empty());

    // Liveness checks while all is well change nothing.
    sup.try_connect();
    sup.try_connect();
    EXPECT_TRUE(sup.is_connected());
    EXPECT_EQ(sup.client(), first_client);

    sim.kill();
    ASSERT_TRUE(test::wait_until([&] { return !sup.is_connected(); }, 6000)) << "loss not noticed within one tick";
    EXPECT_EQ(sup.status_text(), QStringLiteral("Waiting for Pro Tools..."));
    EXPECT_EQ(sup.status_colour(), QStringLiteral("waiting"));
    sup.try_connect();  // more failed attempts while down: no further entries
    sup.try_connect();

    ASSERT_EQ(sim.start(port), port);
    // Reconnects on request instead of waiting for the next tick.
    ASSERT_TRUE(sup.ensure_connected());
    const auto second_client = sup.client();
    EXPECT_NE(second_client, first_client);
    EXPECT_FALSE(second_client->session_id().empty());
    EXPECT_NE(second_client->session_id(), first_session);
    // One change each for the first connection, the loss and the reconnection; the extra
    // try_connect() calls in between add none.
    EXPECT_EQ(changes, 3);

    // A caller that kept the replaced client fails cleanly on it.
    EXPECT_THROW(first_client->send_command("CId_GetPTSLVersion", nullptr, 1.0), PtslError);
    EXPECT_NO_THROW(second_client->send_command("CId_GetPTSLVersion", nullptr, 3.0));

    EXPECT_EQ(log_entries(), (QStringList{QStringLiteral("[WARNING] Connecting to Pro Tools..."),
                                          QStringLiteral("[INFO] Connected to Pro Tools"),
                                          QStringLiteral("[WARNING] Waiting for Pro Tools..."),
                                          QStringLiteral("[INFO] Connected to Pro Tools")}));
}

TEST_F(Supervision, FeatureReportedLossIsRecordedOnceAndRepairedByEnsure)
{
    StandIn sim(session_);
    const int port = sim.start(0);
    ASSERT_GT(port, 0);
    ConnectionSupervisor sup("127.0.0.1:" + std::to_string(port));
    sup.start();
    ASSERT_TRUE(sup.is_connected());

    sup.apply_status(false);
    sup.apply_status(false);
    EXPECT_EQ(sup.status_text(), QStringLiteral("Waiting for Pro Tools..."));
    EXPECT_TRUE(sup.ensure_connected());
    EXPECT_TRUE(sup.ensure_connected());  // connected: no new attempt, no new entry
    // Connecting, connected, waiting, connected: a repeated loss report or a second
    // ensure_connected() that logged would make it five.
    EXPECT_EQ(log_entries().size(), 4);
}

// Every blocking call of the supervision (attempt and liveness check) runs inside
// the wrapper the interface sets, so input made meanwhile can be dropped there.
TEST_F(Supervision, BlockingCallsRunInsideTheCallWrapper)
{
    StandIn sim(session_);
    const int port = sim.start(0);
    ASSERT_GT(port, 0);
    ConnectionSupervisor sup("127.0.0.1:" + std::to_string(port));
    int wrapped = 0;
    // The wrapper has to run `call` itself; the supervisor hands over the blocking work and relies
    // on it being done when the wrapper returns.
    sup.set_call_wrapper([&](const std::function<void()>& call) {
        ++wrapped;
        call();
    });
    sup.start();  // first attempt
    ASSERT_TRUE(sup.is_connected());
    EXPECT_EQ(wrapped, 1);
    sup.try_connect();  // liveness check
    EXPECT_TRUE(sup.is_connected());
    EXPECT_EQ(wrapped, 2);

    // A tick delivered while the wrapper runs pending events starts no second call.
    int nested = 0;
    // Replaces the counting wrapper with one that calls try_connect() again before the outer call
    // has run. If that inner call were not turned away, it would enter this wrapper again and
    // recurse without end; a count of 1 shows that it returned without starting a call.
    sup.set_call_wrapper([&](const std::function<void()>& call) {
        ++nested;
        sup.try_connect();
        call();
    });
    sup.try_connect();
    EXPECT_EQ(nested, 1);
}

} // namespace
} // namespace mql
