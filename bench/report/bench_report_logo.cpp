// A camera-sized logo (6000 × 4000 JPEG, noise) in the PDF report, measured in
// one run against the obvious alternative of embedding it at full size:
//  - time on the calling (interface) thread inside generate_report_pdf, and
//    the whole call, for a one-clip report;
//  - the size of the PDF;
//  - the report settings' logo zone showing the logo (interface thread).
// Built with the project, run by hand: build/bench_report_logo
#include "report/report_pdf.h"
#include "report/ui/clip_graph.h"
#include "report/ui/logo_drop_zone.h"
#include "report/ui/report_renderers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <utility>

#include <time.h>

namespace {

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return 1e3 * double(ts.tv_sec) + 1e-6 * double(ts.tv_nsec);
}

mql::LoudnessResult clip() {
    mql::LoudnessResult r;
    r.name = "Clip";
    r.track = std::string("DX");  // (as a string: MinGW's GCC 12 misreads the short-string copy here)
    r.duration = 60.0;
    r.sample_rate = 48000;
    r.channels = 1;
    r.bit_depth = 24;
    r.lufs = -23.0;
    r.true_peak = -2.0;
    r.peak_time = 10.0;
    r.fps = 24.0;
    for (int i = 0; i < 2000; ++i) {
        r.wf_max.push_back(0.5f);
        r.wf_min.push_back(-0.5f);
    }
    for (int i = 0; i < 600; ++i) r.st_data.emplace_back(i * 0.1, -23.0);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("camera.jpg"));
    {
        QImage img(6000, 4000, QImage::Format_RGB32);
        QRandomGenerator rng(7);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) line[x] = rng.generate() | 0xff000000u;
        }
        img.save(logo, "JPG", 90);
    }
    std::printf("logo: 6000 x 4000 JPEG, %.1f MB\n", QFileInfo(logo).size() / 1048576.0);

    mql::ReportOptions o;
    o.logo_path = logo.toStdString();
    const mql::ReportRenderers scaled = mql::gui_report_renderers();
    // The alternative: the whole picture decoded and PNG-encoded at full size
    // on the calling thread, as the report asks for it.
    mql::ReportRenderers full = scaled;
    full.logo = [](const std::string& path) {
        QImageReader reader(QString::fromStdString(path));
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        const std::string png = mql::_encode_png(image).toStdString();
        return mql::ReportRenderers::Logo{image.width(), image.height(), [png](int, int) { return png; }};
    };
    using Way = std::pair<const char*, const mql::ReportRenderers*>;
    for (const auto& [what, renderers] : {Way{"scaled to 300 dpi, report thread", &scaled},
                                          Way{"full size, calling thread", &full}}) {
        const std::string pdf = dir.filePath(QStringLiteral("report.pdf")).toStdString();
        QElapsedTimer t;
        t.start();
        const double cpu0 = thread_cpu_ms();
        mql::generate_report_pdf({clip()}, pdf, "Session", o, *renderers);
        const double calling = thread_cpu_ms() - cpu0;
        std::printf("%-34s calling thread %7.0f ms CPU, whole call %7lld ms, PDF %6.2f MB\n", what, calling,
                    static_cast<long long>(t.elapsed()), QFileInfo(QString::fromStdString(pdf)).size() / 1048576.0);
    }

    mql::LogoDropZone zone;
    QElapsedTimer t;
    t.start();
    zone.set_logo(logo);
    const qint64 zone_ms = t.elapsed();
    t.restart();
    QImageReader reader(logo);
    const QImage whole = reader.read();
    std::printf("logo zone: %lld ms to show it; a full decode alone takes %lld ms\n", static_cast<long long>(zone_ms),
                static_cast<long long>(t.elapsed()));
    return whole.isNull() ? 1 : 0;
}
