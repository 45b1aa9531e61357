/*
 * Arranges items in rows with one routine, do_layout(), that serves both measuring and placing.
 * heightForWidth() runs it without touching the items, and setGeometry() runs it again to position
 * them, so the reported height and the real arrangement agree. The layout owns the items in its
 * list until takeAt() hands one to the caller.
 */
#include "ui/flow_layout.h"

#include <QWidget>

namespace mql {

FlowLayout::FlowLayout(QWidget* parent, int margin, int h_spacing, int v_spacing)
    : QLayout(parent), h_space_(h_spacing), v_space_(v_spacing)
{
    if (margin >= 0) setContentsMargins(margin, margin, margin, margin);
}

// QLayout leaves its items to the subclass. The loop ends when takeAt(0) returns null on the empty
// list.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
int FlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index out of range must be
    // answered and not asserted.
    return (index >= 0 && index < items_.size()) ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return (index >= 0 && index < items_.size()) ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

int FlowLayout::heightForWidth(int width) const
{
    return do_layout(QRect(0, 0, width, 0), true);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The largest single item decides, not the sum, because everything else can wrap. The height
    // needed at a given width comes from heightForWidth().
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    do_layout(rect, false);
}

int FlowLayout::do_layout(const QRect& rect, bool test_only) const
{
    const QMargins m = contentsMargins();
    const int left = rect.x() + m.left();
    // QRect::right() is x + width - 1, so a 100-wide area at 0 without margins gives 99.
    const int right_edge = rect.right() - m.right();
    int x = left;
    int y = rect.y() + m.top();
    int line_height = 0;

    for (QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        const int w = hint.width();
        const int h = hint.height();
        int next_x = x + w + h_space_;
        // Three items of 40 by 20 in that area, spaced by 3, start at 0, 43 and 86. Since 86 + 40
        // passes 99, the third moves to x 0, y 23, and the total height is 43. The line_height
        // test keeps an item wider than the area from leaving an empty row above it.
        if (x + w > right_edge && line_height > 0) {
            x = left;
            y += line_height + v_space_;
            next_x = x + w + h_space_;
            line_height = 0;
        }
        if (!test_only) item->setGeometry(QRect(QPoint(x, y), QSize(w, h)));
        x = next_x;
        line_height = std::max(line_height, h);
    }
    return y + line_height - rect.y() + m.bottom();
}

} // namespace mql
