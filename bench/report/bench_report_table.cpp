// Time to fill the loudness report's results table: the records handed over,
// every cell made and coloured, columns and rows sized, the dialog resized and
// laid out. Run offscreen:
//   QT_QPA_PLATFORM=offscreen ./bench_report_table [records] [runs]
#include "report/ui/loudness_report_dialog.h"
#include "bench/silent_prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<mql::LoudnessResult> records(int n) {
    std::vector<mql::LoudnessResult> out;
    for (int i = 0; i < n; ++i) {
        if (i % 50 == 49) {
            out.push_back(mql::LoudnessResult::make_error("Fx_" + std::to_string(i), "FX", "/media/fx.wav",
                                                          "FFmpeg produced no loudness summary for this clip"));
            continue;
        }
        mql::LoudnessResult r;
        r.name = "Dialog_Scene" + std::to_string(i / 20) + "_Take" + std::to_string(i % 20);
        r.track = "DX " + std::to_string(i % 8 + 1);
        r.duration = 30.0 + i % 300;
        r.sample_rate = 48000;
        r.channels = 1 + i % 6;
        r.bit_depth = 24;
        r.lufs = -30.0 + (i % 120) * 0.1;
        r.lra = 4.0 + i % 9;
        r.true_peak = -6.0 + (i % 70) * 0.1;
        r.leqm = 75.0 + i % 15;
        r.clip_count = i % 13 == 0 ? 2 : 0;
        r.dialnorm = mql::dialnorm_from_lufs(r.lufs);
        r.dialog_lufs = i % 7 == 0 ? std::nan("") : -27.0 + (i % 5);
        r.dialog_info = "speech over 60% of the clip";
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    mql::bench::SilentPrompter prompter;
    const std::vector<mql::LoudnessResult> data = records(n);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        mql::LoudnessReportDialog dlg(mql::ClipFileMap{}, QStringLiteral("Bench"), std::nullopt, std::nullopt,
                                      prompter);
        dlg.show();
        // The (empty) analysis ends first, so its result does not land on ours.
        while (!dlg.status_label()->text().startsWith(QStringLiteral("Done"))) {
            QApplication::processEvents();
            QThread::msleep(1);
        }
        QElapsedTimer t;
        t.start();
        dlg._on_finished(data);
        QApplication::processEvents();  // layout and the first paint
        times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
        dlg.reject();
    }
    std::sort(times.begin(), times.end());
    std::printf("results table, %d records: best %.3f s, median %.3f s, worst %.3f s over %d runs\n", n,
                times.front(), times[times.size() / 2], times.back(), runs);
    return 0;
}
