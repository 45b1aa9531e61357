/*
 * Picks the logo image that suits a screen's pixel density and falls back to other scales when one
 * cannot be read.
 */
#include "ui/logo_pixmap.h"

#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mql {

QString _logo_scale_path(const QString& png_path, int scale)
{
    if (scale <= 1) return png_path;
    const qsizetype dot = png_path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = png_path.lastIndexOf(QLatin1Char('/'));
    // A dot counts as the suffix only after the last slash: "a.b/logo" at scale 2 becomes
    // "a.b/logo@2x".
    const qsizetype at = dot > slash ? dot : png_path.size();
    return png_path.left(at) + QStringLiteral("@%1x").arg(scale) + png_path.mid(at);
}

QPixmap load_logo_pixmap(const QString& png_path, double device_pixel_ratio)
{
    if (!QFileInfo(png_path).isFile()) return {};
    constexpr int LARGEST = 3;
    // A ratio of 1.25 rounds up to 2, giving the order 2, 3, 1. The small subtraction keeps
    // 2.0000001 from becoming 3.
    const int wanted = std::clamp(static_cast<int>(std::ceil(device_pixel_ratio - 1e-6)), 1, LARGEST);
    // The wanted scale, then the denser ones (shrunk on screen, still sharp), then the coarser.
    std::vector<int> order;
    for (int s = wanted; s <= LARGEST; ++s) order.push_back(s);
    for (int s = wanted - 1; s >= 1; --s) order.push_back(s);
    for (int scale : order) {
        const QImage image(_logo_scale_path(png_path, scale));
        if (image.isNull()) continue;
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }
    return {};
}

} // namespace mql
