#include "report/ui/report_renderers.h"

#include "report/ui/clip_graph.h"

#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QSize>

#include <stdexcept>

namespace mql {

namespace {

bool turned(const QImageReader& reader) {
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

} // namespace

ReportRenderers::Logo _logo_image(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();  // from the header: nothing is decoded yet
    if (!size.isValid() || !reader.canRead()) throw std::runtime_error(reader.errorString().toStdString());
    if (turned(reader)) size.transpose();
    ReportRenderers::Logo logo;
    logo.width = size.width();
    logo.height = size.height();
    logo.png = [path](int width, int height) {
        QImageReader r(path);
        r.setAutoTransform(true);
        // Formats that can decode at a smaller scale (JPEG) do so; the size is
        // the file's own, before it is turned upright.
        r.setScaledSize(turned(r) ? QSize(height, width) : QSize(width, height));
        QImage image = r.read();
        if (image.isNull()) throw std::runtime_error(r.errorString().toStdString());
        if (image.size() != QSize(width, height))
            image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return _encode_png(image).toStdString();
    };
    return logo;
}

ReportRenderers gui_report_renderers() {
    ReportRenderers r;
    // The chart is drawn here; cropping and PNG encoding touch only the
    // picture and run on the report's thread.
    r.clip_graph = [](const LoudnessResult& result, bool include_st) -> ReportRenderers::PngMaker {
        ClipGraphFigure fig = _draw_clip_graph(result, include_st);
        return [fig = std::move(fig)] { return _figure_png(fig).toStdString(); };
    };
    r.logo = [](const std::string& path) { return _logo_image(QString::fromStdString(path)); };
    return r;
}

} // namespace mql
