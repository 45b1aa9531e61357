#include "report/ui/report_renderers.h"

#include "report/ui/clip_graph.h"

#include <QImage>
#include <QImageReader>

#include <stdexcept>

namespace mql {

std::string _logo_png(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) throw std::runtime_error(reader.errorString().toStdString());
    return _encode_png(image).toStdString();
}

ReportRenderers gui_report_renderers() {
    ReportRenderers r;
    // The chart is drawn here; cropping and PNG encoding touch only the
    // picture and run on the report's thread.
    r.clip_graph = [](const LoudnessResult& result, bool include_st) -> ReportRenderers::PngMaker {
        ClipGraphFigure fig = _draw_clip_graph(result, include_st);
        return [fig = std::move(fig)] { return _figure_png(fig).toStdString(); };
    };
    r.logo_png = [](const std::string& path) { return _logo_png(QString::fromStdString(path)); };
    return r;
}

} // namespace mql
