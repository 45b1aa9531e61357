// Figures of the PDF report, measured in one run:
//  (a) wall time and the program's peak resident memory while writing the
//      report of 200 measured clips (three-minute clips: 2000-point envelope,
//      1800 short-term readings, six channel peaks) with every graph;
//  (b) where that time goes: drawing the graphs, PNG encoding, layout,
//      drawing onto the PDF, closing and writing the file.
// The records are made up; the graphs and the PDF are the real ones.
#include "report/report_pdf.h"
#include "report/ui/clip_graph.h"
#include "report/ui/report_renderers.h"

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_host.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

using mql::bench::process_cpu_seconds;
using mql::bench::reset_peak_memory;
using mql::bench::thread_cpu_seconds;

// The record depends on nothing but `i`, so two runs with the same clip count measure the same
// report. The fields vary with different periods (2, 3, 7, 40, 50, 60, 150), which keeps
// neighbouring clips from being identical on the page.
mql::LoudnessResult make_clip(int i) {
    mql::LoudnessResult r;
    r.name = "SC" + std::to_string(100 + i) + "_DX_MIX_v" + std::to_string(1 + i % 3);
    r.track = i % 2 ? "DX" : "MX 5.1";
    r.file = "/media/deliveries/reel" + std::to_string(1 + i / 40) + "/" + r.name + ".wav";
    r.duration = 180.0;
    r.sample_rate = 48000;
    r.channels = i % 2 ? 2 : 6;
    r.bit_depth = 24;
    // Runs from -24.0 at `i % 40 == 0` to -22.05 at 39. It must be set before `dialnorm` below,
    // which is rounded from it.
    r.lufs = -23.0 + 0.05 * (i % 40) - 1.0;
    r.lra = 6.5;
    r.true_peak = -1.5 + 0.02 * (i % 50);
    r.leqm = 80.0 + 0.1 * (i % 60);
    r.peak_time = 12.0 + i % 150;
    r.start_tc = "01:00:00:00";
    r.clip_count = i % 7 == 0 ? 3 : 0;
    r.fps = 24.0;
    r.dialog_lufs = -27.0 + 0.03 * (i % 60);
    r.dialog_info = "speech in 64 % of the clip";
    // Under the default rounding mode a half goes to the even number: clip 10 has -23.5 and gets
    // -24, clip 30 has -22.5 and gets -22.
    r.dialnorm = static_cast<int>(std::nearbyint(r.lufs));
    // One hour of samples at 48 kHz, matching `start_tc`, plus 180 s for each earlier clip: clip 1
    // gives 172,800,000 + 8,640,000 = 181,440,000. The ULL operands keep the sum in 64 bits; it
    // would pass 32 bits from clip 478 on.
    r.bwf_time_ref = 172800000ULL + 48000ULL * 180 * static_cast<unsigned long long>(i);
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(i);
    // A small repeatable generator, seeded per clip. The unsigned product wraps at 32 bits by
    // design; dropping the low 8 bits leaves 24, and dividing by 2^24 gives a value from 0 up to
    // but not including 1.
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    // The upper edge stays between 0.2 and 0.7, the lower edge is 80 to 100 % of it, negated.
    // Adding `i` to the sine shifts the shape from clip to clip. Each point draws two random
    // numbers in this order, so another call in between would change all later points.
    for (int k = 0; k < 2000; ++k) {
        const double env = 0.2 + 0.5 * std::abs(std::sin(k * 0.01 + i)) * rnd();
        r.wf_max.push_back(static_cast<float>(env));
        r.wf_min.push_back(static_cast<float>(-env * (0.8 + 0.2 * rnd())));
    }
    // 1800 readings 0.1 s apart cover the 180 s of `duration`; change one and the other has to
    // follow. The values lie between -29 and -15.
    for (int k = 0; k < 1800; ++k) r.st_data.emplace_back(k * 0.1, -23.0 + 6.0 * std::sin(k * 0.02) + 2.0 * rnd());
    // Adds one peak and one label per channel, so both lists stay as long as `channels`. A
    // six-channel clip gets -3 to -8 dB and Ch1 to Ch6.
    for (int c = 0; c < r.channels; ++c) {
        r.ch_peaks_db.push_back(-3.0 - c);
        r.ch_labels.push_back(r.channels == 2 ? (c ? "R" : "L") : "Ch" + std::to_string(c + 1));
    }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    // Has to happen before the QApplication exists, because the platform plugin is chosen in its
    // constructor. A value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int clips = 200;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        // `++i` consumes the option's value. An option that comes last without a value matches
        // neither branch and is ignored.
        if (!std::strcmp(argv[i], "--clips") && i + 1 < argc) clips = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
    }
    QTemporaryDir dir;
    // The temporary directory is deleted with `dir` at the end of main, so the PDF outlives the
    // run only when `--out` names a place for it.
    if (out.empty()) out = dir.filePath(QStringLiteral("report.pdf")).toStdString();

    std::vector<mql::LoudnessResult> results;
    for (int i = 0; i < clips; ++i) results.push_back(make_clip(i));
    mql::ReportOptions opts;
    // Read once the records exist, so their memory counts as "before" and not as growth caused by
    // the report.
    const double base_mb = mql::bench::current_memory_mb();

    // (a) The whole report, as the application writes it.
    const bool peak_reset = reset_peak_memory();
    mql::ReportTimings t;
    const auto t0 = Clock::now();
    const double cpu0 = process_cpu_seconds();
    const double own0 = thread_cpu_seconds();
    mql::generate_report_pdf(results, out, "Benchmark Session", opts, mql::gui_report_renderers(), &t);
    const double total = seconds_since(t0);
    const double cpu = process_cpu_seconds() - cpu0;
    const double own = thread_cpu_seconds() - own0;
    // Taken before the second pass below, whose images would otherwise be able to raise the peak.
    const double peak_mb = mql::bench::peak_memory_mb();
    // Opened at its end, so the read position is the file's size in bytes.
    std::ifstream pdf(out, std::ios::binary | std::ios::ate);
    const double pdf_mb = double(pdf.tellg()) / 1e6;

    // (b) The graphs' share split into drawing and PNG encoding (a second pass).
    double draw = 0, crop = 0, encode = 0;
    // Repeats the graph work one step at a time on this thread. The report itself crops and
    // encodes on the PDF thread, so these three sums explain the shares and are not to be added to
    // the total.
    for (const auto& r : results) {
        auto s = Clock::now();
        const auto fig = mql::_draw_clip_graph(r, true);
        draw += seconds_since(s);
        s = Clock::now();
        const QImage cropped = mql::_crop_to_drawing(fig.image);
        crop += seconds_since(s);
        s = Clock::now();
        (void)mql::_encode_png(cropped);
        encode += seconds_since(s);
    }

    std::printf("PDF report, %d clips with graphs: %.2f s (%.2f s of processor time), peak resident memory "
                "%.0f MB%s (%.0f MB before), %.1f MB of PDF\n",
                clips, total, cpu, peak_mb, peak_reset ? "" : " (since start)", base_mb, pdf_mb);
    // The second figure is the process's time minus this thread's, so any other thread's work is
    // counted in it too. With 9 s in all and 5 s here it prints 4 s, and the report would take
    // about 5 s given two cores.
    std::printf("  processor time: %.2f s on the calling thread, %.2f s on the PDF thread; with a core each, "
                "the report takes about the larger of the two\n",
                own, cpu - own);
    std::printf("  on the calling thread:\n");
    std::printf("    drawing graphs   %6.2f s  (second pass alone: drawing %.2f s, cropping %.2f s, PNG encoding %.2f s)\n",
                t.graphs, draw, crop, encode);
    std::printf("    writing the file %6.2f s\n", t.write);
    std::printf("  on the PDF thread, meanwhile:\n");
    std::printf("    layout           %6.2f s  (text shaping, line breaking, table measuring)\n", t.render.layout);
    std::printf("    drawing the PDF  %6.2f s  (decoding the PNGs %.2f s of it; images are compressed as pages end)\n",
                t.render.draw, t.render.images);
    std::printf("    cropping and PNG encoding of the graphs %.2f s\n", t.png);
    // The waiting time includes the cropping and encoding printed above, which is taken off here:
    // 3.0 s of waiting with 2.5 s of PNG work leaves 0.5 s.
    std::printf("    waiting for graphs %4.2f s\n", t.render.waiting - t.png);
    std::printf("    closing the PDF  %6.2f s  (font subsets, compression)\n", t.render.finish);
    return 0;
}
