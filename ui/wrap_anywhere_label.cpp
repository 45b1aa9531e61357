#include "ui/wrap_anywhere_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOption>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace mql {

namespace {

// The width the label asks for: its text on one line, up to this many average
// characters.
constexpr int PREFERRED_CHARS = 60;
// However narrow the label gets, a line holds this many.
constexpr int MINIMUM_CHARS = 8;

} // namespace

qreal WrapAnywhereLabel::lay_out(QTextLayout& layout, int width) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font());
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int WrapAnywhereLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    QTextLayout layout(text());
    const qreal text_height = text().isEmpty() ? 0 : lay_out(layout, width - m.left() - m.right());
    return static_cast<int>(std::ceil(text_height)) + m.top() + m.bottom();
}

QSize WrapAnywhereLabel::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    const int text_width = std::min(fm.horizontalAdvance(text()), fm.averageCharWidth() * PREFERRED_CHARS);
    const int width = std::max(text_width, fm.averageCharWidth() * MINIMUM_CHARS) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize WrapAnywhereLabel::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // As tall as its lines at the width it has: the layout around it grows for a
    // line more instead of squeezing its neighbours.
    const int one_line = fm.height() + m.top() + m.bottom();
    const int height = isVisible() ? std::max(one_line, heightForWidth(width())) : one_line;
    return {fm.averageCharWidth() * MINIMUM_CHARS + m.left() + m.right(), height};
}

void WrapAnywhereLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Another width may take another number of lines.
    if (event->size().width() != event->oldSize().width()) updateGeometry();
}

void WrapAnywhereLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (text().isEmpty()) return;
    const QRect area = contentsRect();
    QTextLayout layout(text());
    const qreal height = lay_out(layout, area.width());
    // Vertically centred, as a label's text is.
    const qreal top = area.top() + std::max<qreal>(0, (area.height() - height) / 2);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top));
}

} // namespace mql
