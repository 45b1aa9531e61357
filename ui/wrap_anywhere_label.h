#pragma once
// A label whose text wraps at word boundaries and, where a word is longer than a
// line, inside the word. A clip name has no spaces: in a word-wrapped label it
// would still be one word as wide as the whole name, and the label would widen
// its window for it.
#include <QLabel>

class QTextLayout;

namespace mql {

class WrapAnywhereLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lays the text out in lines of `width` pixels; returns the height they take.
    qreal lay_out(QTextLayout& layout, int width) const;
};

} // namespace mql
