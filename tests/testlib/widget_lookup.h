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

// The first child whose accessible name starts with `prefix` and ends with `suffix`
// (a field row's parts are named after the field: "Custom 2 value", "Delete Custom 2").
template <class W>
W* child_named_like(const QWidget& root, const QString& prefix, const QString& suffix)
{
    for (W* w : root.findChildren<W*>()) {
        const QString name = w->accessibleName();
        if (name.size() > prefix.size() + suffix.size() && name.startsWith(prefix) && name.endsWith(suffix)) return w;
    }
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
