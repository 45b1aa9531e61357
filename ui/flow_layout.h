#pragma once
// A layout that places its items left to right and wraps onto new lines when
// the next item would pass the right edge.
#include <QLayout>
#include <QList>

namespace mql {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int margin = -1, int h_spacing = 3, int v_spacing = 3);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    int horizontalSpacing() const { return h_space_; }
    int verticalSpacing() const { return v_space_; }

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int do_layout(const QRect& rect, bool test_only) const;

    QList<QLayoutItem*> items_;
    int h_space_;
    int v_space_;
};

} // namespace mql
