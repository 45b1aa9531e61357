#pragma once
// A drop-down that stays as narrow as its layout makes it while its open list
// is always wide enough for the widest item.
#include <QComboBox>

namespace mql {

class AutoWidthComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit AutoWidthComboBox(QWidget* parent = nullptr);
    void showPopup() override;
    // Width the open list gets: widest item text in the widget's font + 32.
    int popup_width() const;
    // In a scrolled list the wheel is for scrolling: a box that asks for focus
    // first changes its item by the wheel only while it has focus, and passes the
    // wheel on to the list otherwise.
    void set_wheel_needs_focus(bool needs);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    bool wheel_needs_focus_ = false;
};

} // namespace mql
