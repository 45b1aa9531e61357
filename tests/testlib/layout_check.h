#pragma once
// Checks a window's laid-out widgets the way a user would notice faults: a
// widget that overlaps a sibling, sticks out of its parent, or is squeezed
// below the size it needs (cut text, clipped rows).
//
// Only widgets placed by a layout are looked at (recursively, from `window`
// down): the inner parts of Qt's own composite widgets (a table's header and
// viewport, a scroll bar's buttons) are Qt's business, not ours. A scroll
// area's content is looked at inside its own area.
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace mql::test {

// One line per fault, naming the widgets by object name, accessible name or
// class; empty when the window is sound at its current size.
QStringList layout_faults(QWidget* window);

// Resizes `window` to `size` (bounded by its minimum and maximum), lets the
// layouts settle, and returns layout_faults(window) with the size in front of
// every line.
QStringList layout_faults_at(QWidget* window, QSize size);

} // namespace mql::test
