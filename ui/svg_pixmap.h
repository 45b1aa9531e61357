#pragma once
// SVG drawings rendered to pixmaps, with the recolouring the logos need.
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace mql {

// Renders SVG text `height` pixels high (width in proportion, truncated) onto a
// transparent image. Null image when it is not a drawing or the size comes to nothing.
QImage _render_svg_image(const QByteArray& svg, int height);

// Renders an SVG file `height` pixels high (width in proportion, truncated) onto a
// transparent image, with its white ("#ffffff", then "#fff") replaced by `colour`.
// Null pixmap when the file is missing or not a drawing.
QPixmap _make_logo_pixmap(const QString& path, int height, const QString& colour);
// The product logo: text "fill: #fff" becomes "fill: none", the drawing's own fill
// #606060, rendered 60 pixels high. Null pixmap when missing.
QPixmap _make_product_logo_pixmap(const QString& path);

} // namespace mql
