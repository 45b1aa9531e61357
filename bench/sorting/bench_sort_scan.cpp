// The sort dialog's scan of a large session, end to end against the in-process
// stand-in: session-info export, EDL parse, the two enumeration requests and
// matching. Default: 40 mono tracks x 500 clips = 20,000 clips.
//   ./bench_sort_scan [tracks] [clips_per_track] [runs]
#include "sorting/session_scan_worker.h"

#include "bench/large_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int tracks = argc > 1 ? std::atoi(argv[1]) : 40;
    const int per_track = argc > 2 ? std::atoi(argv[2]) : 500;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

    mql::bench::LargeSession large;
    if (!large.start(tracks, per_track)) return 1;
    auto client = std::make_shared<mql::PTSLClient>(large.address());
    client->connect();

    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        // A new worker for each run keeps no state from the run before, while the lambda hands
        // every worker the same client, connected once outside the timed part.
        mql::SessionScanWorker worker([client] { return client; }, large.path("edl.txt"));
        mql::ScanStats stats;
        QString err;
        // With no receiver object given, Qt calls the lambda directly in the emitting thread, so
        // an emission inside run() fills stats and err before they are read below.
        QObject::connect(&worker, &mql::SessionScanWorker::finished,
                         [&](const mql::ScanOutcome& o) {
                             stats = o.stats;
                             err = o.error;
                         });
        QElapsedTimer t;
        t.start();
        worker.run();
        times.push_back(t.nsecsElapsed() / 1e9);
        // One failed scan ends the benchmark before the summary, so its time never enters the
        // median.
        if (!err.isEmpty()) {
            std::fprintf(stderr, "scan failed: %s\n", qPrintable(err));
            return 1;
        }
        std::printf("run %d: %.3f s total (enumeration + matching %.2f s), %lld files, %lld clips, %lld matched\n", r + 1,
                    times.back(), stats.seconds, static_cast<long long>(stats.files),
                    static_cast<long long>(stats.clips), static_cast<long long>(stats.matched));
    }
    // Sorting puts the best time first and the median at size / 2: index 2 for 5 runs, and for 4
    // runs also index 2, the slower of the middle two.
    std::sort(times.begin(), times.end());
    std::printf("scan of %d clips on %d tracks: median %.3f s, best %.3f s\n", tracks * per_track, tracks,
                times[times.size() / 2], times.front());
    return 0;
}
