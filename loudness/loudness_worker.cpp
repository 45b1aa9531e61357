/*
 * Spreads the clips of one run over a small pool of threads and gathers their records on the
 * thread that called run(). Pool threads take clip indices from a shared counter, analyse, and
 * push each outcome into a locked queue; run() moves the outcomes into slots by index, so
 * completion order never shows in the delivered list. Cancelling leaves gaps in those slots rather
 * than discarding the run. All of the shared state lives on run()'s stack, so each path out of it
 * joins the pool first.
 */
#include "loudness/loudness_worker.h"

#include "base/diagnostics_log.h"
#include "loudness/clip_analysis.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <thread>

namespace mql {

// Signals that cross threads are queued with copies of their arguments, which Qt can only make for
// types it has registered.
LoudnessWorker::LoudnessWorker(QObject* parent) : QObject(parent) {
    qRegisterMetaType<mql::LoudnessResult>("mql::LoudnessResult");
    qRegisterMetaType<std::vector<mql::LoudnessResult>>("std::vector<mql::LoudnessResult>");
}

LoudnessWorker::~LoudnessWorker() = default;

// The request is clamped first, then capped by the clips: 20 asked for with 3 clips gives 3, and 0
// asked for gives 1. No clips still gives one thread, which finds no index and ends.
int LoudnessWorker::pool_size(int max_workers, int clips) {
    const int wanted = std::clamp(max_workers, 1, LOUDNESS_MAX_WORKERS);
    return std::min(wanted, std::max(clips, 1));
}

void LoudnessWorker::cancel() {
    cancelled_ = true;
}

void LoudnessWorker::run() {
    struct Job {
        std::string name;
        ClipFileEntry entry;
    };
    std::vector<Job> jobs;
    for (const auto& [name, entry] : clip_file_map) jobs.push_back({name, entry});
    const int total = static_cast<int>(jobs.size());
    {
        std::lock_guard<std::mutex> lock(count_lock_);
        done_ = 0;
    }

    // Completed tasks, in completion order. A task that ended without
    // analysing (cancelled before it began) reports no record.
    struct Done {
        int index;
        std::optional<LoudnessResult> record;
    };
    std::mutex done_lock;
    std::condition_variable done_cv;
    std::deque<Done> completed;
    std::atomic<int> next{0};
    // Kept apart from cancelled_ so that a failed start ends in error() and not in a shortened
    // result list.
    std::atomic<bool> pool_failed{false};

    AnalysisContext ctx;
    ctx.session_meta = session_meta;
    ctx.voxa = voxa;
    ctx.cancelled = &cancelled_;

    auto task = [&](int index) -> std::optional<LoudnessResult> {
        if (cancelled_ || pool_failed) return std::nullopt;
        const Job& job = jobs[static_cast<std::size_t>(index)];
        LoudnessResult record;
        try {
            record = _analyse(job.name, job.entry.track, job.entry.paths, job.entry.start, analysis_opts, ctx);
        } catch (const std::exception& e) {
            record = LoudnessResult::make_error(job.name, job.entry.track,
                                                job.entry.paths.empty() ? std::string() : job.entry.paths.front(),
                                                e.what());
            // An exception thrown once the run is cancelled is not worth a warning, as its record
            // is dropped below.
            if (!cancelled_)
                log(QStringLiteral("Loudness analysis failed for %1: %2")
                        .arg(QString::fromStdString(job.name), QString::fromUtf8(e.what())),
                    QStringLiteral("warning"));
        } catch (...) {
            record = LoudnessResult::make_error(job.name, job.entry.track,
                                                job.entry.paths.empty() ? std::string() : job.entry.paths.front(),
                                                "Unknown failure");
        }
        // A clip whose pass ended after the stop was not measured before it
        // (interrupted, or still finishing): it gives no record.
        const bool after_stop = cancelled_;
        if (record.is_error()) record.files = job.entry.paths;
        {
            // Emitting under the lock keeps the counts in rising order across pool threads. The
            // count sent is one behind, so the first clip reports 0 and total is reported only by
            // run() itself at the end.
            std::lock_guard<std::mutex> lock(count_lock_);
            ++done_;
            emit progress(done_ - 1, total);
        }
        if (after_stop) return std::nullopt;
        return record;
    };
    auto pool_thread = [&] {
        for (;;) {
            // Each index is handed out once; a thread that draws one past the end stops.
            const int index = next.fetch_add(1);
            if (index >= total) return;
            std::optional<LoudnessResult> record = task(index);
            {
                std::lock_guard<std::mutex> lock(done_lock);
                completed.push_back({index, std::move(record)});
            }
            done_cv.notify_one();
        }
    };

    std::vector<std::thread> pool;
    const int threads = pool_size(analysis_opts.max_workers, total);
    std::vector<std::optional<LoudnessResult>> filled(static_cast<std::size_t>(total));
    try {
        for (int i = 0; i < threads; ++i) pool.emplace_back(pool_thread);
    } catch (const std::exception& e) {
        // The pool itself failed: stop at once, report, deliver nothing.
        pool_failed = true;
        for (auto& t : pool) t.join();
        log(QStringLiteral("Loudness analysis could not start its threads: %1").arg(QString::fromUtf8(e.what())),
            QStringLiteral("error"));
        emit error(QString::fromStdString(e.what()));
        return;
    }

    // Collect in completion order until all are in or the run is cancelled;
    // a cancelled run still keeps every clip measured before its threads
    // ended (the stop may come just after a clip completed).
    for (int taken = 0; taken < total; ++taken) {
        std::unique_lock<std::mutex> lock(done_lock);
        // Every index pushes an entry, even without a record, so this wait ends although cancel()
        // does not notify it.
        done_cv.wait(lock, [&] { return !completed.empty(); });
        if (cancelled_) break;
        Done d = std::move(completed.front());
        completed.pop_front();
        lock.unlock();
        if (d.record) filled[static_cast<std::size_t>(d.index)] = std::move(d.record);
    }
    // After the joins nothing else touches completed, so the leftovers of a cancelled run are read
    // without the lock.
    for (auto& t : pool) t.join();
    for (Done& d : completed)
        if (d.record) filled[static_cast<std::size_t>(d.index)] = std::move(d.record);

    std::vector<LoudnessResult> results;
    for (auto& s : filled)
        if (s) results.push_back(std::move(*s));
    emit progress(total, total);
    emit finished(results);
}

} // namespace mql
