#pragma once
// A scroll area as tall as its widget wants to be, up to the area's maximum height:
// beyond that the widget scrolls. With `set_keeps_height`, its minimum height is
// that height too, so the layout around it never squeezes it below it.
#include <QScrollArea>

namespace mql {

class FittingScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FittingScrollArea(QWidget* parent = nullptr);

    void set_keeps_height(bool keeps);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The area changed size: other parts of its widget may be in view.
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int fitted_height() const;
    bool keeps_height_ = false;
};

} // namespace mql
