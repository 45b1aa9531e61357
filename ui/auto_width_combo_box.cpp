#include "ui/auto_width_combo_box.h"

#include <QAbstractItemView>
#include <QFontMetrics>

namespace mql {

AutoWidthComboBox::AutoWidthComboBox(QWidget* parent) : QComboBox(parent) {}

int AutoWidthComboBox::popup_width() const
{
    const QFontMetrics fm(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, fm.horizontalAdvance(itemText(i)));
    return widest + 32;
}

void AutoWidthComboBox::showPopup()
{
    if (QAbstractItemView* v = view()) v->setMinimumWidth(popup_width());
    QComboBox::showPopup();
}

} // namespace mql
