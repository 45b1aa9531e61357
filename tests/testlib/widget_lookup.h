#pragma once
// Reaching a widget's parts as a user or a screen reader does: by the
// accessible name (a button's text, an input's purpose) or, for a label whose
// text changes, by its accessible description.
#include <QString>
#include <QWidget>

namespace mql::test {

template <class W>
W* child_named(const QWidget& root, const QString& name)
{
    for (W* w : root.findChildren<W*>())
        if (w->accessibleName() == name) return w;
    return nullptr;
}

template <class W>
W* child_described(const QWidget& root, const QString& description)
{
    for (W* w : root.findChildren<W*>())
        if (w->accessibleDescription() == description) return w;
    return nullptr;
}

} // namespace mql::test
