#pragma once
// The application's pictures for the PDF report: clip graphs drawn with Qt
// Charts, and logos in any image format Qt reads, both handed over as PNG.
#include "report/report_pdf.h"

#include <QString>

namespace mql {

ReportRenderers gui_report_renderers();

// The logo image file at `path` for the report: its pixel size from the file's
// header (orientation applied), and what reads and scales it to a pixel size
// as PNG bytes (alpha kept). Both throw std::runtime_error with the reason
// when it is not a readable image.
ReportRenderers::Logo _logo_image(const QString& path);

} // namespace mql
