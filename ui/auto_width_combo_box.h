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
};

} // namespace mql
