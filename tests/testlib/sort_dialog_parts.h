#pragma once
// The parts of the sort dialog as a user or a screen reader finds them: the
// controls by their accessible names or descriptions, the composite widgets by
// their kind.
#include "sorting/ui/folder_tree.h"
#include "sorting/ui/levels_editor.h"
#include "sorting/ui/sort_dialog.h"
#include "testlib/widget_lookup.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace mql::test {

inline FolderTree* sort_tree(const QWidget& dialog) { return dialog.findChild<FolderTree*>(); }
inline LevelsEditor* sort_levels(const QWidget& dialog) { return dialog.findChild<LevelsEditor*>(); }
inline UnassignedPanel* sort_unsorted(const QWidget& dialog) { return dialog.findChild<UnassignedPanel*>(); }
inline QLabel* sort_status(const QWidget& dialog)
{
    return child_described<QLabel>(dialog, QStringLiteral("Outcome of the scan and of the transfer"));
}
inline QLabel* sort_legend(const QWidget& dialog)
{
    return child_named<QLabel>(dialog, QStringLiteral("Blue: already at the destination"));
}
inline QPushButton* sort_rescan(const QWidget& dialog) { return child_named<QPushButton>(dialog, QStringLiteral("Rescan")); }
inline QPushButton* sort_cancel(const QWidget& dialog) { return child_named<QPushButton>(dialog, QStringLiteral("Cancel")); }
// Its accessible name follows its label ("Choose Copy or Move", "Copy Files", ...).
inline QPushButton* sort_transfer(const QWidget& dialog)
{
    return dialog.findChild<QPushButton*>(QStringLiteral("transfer_button"));
}
inline QRadioButton* sort_copy(const QWidget& dialog) { return child_named<QRadioButton>(dialog, QStringLiteral("Copy")); }
inline QRadioButton* sort_move(const QWidget& dialog) { return child_named<QRadioButton>(dialog, QStringLiteral("Move")); }

} // namespace mql::test
