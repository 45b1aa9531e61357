/*
 * Runs LoudnessWorker over small sets of generated files and checks what it emits: progress pairs,
 * one list of results, and no error for a clip that merely fails. Most tests call run() directly,
 * which blocks until the work is over, and collect the signals through Recorder on whichever
 * thread emits them. One test moves the worker to a QThread and receives the signals through an
 * event loop instead. The clip map and the options are filled in before run() starts, and cancel()
 * may come before it or from inside one of its signals.
 */
#include "loudness/loudness_worker.h"

#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>

namespace mql {
namespace {

// The direct connections run these slots on the emitting thread, which can be a pool thread, so
// the mutex guards `progress` and `finished`. The tests read the fields without it once run() has
// returned. The lambdas hold `this`, so a Recorder must stay in place while its worker emits.
struct Recorder {
    std::mutex mu;
    std::vector<std::pair<int, int>> progress;
    // Empty until the signal arrives, which tells "not emitted" from "emitted with no results".
    std::optional<std::vector<LoudnessResult>> finished;
    std::optional<QString> error;

    void attach(LoudnessWorker& w) {
        QObject::connect(&w, &LoudnessWorker::progress, &w, [this](int c, int t) {
            std::lock_guard<std::mutex> lock(mu);
            progress.emplace_back(c, t);
        }, Qt::DirectConnection);
        QObject::connect(&w, &LoudnessWorker::finished, &w, [this](std::vector<LoudnessResult> r) {
            std::lock_guard<std::mutex> lock(mu);
            finished = std::move(r);
        }, Qt::DirectConnection);
        QObject::connect(&w, &LoudnessWorker::error, &w, [this](const QString& m) { error = m; }, Qt::DirectConnection);
    }
};

// The smaller of the two arguments, held between 1 and 8: (12, 20) gives 12, cut to 8, and (4, 0)
// gives 0, raised to 1.
TEST(LoudnessWorker, PoolSize) {
    EXPECT_EQ(LoudnessWorker::pool_size(8, 3), 3);
    EXPECT_EQ(LoudnessWorker::pool_size(4, 0), 1);
    EXPECT_EQ(LoudnessWorker::pool_size(4, 10), 4);
    EXPECT_EQ(LoudnessWorker::pool_size(12, 20), 8);
    EXPECT_EQ(LoudnessWorker::pool_size(0, 5), 1);
}

TEST(LoudnessWorker, EmptyMap) {
    LoudnessWorker w;
    Recorder rec;
    rec.attach(w);
    w.run();
    EXPECT_EQ(rec.progress, (std::vector<std::pair<int, int>>{{0, 0}}));
    ASSERT_TRUE(rec.finished);
    EXPECT_TRUE(rec.finished->empty());
}

TEST(LoudnessWorker, TenClipsOnFourWorkersInMapOrder) {
    test::TempDir dir;
    LoudnessWorker w;
    for (int i = 0; i < 10; ++i) {
        // Longer clips first, so that they finish out of order.
        const std::string path = dir.path("clip" + std::to_string(i) + ".wav");
        // From 120000 frames (2.5 s) for the first clip down to 12000 (0.25 s) for the last.
        test::write_wav(path, test::sine(static_cast<std::size_t>(48000 * (10 - i) / 4), 440.0, 0.3), 1);
        const std::string name = "Clip " + std::to_string(9 - i); // map order differs from name order
        w.clip_file_map[name] = ClipFileEntry{"T" + std::to_string(i), {i == 4 ? dir.path("gone.wav") : path}, i * 48000};
    }
    w.analysis_opts.max_workers = 4;
    w.analysis_opts.run_voxa = false;
    Recorder rec;
    rec.attach(w);
    w.run();
    std::vector<std::pair<int, int>> want;
    // Counts must rise one by one even though the clips finish out of order. Ten clips give 0 to 9
    // and then a closing {10, 10}, eleven reports in all.
    for (int i = 0; i < 10; ++i) want.emplace_back(i, 10);
    want.emplace_back(10, 10);
    EXPECT_EQ(rec.progress, want);
    ASSERT_TRUE(rec.finished);
    ASSERT_EQ(rec.finished->size(), 10u);
    for (int i = 0; i < 10; ++i) {
        const LoudnessResult& r = (*rec.finished)[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.name, "Clip " + std::to_string(9 - i));
        EXPECT_EQ(r.track, "T" + std::to_string(i));
        EXPECT_EQ(r.is_error(), i == 4);
    }
    const LoudnessResult& failed = (*rec.finished)[4];
    // The message carries the bare file name, while `file` keeps the full path. A missing file
    // becomes a record in its place in the list and does not raise the worker's error signal.
    EXPECT_EQ(*failed.error, "Audio file not found on disk: gone.wav");
    EXPECT_EQ(failed.file, dir.path("gone.wav"));
    EXPECT_FALSE(rec.error);
}

// As the report dialog uses it: on a thread of its own, records arriving by
// queued signals on this thread.
TEST(LoudnessWorker, DeliversByQueuedSignalsFromItsThread) {
    test::TempDir dir;
    test::write_wav(dir.path("a.wav"), test::sine(24000, 440.0, 0.3), 1);
    // Has no parent, as moveToThread requires, and is freed by the deleteLater connected to the
    // thread's end.
    auto* w = new LoudnessWorker;
    w->clip_file_map["a"] = ClipFileEntry{"T", {dir.path("a.wav")}, 0};
    w->analysis_opts.run_voxa = false;
    QThread thread;
    w->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, w, &LoudnessWorker::run);
    QObject::connect(&thread, &QThread::finished, w, &QObject::deleteLater);
    QEventLoop loop;
    std::vector<std::pair<int, int>> progress;
    std::vector<LoudnessResult> results;
    // With `loop` as the context object, Qt queues the call to this thread. Without a context the
    // lambda would run on the emitting thread.
    QObject::connect(w, &LoudnessWorker::progress, &loop, [&](int c, int t) {
        EXPECT_EQ(QThread::currentThread(), loop.thread());
        progress.emplace_back(c, t);
    });
    QObject::connect(w, &LoudnessWorker::finished, &loop, [&](std::vector<LoudnessResult> r) {
        results = std::move(r);
        loop.quit();
    });
    // Ends the wait if `finished` does not arrive, so that the size check below fails.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    thread.start();
    loop.exec();
    thread.quit();
    // A QThread must not be destroyed while it is still running, and this one is a local.
    thread.wait();
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].track, "T");
    EXPECT_TRUE(std::isfinite(results[0].lufs));
}

