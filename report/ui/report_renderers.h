#pragma once
// The application's pictures for the PDF report: clip graphs drawn with Qt
// Charts, and logos in any image format Qt reads, both handed over as PNG.
#include "report/report_pdf.h"

#include <QString>

namespace mql {

ReportRenderers gui_report_renderers();

// PNG bytes of the image file at `path`; throws std::runtime_error with the
// reason when it is not a readable image.
std::string _logo_png(const QString& path);

} // namespace mql
