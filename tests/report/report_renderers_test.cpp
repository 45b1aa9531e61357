// The report with the application's renderers: real chart graphs and logos
// in formats other than PNG.
#include "pdf_probe.h"
#include "report/ui/report_renderers.h"
#include "testlib/testlib.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace mql {
namespace {

LoudnessResult measured(const std::string& name, bool with_st) {
    LoudnessResult r;
    r.name = name;
    r.track = "DX";
    r.duration = 20.0;
    r.sample_rate = 48000;
    r.channels = 1;
    r.bit_depth = 24;
    r.lufs = -23.5;
    r.lra = 4.0;
    r.true_peak = -3.0;
    r.peak_time = 5.0;
    r.fps = 24.0;
    for (int i = 0; i < 400; ++i) {
        r.wf_max.push_back(0.4f);
        r.wf_min.push_back(-0.4f);
    }
    if (with_st)
        for (int i = 0; i < 200; ++i) r.st_data.emplace_back(i * 0.1, -23.0);
    return r;
}

TEST(ReportRenderers, ReportWithChartGraphsAndAJpegLogo) {
    test::TempDir dir;
    const QString logo = dir.qpath(QStringLiteral("logo.jpg"));
    QImage img(600, 200, QImage::Format_RGB32);
    img.fill(Qt::darkRed);
    ASSERT_TRUE(img.save(logo, "JPG"));

    ReportOptions o;
    o.logo_path = logo.toStdString();
    const std::string pdf = dir.path("report.pdf");
    generate_report_pdf({measured("With ST", true), measured("Without ST", false)}, pdf, "Session", o,
                        gui_report_renderers());
    const auto d = test::dump_pdf(pdf);
    ASSERT_EQ(d.images.size(), 3u);
    EXPECT_NEAR(d.images[0].width, 141.7, 1.0); // the logo
    EXPECT_NEAR(d.images[0].height, 47.2, 1.0);
    EXPECT_NEAR(d.images[1].height, 55 * pdf::MM, 1.0);
    EXPECT_NEAR(d.images[2].height, 35 * pdf::MM, 1.0);
    EXPECT_EQ(d.find("(graph unavailable: no graph renderer)"), nullptr);

    test::write_file(dir.path("broken.jpg"), "not a jpeg");
    EXPECT_THROW(_logo_png(dir.qpath(QStringLiteral("broken.jpg"))), std::runtime_error);
}

} // namespace
} // namespace mql