TEST(LoudnessWorker, CancelDuringRunStopsAtTheNextBlockAndEnds) {
    test::TempDir dir;
    LoudnessWorker w;
    // Long enough that a cancel lands inside a pass.
    for (int i = 0; i < 6; ++i) {
        const std::string path = dir.path("c" + std::to_string(i) + ".wav");
        test::write_wav(path, test::sine(48000 * 60, 440.0, 0.3), 1, 48000, SF_FORMAT_PCM_16);
        w.clip_file_map["c" + std::to_string(i)] = ClipFileEntry{"", {path}, 0};
    }
    w.analysis_opts.max_workers = 2;
    w.analysis_opts.run_voxa = false;
    Recorder rec;
    // Attached before the cancelling slot. Qt calls slots in the order they were connected, so the
    // report that triggers the cancel is recorded first.
    rec.attach(w);
    // The first finished clip cancels the run, from the pool thread itself.
    QObject::connect(&w, &LoudnessWorker::progress, &w, [&w](int, int) { w.cancel(); }, Qt::DirectConnection);
    const auto t0 = std::chrono::steady_clock::now();
    w.run();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    ASSERT_TRUE(rec.finished);
    // The clip measured before the stop is kept (and the one beside it when
    // that finished too); a clip the stop interrupted gives no record.
    ASSERT_GE(rec.finished->size(), 1u);
    EXPECT_LE(rec.finished->size(), 2u);
    for (const auto& r : *rec.finished) EXPECT_FALSE(r.is_error());
    ASSERT_FALSE(rec.progress.empty());
    // The closing report gives the full total even after a cancel, so it marks the end of the run
    // and not the number of clips measured.
    EXPECT_EQ(rec.progress.back(), std::make_pair(6, 6));
    // The clip that was running beside the first one stopped mid-pass: at
    // most two clips were ever taken up.
    EXPECT_LE(rec.progress.size(), 3u);
}

TEST(LoudnessWorker, CancelBeforeRunStartsNothing) {
    test::TempDir dir;
    LoudnessWorker w;
    // x.wav is not created, so a clip that was taken up would leave an error record. The empty
    // list shows that none was, and that run() honours a cancel made before it.
    for (int i = 0; i < 3; ++i) w.clip_file_map["c" + std::to_string(i)] = ClipFileEntry{"", {dir.path("x.wav")}, 0};
    Recorder rec;
    rec.attach(w);
    w.cancel();
    w.run();
    ASSERT_TRUE(rec.finished);
    EXPECT_TRUE(rec.finished->empty());
    EXPECT_EQ(rec.progress, (std::vector<std::pair<int, int>>{{3, 3}}));
}

} // namespace
} // namespace mql
