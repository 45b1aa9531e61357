/*
 * Derives the area's height hints from its content, and announces each resize after the base class
 * has handled it.
 */
#include "ui/fitting_scroll_area.h"

#include <algorithm>

namespace mql {

FittingScrollArea::FittingScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    // Not a stop of its own for Tab: the controls inside it take the focus.
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
}

void FittingScrollArea::set_keeps_height(bool keeps)
{
    keeps_height_ = keeps;
    // The minimum size hint depends on the flag, so the surrounding layout has to ask again.
    updateGeometry();
}

int FittingScrollArea::fitted_height() const
{
    const QWidget* content = widget();
    // A content hint of 300 with a minimum height of 340 gives 340; without content only the frame
    // counts. The maximum height caps the sum.
    const int wanted = content ? std::max(content->sizeHint().height(), content->minimumHeight()) : 0;
    return std::min(wanted + 2 * frameWidth(), maximumHeight());
}

QSize FittingScrollArea::sizeHint() const { return {QScrollArea::sizeHint().width(), fitted_height()}; }

QSize FittingScrollArea::minimumSizeHint() const
{
    const QSize least = QScrollArea::minimumSizeHint();
    return keeps_height_ ? QSize(least.width(), fitted_height()) : least;
}

void FittingScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    emit resized();
}

} // namespace mql
