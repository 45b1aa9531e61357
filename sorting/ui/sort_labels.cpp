#include "sorting/ui/sort_labels.h"

#include <QLabel>

namespace mql {

QLabel* section_label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #888; font-size: 10px; font-weight: bold;"));
    l->setAccessibleName(text);
    return l;
}

QLabel* hint_label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #999; font-size: 10px;"));
    l->setWordWrap(true);
    l->setAccessibleName(text);
    return l;
}

} // namespace mql
