// The report with the application's renderers: real chart graphs and logos
// in formats other than PNG.
#include "pdf_probe.h"
#include "report/ui/report_renderers.h"
#include "testlib/testlib.h"

#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace mql {
namespace {

// Generates PDF reports with the renderers from gui_report_renderers() and then measures what
// landed on the page. measured() supplies a made-up loudness result, generate_report_pdf writes
// the file into a temporary folder, and test::dump_pdf reads it back so that image sizes can be
// compared in points. The last two tests also look at the logo path on its own: _logo_image
// decodes a file into a Logo, _logo_pixels chooses the pixel size, and the Logo's png function
// produces the scaled PNG.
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
    // 200 points at 0.1 s steps run from 0 to 19.9 s and so span the 20 s duration. Without them
    // st_data stays empty, which selects the shorter graph.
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
    // One image for the logo and one graph for each of the two results, in drawing order.
    ASSERT_EQ(d.images.size(), 3u);
    // The 600 × 200 picture keeps its 3:1 ratio: 141.7 / 3 is 47.2 pt.
    EXPECT_NEAR(d.images[0].width, 141.7, 1.0); // the logo
    EXPECT_NEAR(d.images[0].height, 47.2, 1.0);
    // The result with short-term data gets a 55 mm graph, the one without gets 35 mm.
    EXPECT_NEAR(d.images[1].height, 55 * pdf::MM, 1.0);
    EXPECT_NEAR(d.images[2].height, 35 * pdf::MM, 1.0);
    EXPECT_EQ(d.find("(graph unavailable: no graph renderer)"), nullptr);

    test::write_file(dir.path("broken.jpg"), "not a jpeg");
    EXPECT_THROW(_logo_image(dir.qpath(QStringLiteral("broken.jpg"))), std::runtime_error);
}

// A camera-sized logo is decoded and scaled once, to about 300 dpi of its box,
// on the report's own thread: the report stays small.
TEST(ReportRenderers, ALargeLogoIsScaledOnceOnTheReportsThread) {
    test::TempDir dir;
    const QString logo = dir.qpath(QStringLiteral("camera.jpg"));
    {
        // Noise compresses badly, as a photograph does.
        QImage img(6000, 4000, QImage::Format_RGB32);
        // A fixed seed gives the same noise, and so the same picture, on each run.
        QRandomGenerator rng(7);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
            // Format_RGB32 expects its unused top byte to be 0xff, so it is forced on over the
            // random bits.
            for (int x = 0; x < img.width(); ++x) line[x] = rng.generate() | 0xff000000u;
        }
        ASSERT_TRUE(img.save(logo, "JPG", 90));
    }
    const ReportRenderers app = gui_report_renderers();
    ReportRenderers watched = app;
    std::vector<std::pair<std::thread::id, QSize>> made;
    watched.logo = [&](const std::string& path) {
        ReportRenderers::Logo l = app.logo(path);
        // The original function is captured by value because l.png is being replaced by this
        // wrapper. The wrapper records the calling thread and the requested size, then passes the
        // call on. It writes to made from the report's thread, so the test reads that list only
        // after generate_report_pdf has returned.
        l.png = [png = l.png, &made](int w, int h) {
            made.emplace_back(std::this_thread::get_id(), QSize(w, h));
            return png(w, h);
        };
        return l;
    };
    ReportOptions o;
    o.logo_path = logo.toStdString();
    const std::string pdf = dir.path("report.pdf");
    generate_report_pdf({measured("Clip", true)}, pdf, "Session", o, watched);

    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(made[0].first, std::this_thread::get_id());
    const auto [w, h] = _logo_box(6000, 4000);
    // Pixels divided by the drawn size in inches give the resolution. A side of 144 pt is 2
    // inches, so 600 pixels there would be 300 dpi.
    EXPECT_NEAR(made[0].second.width() / (w / 72.0), LOGO_DPI, 3);
    EXPECT_NEAR(made[0].second.height() / (h / 72.0), LOGO_DPI, 3);
    EXPECT_LT(QFileInfo(QString::fromStdString(pdf)).size(), 2 * 1024 * 1024);
    const auto d = test::dump_pdf(pdf);
    ASSERT_FALSE(d.images.empty());
    EXPECT_NEAR(d.images[0].width, w, 0.5);
    EXPECT_NEAR(d.images[0].height, h, 0.5);
}

// Scaling keeps the aspect ratio and the transparency; a small logo is never
// scaled up.
TEST(ReportRenderers, LogoPicturesKeepTransparencyAndOrientation) {
    test::TempDir dir;
    const QString path = dir.qpath(QStringLiteral("clear.png"));
    QImage img(2000, 1000, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // The red square covers x 900 to 1099 and y 400 to 599, around the centre (1000, 500). After
    // scaling, the middle pixel must therefore still be opaque red while the corner stays
    // transparent.
    for (int y = 400; y < 600; ++y)
        for (int x = 900; x < 1100; ++x) img.setPixelColor(x, y, Qt::red);
    ASSERT_TRUE(img.save(path, "PNG"));

    const ReportRenderers::Logo logo = _logo_image(path);
    EXPECT_EQ(QSize(logo.width, logo.height), QSize(2000, 1000));
    const auto [pw, ph] = _logo_pixels(logo.width, logo.height);
    const std::string png = logo.png(pw, ph);
    const QImage out = QImage::fromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG");
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.size(), QSize(pw, ph));
    EXPECT_NEAR(double(pw) / ph, 2.0, 0.01);
    EXPECT_TRUE(out.hasAlphaChannel());
    EXPECT_EQ(out.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(out.pixelColor(pw / 2, ph / 2), QColor(Qt::red));

    // 40 × 40 pixels are drawn 40 pt square: embedded as they are.
    EXPECT_EQ(_logo_pixels(40, 40), std::make_pair(40, 40));
}

} // namespace
} // namespace mql
