// The update check against local HTTPS servers signed by a test authority.
#include "support/update_checker.h"

#include "base/diagnostics_log.h"
#include "support/https_test_server.h"
#include "testlib/testlib.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace mql;
using mql::test::HttpsTestServer;
using mql::test::TempDir;
using mql::test::TestPki;

namespace {

// Fixture for the checks that talk to a server. The two authorities are made once for the whole
// suite and shared through static pointers that the tests only read, while servers and runners are
// made afresh for each check.
class UpdateCheckTest : public ::testing::Test {
protected:
    // Runs before the first test of the suite. The folder has to exist before openssl writes into
    // it, and pki_ is set only once that has succeeded; otherwise the reason is shown.
    static void SetUpTestSuite()
    {
        dir_ = new TempDir();
        QString error;
        const auto pki = mql::test::make_test_pki(dir_->qpath(), &error);
        ASSERT_TRUE(pki.has_value()) << error.toStdString();
        pki_ = new TestPki(*pki);
    }
    static void TearDownTestSuite()
    {
        delete pki_;
        delete dir_;
    }

    struct Outcome {
        // Empty for every silent result, whether not newer, malformed, refused or timed out; the
        // tests tell these apart by what the server saw and how long the check took.
        QList<QList<QVariant>> announcements; // (version, download_url) per update_available
        qint64 elapsed_ms = 0;
    };

    // One check as the application runs it: on the runner's own thread.
    static Outcome run_check(const QString& url, const QString& roots, int wait_ms = 15000)
    {
        UpdateChecker::Options opts;
        opts.url = url;
        opts.root_certificates = roots;
        opts.local_version = QStringLiteral("1.0.0");
        // A plain QObject is enough as the window. Declared before the spies, it is destroyed
        // after them.
        QObject window;
        auto* runner = new UpdateCheckRunner(&window, opts);
        // Both spies connect before start(), so a check that ends at once, as with an unusable
        // address, cannot emit unseen.
        QSignalSpy available(runner, &UpdateCheckRunner::update_available);
        QSignalSpy finished(runner, &UpdateCheckRunner::check_finished);
        QElapsedTimer clock;
        clock.start();
        runner->start();
        // wait() runs an event loop in this thread, where the test server lives too, so the server
        // can answer meanwhile. EXPECT is used because gtest's ASSERT macros only work in
        // functions returning void.
        EXPECT_TRUE(finished.wait(wait_ms)) << "the check never finished";
        Outcome out;
        out.elapsed_ms = clock.elapsed();
        for (const auto& args : available) out.announcements << args;
        return out;
    }

    static QString trusted_roots() { return pki_->trusted_ca; }

    static TempDir* dir_;
    static TestPki* pki_;
};

TempDir* UpdateCheckTest::dir_ = nullptr;
TestPki* UpdateCheckTest::pki_ = nullptr;

} // namespace

