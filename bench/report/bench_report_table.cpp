// Time to show the loudness report's results: the records handed over, the
// table filled, columns and rows sized, the dialog resized and laid out, and
// the first paint. The dialog's table (a model with a view: cells made when
// they are painted) is measured side by side with the table it replaced (a
// QTableWidget with an item per cell, columns and rows sized to their
// contents), in the same run. Run offscreen:
//   QT_QPA_PLATFORM=offscreen ./bench_report_table [runs] [records...]
#include "bench/silent_prompter.h"
#include "report/result_texts.h"
#include "report/ui/loudness_report_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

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
        r.ch_labels = {"Mono"};
        r.ch_peaks_db = {-3.0};
        out.push_back(std::move(r));
    }
    return out;
}

// The table as it was: a widget item per cell, sized by Qt from every row.
double widget_table(const std::vector<mql::LoudnessResult>& data) {
    QDialog dlg;
    auto* layout = new QVBoxLayout(&dlg);
    const std::vector<mql::ResultColumnSpec> cols = mql::active_result_columns(true, true);
    auto* table = new QTableWidget(0, static_cast<int>(cols.size()), &dlg);
    QStringList headings;
    for (const auto& c : cols) headings << QString::fromUtf8(c.heading);
    table->setHorizontalHeaderLabels(headings);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(false);
    table->verticalHeader()->setVisible(false);
    table->setAlternatingRowColors(true);
    table->setStyleSheet(QStringLiteral("QTableWidget { background: #1e1e1e; alternate-background-color: #252525;"
                                        " color: #d4d4d4; gridline-color: #333; font-size: 11px; }"));
    layout->addWidget(table);
    dlg.show();
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    const QColor pass_bg("#1a3a1a"), pass_fg("#55cc66"), fail_bg("#3a1a1a"), fail_fg("#cc5555");
    table->setUpdatesEnabled(false);
    table->setRowCount(static_cast<int>(data.size()));
    for (int row = 0; row < static_cast<int>(data.size()); ++row) {
        const mql::LoudnessResult& r = data[static_cast<std::size_t>(row)];
        for (int col = 0; col < static_cast<int>(cols.size()); ++col) {
            auto* item = new QTableWidgetItem;
            if (r.is_error()) {
                item->setText(col < 2 ? mql::result_cell_text(cols[col].column, r)
                              : col == 2 ? QString::fromStdString(*r.error).left(40)
                                         : QString::fromUtf8("\u2014"));
            } else {
                item->setText(mql::result_cell_text(cols[col].column, r));
                if (const auto pass = mql::result_cell_pass(cols[col].column, r)) {
                    item->setBackground(*pass ? pass_bg : fail_bg);
                    item->setForeground(*pass ? pass_fg : fail_fg);
                }
                if (cols[col].column == mql::ResultColumn::DialogLufs) item->setToolTip(QString::fromStdString(r.dialog_info));
            }
            item->setTextAlignment(cols[col].left ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
            table->setItem(row, col, item);
        }
    }
    table->setUpdatesEnabled(true);
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    dlg.resize(std::max(680, table->horizontalHeader()->length() + 40), 600);
    QApplication::processEvents();  // layout and the first paint
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

double model_table(const std::vector<mql::LoudnessResult>& data, mql::Prompter& prompter) {
    mql::LoudnessReportDialog dlg(mql::ClipFileMap{}, QStringLiteral("Bench"), std::nullopt, std::nullopt, prompter);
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
    const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
    dlg.reject();
    return s;
}

void report(const char* what, int n, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-28s %6d records: best %.3f s, median %.3f s, worst %.3f s over %zu runs\n", what, n,
                times.front(), times[times.size() / 2], times.back(), times.size());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1000, 10000};
    mql::bench::SilentPrompter prompter;
    for (const int n : sizes) {
        const std::vector<mql::LoudnessResult> data = records(n);
        std::vector<double> model, widgets;
        // Interleaved, so both see the same load on the machine.
        for (int run = 0; run < runs; ++run) {
            model.push_back(model_table(data, prompter));
            widgets.push_back(widget_table(data));
        }
        report("model and view (dialog)", n, model);
        report("item per cell (before)", n, widgets);
    }
    return 0;
}
