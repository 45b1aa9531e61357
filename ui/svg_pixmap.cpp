/*
 * Renders SVG text to images through QSvgRenderer. The logo functions read the file as text,
 * recolour it by plain string replacement, then render the result; a failure at any step ends in a
 * null pixmap.
 */
#include "ui/svg_pixmap.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <optional>

namespace mql {

namespace {

QPixmap render_svg(const QByteArray& svg, int height)
{
    const QImage image = _render_svg_image(svg, height);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

std::optional<QString> read_text_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace

QImage _render_svg_image(const QByteArray& svg, int height)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};
    const QSize size = renderer.defaultSize();
    if (size.height() <= 0 || size.width() <= 0 || height <= 0) return {};
    // Multiplies before dividing, in double: a 200 x 80 drawing at height 60 gives 150. A very
    // narrow one, 1 x 100, gives 0.6, truncated to 0 and rejected below.
    const int width = static_cast<int>(static_cast<double>(height) * size.width() / size.height());
    if (width <= 0) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    // The painter must let go of the image before it is returned.
    painter.end();
    return image;
}

QPixmap _make_logo_pixmap(const QString& path, int height, const QString& colour)
{
    auto text = read_text_file(path);
    if (!text) return {};
    // The long form goes first, since "#fff" is also the start of "#ffffff".
    text->replace(QStringLiteral("\"#ffffff\""), QLatin1Char('"') + colour + QLatin1Char('"'));
    text->replace(QStringLiteral("#fff"), colour);
    return render_svg(text->toUtf8(), height);
}

QPixmap _make_product_logo_pixmap(const QString& path)
{
    auto text = read_text_file(path);
    if (!text) return {};
    text->replace(QStringLiteral("fill: #fff"), QStringLiteral("fill: none"));
    const qsizetype at = text->indexOf(QStringLiteral("<svg "));
    // 5 is the length of "<svg ", so the attribute lands first in the tag; shapes without a fill
    // of their own inherit it.
    if (at >= 0) text->insert(at + 5, QStringLiteral("fill=\"#606060\" "));
    return render_svg(text->toUtf8(), 60); // 1.5 x the header's 40-pixel logo height
}

} // namespace mql