// Components compare as numbers from the left: 1.10 beats 1.9 because 10 > 9, where a text
// comparison would say the opposite. When one sequence is the start of the other, the longer is
// newer, so 1.0.0 beats 1.0 but not the reverse.
TEST(UpdateVersionOrder, IntegerSequencesFirstDifferenceDecides)
{
    struct Case {
        const char* remote;
        const char* local;
        bool newer;
    };
    // Leading zeros are accepted, so 01.0.1 counts as 1.0.1. Malformed text on either side gives
    // false: 2.0 is not newer than 1.0.0-rc although 2 is above 1. The long run of nines does not
    // fit in 64 bits and is refused as well.
    const Case cases[] = {
        {"1.0.0.1", "1.0.0", true},  {"1.0.0", "1.0.0", false},  {"1.10", "1.9", true},
        {"1.9", "1.10", false},      {"1.0", "1.0.0", false},    {"1.0.0", "1.0", true},
        {"2", "1.99.99", true},      {"01.0.1", "1.0.0", true},  {"0.9.9", "1.0.0", false},
        // Not integer sequences: never newer.
        {"1.1.0-beta", "1.0.0", false}, {"", "1.0.0", false},    {"1..2", "1.0.0", false},
        {"2.0.", "1.0.0", false},    {" 2.0", "1.0.0", false},   {"+2.0", "1.0.0", false},
        {"v2.0", "1.0.0", false},    {"٢.0", "1.0.0", false},    {"99999999999999999999999.0", "1.0.0", false},
        {"2.0", "1.0.0-rc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_is_newer_version(QString::fromUtf8(c.remote), QString::fromUtf8(c.local)), c.newer)
            << c.remote << " vs " << c.local;
}

TEST(UpdateEndpoint, EnvironmentOverridesTheDefaultAddress)
{
    const QByteArray saved = qgetenv(UPDATE_URL_ENV);
    qunsetenv(UPDATE_URL_ENV);
    EXPECT_EQ(update_url(), QString::fromUtf8(UPDATE_URL));
    EXPECT_TRUE(QString::fromUtf8(UPDATE_URL).startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(QString::fromUtf8(UPDATE_URL).endsWith(QStringLiteral("/updates/mql.json")));
    qputenv(UPDATE_URL_ENV, "https://mirror.studio.lan/updates/mql.json");
    EXPECT_EQ(update_url(), QStringLiteral("https://mirror.studio.lan/updates/mql.json"));
    // An override of nothing but blanks counts as none, so the default address applies.
    qputenv(UPDATE_URL_ENV, "  ");
    EXPECT_EQ(update_url(), QString::fromUtf8(UPDATE_URL));
    // The environment belongs to the whole process; without this, tests that run later would see
    // the blank override.
    qputenv(UPDATE_URL_ENV, saved);
}

TEST_F(UpdateCheckTest, AnnouncesOnlyAStrictlyNewerWellFormedRecord)
{
    struct Case {
        const char* what;
        int status;
        QByteArray body;
        bool announced;
    };
    // The smallest step up: 1.0.0 with one more component. The two error-status cases reuse this
    // body, so only the status can be what silences them.
    const QByteArray newer = R"({"version": "1.0.0.1", "download_url": "https://brackwater.test/get"})";
    const Case cases[] = {
        {"newer", 200, newer, true},
        {"newer, plain http download page", 200, R"({"version": "1.2", "download_url": "http://mirror.lan/m"})", false},
        {"equal", 200, R"({"version": "1.0.0", "download_url": "https://brackwater.test/get"})", false},
        {"older", 200, R"({"version": "0.9.12", "download_url": "https://brackwater.test/get"})", false},
        {"pre-release", 200, R"({"version": "1.1.0-beta", "download_url": "https://brackwater.test/get"})", false},
        {"no download_url", 200, R"({"version": "1.0.0.1"})", false},
        {"no version", 200, R"({"download_url": "https://brackwater.test/get"})", false},
        {"version as a number", 200, R"({"version": 2.0, "download_url": "https://brackwater.test/get"})", false},
        {"not JSON", 200, "<html>maintenance</html>", false},
        {"top level not an object", 200, R"(["1.0.0.1", "https://brackwater.test/get"])", false},
        {"HTTP error status", 404, newer, false},
        {"server error", 500, newer, false},
    };
    for (const Case& c : cases) {
        // A new server for each case starts with an empty request list, which the count below
        // relies on.
        HttpsTestServer server(pki_->trusted_cert, pki_->trusted_key);
        ASSERT_TRUE(server.listen());
        server.status = c.status;
        server.status_text = c.status == 200 ? "OK" : "Error";
        server.body = c.body;
        const Outcome out = run_check(server.url(), trusted_roots());
        // One request even in the silent cases: the record was fetched and then rejected, and a
        // failure is not retried.
        EXPECT_EQ(server.requests.size(), 1) << c.what;
        // Fatal on a mismatch, because the block below indexes the first announcement.
        ASSERT_EQ(out.announcements.size(), c.announced ? 1 : 0) << c.what;
        if (c.announced) {
            const QJsonObject record = QJsonDocument::fromJson(c.body).object();
            EXPECT_EQ(out.announcements[0][0].toString(), record.value(QStringLiteral("version")).toString());
            EXPECT_EQ(out.announcements[0][1].toString(), record.value(QStringLiteral("download_url")).toString());
        }
    }
}

TEST_F(UpdateCheckTest, RequestCarriesTheProductUserAgent)
{
    HttpsTestServer server(pki_->trusted_cert, pki_->trusted_key);
    ASSERT_TRUE(server.listen());
    // An equal version: nothing is announced, but the request is still sent, and only that matters
    // here.
    server.body = R"({"version": "1.0.0", "download_url": "https://brackwater.test/get"})";
    run_check(server.url(), trusted_roots());
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].startsWith(QStringLiteral("GET /updates/mql.json HTTP/1.1")))
        << server.requests[0].toStdString();
    EXPECT_TRUE(server.requests[0].contains(QStringLiteral("\r\nUser-Agent: Marquell/1.0.0\r\n"), Qt::CaseInsensitive))
        << server.requests[0].toStdString();
}

// Only an https download page is announced; anything else is a failed check,
// silent like every other.
TEST_F(UpdateCheckTest, DownloadAddressesOtherThanHttpsPagesAreNeverAnnounced)
{
    // The list includes an https address without a host and an upper-case HTTP scheme, so neither
    // the prefix nor the spelling alone gets an address through.
    const char* addresses[] = {"file:///etc/passwd", "javascript:alert(1)", "/etc/passwd",
                               "mqlhelper://run?cmd=rm", "https:///no-host", "ftp://mirror.lan/m.deb",
                               "http://mirror.lan/m.deb", "HTTP://brackwater.test/get"};
    for (const char* address : addresses) {
        HttpsTestServer server(pki_->trusted_cert, pki_->trusted_key);
        ASSERT_TRUE(server.listen());
        // Version 9.0 is far above 1.0.0, so only the address can stop the announcement. The
        // address is pasted in unescaped and must therefore hold no quotes or backslashes.
        server.body = QByteArray(R"({"version": "9.0", "download_url": ")") + address + "\"}";
        // The log may already hold text from earlier tests, so it is compared with itself rather
        // than with empty.
        const QString log_before = read_log_text();
        const Outcome out = run_check(server.url(), trusted_roots());
        EXPECT_TRUE(out.announcements.isEmpty()) << address;
        EXPECT_EQ(read_log_text(), log_before) << address;
    }
}

TEST_F(UpdateCheckTest, ServersAreVerifiedAgainstTheApplicationsOwnRootsOnly)
{
    const QByteArray newer = R"({"version": "1.0.0.1", "download_url": "https://brackwater.test/get"})";
    // Signed by an authority the set does not hold: the handshake fails, nothing is read.
    {
        HttpsTestServer server(pki_->other_cert, pki_->other_key);
        ASSERT_TRUE(server.listen());
        server.body = newer;
        const Outcome out = run_check(server.url(), trusted_roots());
        EXPECT_TRUE(out.announcements.isEmpty());
        EXPECT_TRUE(server.requests.isEmpty());
    }
    // No root-certificate set at all: nothing is requested.
    {
        HttpsTestServer server(pki_->trusted_cert, pki_->trusted_key);
        ASSERT_TRUE(server.listen());
        server.body = newer;
        const Outcome out = run_check(server.url(), dir_->qpath(QStringLiteral("missing.pem")));
        EXPECT_TRUE(out.announcements.isEmpty());
        EXPECT_TRUE(server.requests.isEmpty());
    }
    // The same server is trusted once its authority is in the set.
    {
        // The same certificate and key as in the first block, with only the root set changed,
        // which shows that the roots caused the refusal there.
        HttpsTestServer server(pki_->other_cert, pki_->other_key);
        ASSERT_TRUE(server.listen());
        server.body = newer;
        EXPECT_EQ(run_check(server.url(), pki_->other_ca).announcements.size(), 1);
    }
}

TEST_F(UpdateCheckTest, ASlowServerIsGivenUpAfterThreeSeconds)
{
    HttpsTestServer server(pki_->trusted_cert, pki_->trusted_key);
    ASSERT_TRUE(server.listen());
    server.body = R"({"version": "1.0.0.1", "download_url": "https://brackwater.test/get"})";
    server.delay_ms = 12000;  // far beyond the deadline: a loaded machine's slow start still ends well before it
    const QString log_before = read_log_text();
    const Outcome out = run_check(server.url(), trusted_roots());
    EXPECT_TRUE(out.announcements.isEmpty());
    EXPECT_GE(out.elapsed_ms, UPDATE_TIMEOUT_MS - 100);
    // Ending before the server's 12 s delay means the check gave up by itself. run_check waits up
    // to 15 s, so a check that sat out the delay would be caught here.
    EXPECT_LT(out.elapsed_ms, server.delay_ms);
    EXPECT_EQ(read_log_text(), log_before); // silent: not even a log line
}

TEST_F(UpdateCheckTest, NonHttpsEndpointsAreNeverRequested)
{
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    // A bare TCP listener counts connections even when no TLS or HTTP follows.
    int connections = 0;
    QObject::connect(&plain, &QTcpServer::newConnection, [&] { ++connections; });
    const QString port = QString::number(plain.serverPort());
    // Three of the addresses name the listener's port, one of them without a scheme. run_check
    // also expects each of these checks to report that it finished.
    for (const QString& url : {QStringLiteral("http://127.0.0.1:%1/updates/mql.json").arg(port),
                               QStringLiteral("none"), QStringLiteral("127.0.0.1:%1/updates/mql.json").arg(port),
                               QStringLiteral("ftp://127.0.0.1:%1/updates/mql.json").arg(port)}) {
        const Outcome out = run_check(url, trusted_roots());
        EXPECT_TRUE(out.announcements.isEmpty()) << url.toStdString();
    }
    // Lets the listener report a connection that is still pending before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(connections, 0);
}

TEST(UpdateCheckRunnerLifecycle, ClosingTheWindowStopsTheThread)
{
    // After its one check the thread idles until the window closes.
    UpdateChecker::Options opts;
    opts.url = QStringLiteral("none");
    opts.local_version = QStringLiteral("1.0.0");
    QObject window;
    auto* runner = new UpdateCheckRunner(&window, opts);
    QSignalSpy finished(runner, &UpdateCheckRunner::check_finished);
    runner->start();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(runner->is_running());
    // sendEvent returns only after the event is handled, so the thread must already have stopped
    // by then; no event loop runs in between.
    QEvent close(QEvent::Close);
    QCoreApplication::sendEvent(&window, &close);
    EXPECT_FALSE(runner->is_running());
}
