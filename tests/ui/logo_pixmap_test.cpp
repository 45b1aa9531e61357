// The logos as the build draws them into the resource folder (every colouring
// the windows use, at 1x, 2x and 3x), and the choice of image for a screen's
// pixel ratio.
#include "ui/logo_pixmap.h"

#include "base/app_paths.h"
#include "testlib/testlib.h"

#include <QColor>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace mql;

namespace {

// Only fully opaque pixels count, since an antialiased edge blends the colour with what lies
// around it. The alpha byte is masked off on both sides, so just red, green and blue are compared.
bool has_pixel(const QImage& img, QRgb colour)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) == 255 && (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    return false;
}

// Finds remains of white: pixels more than half opaque with a lightness above 200. The lightest
// expected colour, the hover grey 0x7f, has lightness 127 and stays well below that.
bool has_light_pixel(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // fromRgba keeps the alpha; the QColor constructor that takes a QRgb would make every
            // pixel opaque, and transparent white would count as a leftover.
            const QColor c = QColor::fromRgba(img.pixel(x, y));
            if (c.alpha() > 128 && c.lightness() > 200) return true;
        }
    return false;
}

} // namespace

TEST(Logos, EveryColouringIsDrawnAtThreeScales)
{
    // Sizes at 2x and 3x are multiples of the truncated 1x size: bkwLogo.png is 146 * 3 = 438
    // pixels wide at 3x, not the 440 that 146.7 would give.
    struct Case {
        const char* file;
        int width, height;  // at 1x
        QRgb colour;
    };
    // The product logo (300 x 72) without its white plate; the maker's (176 x 48,
    // so 146.7 pixels wide at 40 high, truncated) with its white recoloured.
    const Case cases[] = {
        {"bkw_marquell_header.png", 250, 60, qRgb(0x60, 0x60, 0x60)},
        {"bkw_marquell_about.png", 300, 72, qRgb(0x48, 0x48, 0x48)},
        {"bkwLogo.png", 146, 40, qRgb(0x48, 0x48, 0x48)},
        {"bkwLogo_hover.png", 146, 40, qRgb(0x7f, 0x7f, 0x7f)},
    };
    for (const Case& c : cases) {
        const QString path = resource_path({QString::fromLatin1(c.file)});
        for (int scale = 1; scale <= 3; ++scale) {
            SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(scale) + "x");
            const QImage image(_logo_scale_path(path, scale));
            // A null image has no pixel to read, so the test ends here rather than going on to the
            // pixel checks.
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.width(), c.width * scale);
            EXPECT_EQ(image.height(), c.height * scale);
            EXPECT_TRUE(image.hasAlphaChannel());
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "transparent around the drawing";
            EXPECT_TRUE(has_pixel(image, c.colour));
            EXPECT_FALSE(has_light_pixel(image)) << "no white left";
        }
    }
}

TEST(Logos, TheImageFollowsTheScreensPixelRatio)
{
    test::TempDir dir;
    const QString base = dir.qpath(QStringLiteral("logo.png"));
    const auto write = [&](int scale) {
        QImage image(10 * scale, 4 * scale, QImage::Format_ARGB32);
        image.fill(qRgba(0, 0, 0, 0));
        image.setPixel(0, 0, qRgb(scale, 0, 0));  // tells the files apart
        ASSERT_TRUE(image.save(_logo_scale_path(base, scale)));
    };
    // Loads the logo for a ratio and returns the scale of the file it came from, read from the red
    // value of the marked pixel, or 0 when there is no logo. The marker is opaque, so its small
    // red value survives the conversion to a pixmap and back.
    const auto scale_of = [&](double ratio) {
        const QPixmap p = load_logo_pixmap(base, ratio);
        if (p.isNull()) return 0;
        EXPECT_EQ(p.deviceIndependentSize(), QSizeF(10, 4)) << "shows at the 1x size";
        EXPECT_EQ(p.devicePixelRatio(), p.width() / 10.0);
        return qRed(p.toImage().pixel(0, 0));
    };
    EXPECT_EQ(_logo_scale_path(QStringLiteral("/a.b/logo.png"), 2), QStringLiteral("/a.b/logo@2x.png"));
    EXPECT_EQ(_logo_scale_path(QStringLiteral("/a.b/logo.png"), 1), QStringLiteral("/a.b/logo.png"));

    EXPECT_EQ(scale_of(1.0), 0) << "no file: no logo";
    write(2);
    write(3);
    EXPECT_EQ(scale_of(2.0), 0) << "the 1x file is the logo's file: without it, no logo";
    write(1);
    struct Case {
        double ratio;
        int scale;
    };
    // Ratios between two scales take the denser image (1.25 gives 2x), and those beyond the
    // densest take 3x.
    for (const Case& c : {Case{1.0, 1}, Case{0.5, 1}, Case{1.25, 2}, Case{1.5, 2}, Case{2.0, 2}, Case{2.5, 3},
                          Case{3.0, 3}, Case{4.0, 3}})
        EXPECT_EQ(scale_of(c.ratio), c.scale) << "ratio " << c.ratio;

    // A missing or unreadable denser image: the next denser, else the coarser one.
    ASSERT_TRUE(QFile::remove(_logo_scale_path(base, 3)));
    EXPECT_EQ(scale_of(2.5), 2);
    EXPECT_EQ(scale_of(1.5), 2);
    test::write_file(_logo_scale_path(base, 2).toStdString(), "not an image");
    EXPECT_EQ(scale_of(1.5), 1);
    // Here 3x is missing and 2x is unreadable, so the choice falls through both to 1x.
    EXPECT_EQ(scale_of(3.0), 1);
}
