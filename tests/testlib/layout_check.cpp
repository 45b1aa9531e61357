#include "testlib/layout_check.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QWidget>

#include <vector>

namespace mql::test {

namespace {

QString name_of(const QWidget* w) {
    if (!w->objectName().isEmpty()) return w->objectName();
    if (!w->accessibleName().isEmpty()) return QStringLiteral("\"%1\"").arg(w->accessibleName().left(40));
    return QString::fromLatin1(w->metaObject()->className());
}

QString rect_text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The visible widgets a layout places, sub-layouts included.
void laid_out(const QLayout* layout, std::vector<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            if (!w->isHidden()) out.push_back(w);
        } else if (const QLayout* sub = item->layout()) {
            // Widgets in a sub-layout still belong to the same parent widget, so their geometries
            // share one coordinate system and can be compared directly.
            laid_out(sub, out);
        }
    }
}

void check(QWidget* parent, QStringList& faults) {
    std::vector<QWidget*> children;
    if (const QLayout* layout = parent->layout()) laid_out(layout, children);
    // A scroll area's content widget is placed by the area, not by a layout.
    if (auto* area = qobject_cast<QScrollArea*>(parent)) {
        if (QWidget* content = area->widget(); content && !content->isHidden()) {
            // Without a horizontal scroll bar, content wider than the area is cut off.
            if (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                && content->width() > area->viewport()->width())
                faults << QStringLiteral("%1 (%2) is cut by %3 (viewport %4 wide)")
                              .arg(name_of(content), rect_text(content->geometry()), name_of(area))
                              .arg(area->viewport()->width());
            check(content, faults);
        }
    }
    const QRect room = parent->rect();
    for (std::size_t i = 0; i < children.size(); ++i) {
        QWidget* w = children[i];
        const QRect g = w->geometry();
        if (!room.contains(g))
            faults << QStringLiteral("%1 (%2) leaves %3 (%4)")
                          .arg(name_of(w), rect_text(g), name_of(parent), rect_text(room));
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            const QRect overlap = g.intersected(children[j]->geometry());
            if (!overlap.isEmpty())
                faults << QStringLiteral("%1 (%2) overlaps %3 (%4)")
                              .arg(name_of(w), rect_text(g), name_of(children[j]),
                                   rect_text(children[j]->geometry()));
        }
        // Squeezed: smaller than the least it can show itself in.
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        const bool narrow = w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored && g.width() < least.width();
        bool low = w->sizePolicy().verticalPolicy() != QSizePolicy::Ignored && g.height() < least.height();
        // A widget whose height follows its width (wrapped text) needs that height; a
        // container of such widgets needs the least its layout can give them at that
        // width (its preferred height for the width is more than it needs).
        int needed_for_width = -1;
        if (w->hasHeightForWidth())
            needed_for_width = w->layout() ? w->layout()->minimumHeightForWidth(g.width()) : w->heightForWidth(g.width());
        if (needed_for_width > g.height()) low = true;
        if (narrow || low)
            faults << QStringLiteral("%1 (%2) squeezed below %3x%4")
                          .arg(name_of(w), rect_text(g))
                          .arg(least.width())
                          .arg(needed_for_width >= 0 ? needed_for_width : least.height());
        if (!qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QScrollArea*>(w)) check(w, faults);
    }
}

} // namespace

QStringList layout_faults(QWidget* window) {
    QStringList faults;
    check(window, faults);
    return faults;
}

QStringList layout_faults_at(QWidget* window, QSize size) {
    // The bounded size can differ from the request: 300x200 with a minimum of 400x300 is checked,
    // and labelled, as 400x300.
    window->resize(size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize()));
    if (QLayout* l = window->layout()) l->activate();
    // Laying out one level can post layout requests for the levels inside it, so several rounds
    // run before the geometries are read.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    if (QLayout* l = window->layout()) l->activate();
    QStringList faults = layout_faults(window);
    const QString at = QStringLiteral("at %1x%2: ").arg(window->width()).arg(window->height());
    for (QString& f : faults) f.prepend(at);
    return faults;
}

} // namespace mql::test
