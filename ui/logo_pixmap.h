#pragma once
// The logos, drawn by the build into the resource folder in each colouring the
// windows use, at three scales: <name>.png, <name>@2x.png and <name>@3x.png
// (ui/art/art.cmake). No SVG is rendered while the program runs.
#include <QPixmap>
#include <QString>

namespace mql {

// The logo `png_path` (its 1x file) for a screen of `device_pixel_ratio`: the
// smallest of the 1x, 2x and 3x images at least as dense as the screen (3x for
// any denser screen), else the densest one there is, with its device pixel
// ratio set so that it shows at the 1x image's size. Null when the 1x file is
// missing or no image of it can be read.
QPixmap load_logo_pixmap(const QString& png_path, double device_pixel_ratio);

// The file of `png_path` at `scale` (1, 2 or 3): "x.png", "x@2x.png", "x@3x.png".
QString _logo_scale_path(const QString& png_path, int scale);

} // namespace mql
