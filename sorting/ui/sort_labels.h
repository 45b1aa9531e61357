#pragma once
// The sort dialog's texts: the small grey headings and hints of its sections
// and the questions before a transfer.
#include "sorting/file_transfer.h"

#include <QString>

#include <optional>

class QLabel;
class QWidget;

namespace mql {

class Prompter;

// A section heading ("Folder Levels", "Destination Root", ...), named by its text.
QLabel* section_label(const QString& text, QWidget* parent);
// A hint under a section, wrapping with its column, named by its text.
QLabel* hint_label(const QString& text, QWidget* parent);

// Asks what becomes of the `existing` of `total` files already at the
// destination; nullopt when the user cancels.
std::optional<ConflictPolicy> ask_conflict_policy(Prompter& prompter, int existing, int total);
// Asks before a copy or a move of `total` files to `dest_root`; true to go on.
bool confirm_transfer(Prompter& prompter, bool copy, int total, const QString& dest_root);

} // namespace mql
