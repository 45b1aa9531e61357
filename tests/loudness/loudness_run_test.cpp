// The analysis's own run, without the report dialog: results and progress come
// back as values, a stop keeps the clips already measured, and the run's end
// never destroys a thread still busy.
#include "loudness/loudness_run.h"

#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QThread>

using namespace mql;

namespace {

ClipFileMap clips(test::TempDir& dir, int n, int frames)
{
    ClipFileMap out;
    for (int i = 0; i < n; ++i) {
        const std::string path = dir.path("c" + std::to_string(i) + ".wav");
        test::write_wav(path, test::sine(frames, 440.0, 0.3), 1);
        out["c" + std::to_string(i)] = ClipFileEntry{"T", {path}, 0};
    }
    return out;
}

AnalysisOptions plain()
{
    AnalysisOptions o;
    o.run_voxa = false;
    o.run_leqm = false;
    o.max_workers = 1;
    return o;
}

TEST(LoudnessRun, ResultsAndProgressArriveAsValuesAndTheThreadEnds)
{
    test::TempDir dir;
    LoudnessRun run;
    std::vector<LoudnessResult> results;
    int progress = 0;
    QObject::connect(&run, &LoudnessRun::progress, [&](int, int) { ++progress; });
    QObject::connect(&run, &LoudnessRun::finished, [&](std::vector<LoudnessResult> r) { results = std::move(r); });
    run.start(clips(dir, 3, 48000), std::nullopt, plain());
    ASSERT_TRUE(test::wait_until([&] { return results.size() == 3 && !run.running(); }));
    EXPECT_GE(progress, 3);  // one per clip measured (and one as it starts)
    for (const LoudnessResult& r : results) EXPECT_FALSE(r.is_error());
}

TEST(LoudnessRun, AStopKeepsWhatIsMeasured)
{
    test::TempDir dir;
    LoudnessRun run;
    std::optional<std::vector<LoudnessResult>> results;
    int measured = 0;
    QObject::connect(&run, &LoudnessRun::progress, [&](int, int) {
        if (++measured == 1) run.stop();
    });
    QObject::connect(&run, &LoudnessRun::finished, [&](std::vector<LoudnessResult> r) { results = std::move(r); });
    run.start(clips(dir, 12, 48000 * 20), std::nullopt, plain());
    ASSERT_TRUE(test::wait_until([&] { return results.has_value(); }, 60000));
    EXPECT_GE(results->size(), 1u);
    EXPECT_LT(results->size(), 12u);
    EXPECT_TRUE(test::wait_until([&] { return !run.running(); }));
}

} // namespace
