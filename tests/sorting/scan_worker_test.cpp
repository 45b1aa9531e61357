// The session scan worker against the Pro Tools stand-in: one `finished` per run,
// with the results or the export-failure and enumeration-failure texts.
#include "sorting/session_scan_worker.h"

#include "testlib/stand_in_session.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QThread>
#include <QTimer>

using namespace mql;

namespace {

// Extends the worker's result with a count of deliveries. The assignment in run_scan replaces just
// the ScanOutcome base part, so a second delivery would raise the count instead of being hidden by
// it.
struct ScanRun : ScanOutcome {
    int emitted = 0;
};

// Runs one worker on its own thread, wired as the sort dialog wires it.
ScanRun run_scan(ClientSource client, const std::string& edl_path)
{
    ScanRun out;
    auto* worker = new SessionScanWorker(std::move(client), edl_path, 10);
    auto* thread = new QThread;
    worker->moveToThread(thread);
    QEventLoop loop;
    QObject::connect(thread, &QThread::started, worker, &SessionScanWorker::run);
    // The direct connection runs quit() in the thread that emits the signal, which is allowed
    // because QThread::quit() is thread-safe. The worker's event loop can then end without the
    // test's thread taking part.
    QObject::connect(worker, &SessionScanWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    QObject::connect(worker, &SessionScanWorker::finished, worker, &QObject::deleteLater);
    // With the loop as context object, the lambda is queued to the test's own thread and runs
    // inside loop.exec(). So `out` is written by the thread that later reads it, and needs no
    // lock.
    QObject::connect(worker, &SessionScanWorker::finished, &loop,
                     [&](const ScanOutcome& o) {
                         ++out.emitted;
                         static_cast<ScanOutcome&>(out) = o;
                     });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // A backstop: if no result comes within 30 seconds the loop ends anyway and `emitted` stays 0,
    // which the callers' checks for exactly 1 then report.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    // The thread must have ended before the delete below, because destroying a QThread that is
    // still running aborts the program.
    thread->wait();
    delete thread;
    return out;
}

struct ScanSession {
    test::StandInSession s;
    test::TempDir tmp;
    std::shared_ptr<PTSLClient> client;
    ScanSession()
    {
        const std::string l = s.add_file("Audio Files/Boom_01.L.wav");
        const std::string r = s.add_file("Audio Files/Boom_01.R.wav");
        const std::string d = s.add_file("Audio Files/Dx_01.wav");
        const std::string g = s.add_file("Audio Files/Guide.wav");
        s.add_track({"Boom", "Stereo", true, {{"Boom_01", 0, 4800, {l, r}}}});
        // Dx_01 is placed twice, at 0 and at 9600, yet counts once. Over the whole session that
        // gives three clips (Boom_01, Dx_01, Guide) and four files, since Boom_01 has a left and a
        // right one.
        s.add_track({"DX 1", "Mono", true, {{"Dx_01", 0, 4800, {d}}, {"Dx_01", 9600, 14400, {d}}}});
        s.add_track({"Guide", "Mono", false, {{"Guide", 0, 4800, {g}}}});
    }
    bool start(sim::SimOptions options = {})
    {
        if (!s.start(std::move(options))) return false;
        client = std::make_shared<PTSLClient>(s.address());
        client->connect();
        return true;
    }
    std::string edl() const { return tmp.path("session_info_mql_sort.txt"); }
};

TEST(SessionScan, ResolvesTheSelectedTracksClips)
{
    ScanSession ss;
    ASSERT_TRUE(ss.start()) << ss.s.error();
    auto c = ss.client;
    const ScanRun o = run_scan([c] { return c; }, ss.edl());
    EXPECT_EQ(o.emitted, 1);
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    ASSERT_EQ(o.clip_data.size(), 2u);  // the unselected guide track is not exported
    ASSERT_EQ(o.resolved.size(), 2u);
    const auto& boom = o.resolved.at("Boom_01");
    ASSERT_EQ(boom.size(), 2u);
    EXPECT_NE(boom[0].find("Boom_01.L.wav"), std::string::npos);
    EXPECT_NE(boom[1].find("Boom_01.R.wav"), std::string::npos);
    EXPECT_FALSE(o.stats.empty);
    EXPECT_EQ(o.stats.files, 4);   // every timeline file, selected track or not
    EXPECT_EQ(o.stats.clips, 3);
    EXPECT_EQ(o.stats.matched, 2);
}

// The two failures strike at different stages. A failed export leaves nothing at all, while a
// failed clip list comes after the export, so clip_data survives and only the resolved files and
// the counts stay empty. The start of the error text tells the two apart.
TEST(SessionScan, ExportFailureVersusEnumerationFailure)
{
    {
        ScanSession ss;
        sim::SimOptions options;
        options.fail["CId_ExportSessionInfoAsText"] = "No session tracks";
        ASSERT_TRUE(ss.start(options));
        auto c = ss.client;
        const ScanRun o = run_scan([c] { return c; }, ss.edl());
        EXPECT_EQ(o.emitted, 1);
        EXPECT_TRUE(o.error.startsWith("EDL export failed: ")) << o.error.toStdString();
        EXPECT_TRUE(o.error.contains("No session tracks"));
        EXPECT_TRUE(o.clip_data.empty());
        EXPECT_TRUE(o.resolved.empty());
        EXPECT_TRUE(o.stats.empty);
    }
    {
        ScanSession ss;
        sim::SimOptions options;
        options.fail["CId_GetClipList"] = "Clip list unavailable";
        ASSERT_TRUE(ss.start(options));
        auto c = ss.client;
        const ScanRun o = run_scan([c] { return c; }, ss.edl());
        EXPECT_EQ(o.emitted, 1);
        EXPECT_FALSE(o.error.startsWith("EDL export failed"));
        EXPECT_TRUE(o.error.startsWith("PTSL Error")) << o.error.toStdString();
        EXPECT_TRUE(o.error.contains("Clip list unavailable"));
        EXPECT_EQ(o.clip_data.size(), 2u);  // the tracks are still known
        EXPECT_TRUE(o.resolved.empty());
        EXPECT_TRUE(o.stats.empty);
    }
}

// Two ways to have no connection: a client pointed at a closed port, which brings back the
// UNAVAILABLE status, and a source that returns a null client, which gives a fixed sentence. Both
// must still deliver one result, or the dialog would wait for ever.
TEST(SessionScan, NoProToolsAtAll)
{
    auto c = std::make_shared<PTSLClient>("127.0.0.1:" + std::to_string(test::closed_port()));
    test::TempDir tmp;
    const ScanRun o = run_scan([c] { return c; }, tmp.path("x.txt"));
    EXPECT_EQ(o.emitted, 1);
    EXPECT_TRUE(o.error.startsWith("EDL export failed: UNAVAILABLE")) << o.error.toStdString();

    const ScanRun none = run_scan([] { return std::shared_ptr<PTSLClient>(); }, tmp.path("x.txt"));
    EXPECT_EQ(none.emitted, 1);
    EXPECT_EQ(none.error, "EDL export failed: Pro Tools is not connected.");
}

} // namespace
