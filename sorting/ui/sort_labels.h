#pragma once
// The small grey headings and hints of the sort dialog's sections.
#include <QString>

class QLabel;
class QWidget;

namespace mql {

// A section heading ("Folder Levels", "Destination Root", ...), named by its text.
QLabel* section_label(const QString& text, QWidget* parent);
// A hint under a section, wrapping with its column, named by its text.
QLabel* hint_label(const QString& text, QWidget* parent);

} // namespace mql
