/*
 * Makes the small styled labels of the sort window and puts the two questions that precede a
 * transfer to the user through the Prompter. The functions share no state: labels belong to the
 * parent widget they are given, and each question comes back as a plain value for the caller to
 * act on.
 */
#include "sorting/ui/sort_labels.h"

#include "ui/look.h"

#include "ui/prompter.h"

#include <QDir>
#include <QLabel>

namespace mql {

QLabel* section_label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(look_sheet("color: @text_dim; font-size: 10px; font-weight: bold;"));
    l->setAccessibleName(text);
    return l;
}

QLabel* hint_label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(look_sheet("color: @text_quiet; font-size: 10px;"));
    l->setWordWrap(true);
    l->setAccessibleName(text);
    return l;
}

std::optional<ConflictPolicy> ask_conflict_policy(Prompter& prompter, int existing, int total)
{
    const std::optional<int> choice = prompter.choose(
        QStringLiteral("Files Already Exist"),
        QStringLiteral("%1 of %2 file(s) already exist in the destination.").arg(existing).arg(total),
        QStringLiteral("Overwrite them, or skip them and keep what's there?"),
        {{QStringLiteral("Overwrite All"), Prompter::ButtonRole::Destructive},
         {QStringLiteral("Skip All"), Prompter::ButtonRole::Accept},
         {QStringLiteral("Cancel"), Prompter::ButtonRole::Reject}});
    // The numbers are positions in the button list above, so reordering the buttons means changing
    // these tests too. An empty choice equals neither number and ends as nullopt, just as Cancel
    // (2) does.
    if (choice == 0) return ConflictPolicy::Overwrite;
    if (choice == 1) return ConflictPolicy::Skip;
    return std::nullopt;
}

bool confirm_transfer(Prompter& prompter, bool copy, int total, const QString& dest_root)
{
    // The path is filled in last on purpose: arg() replaces the lowest marker left in the whole
    // text, so a folder name containing "%1" would be altered by a later arg(). The native
    // separators are for display only.
    const QString text =
        copy ? QStringLiteral("Copy %1 audio file(s) to:\n%2\n\nThe Pro Tools session is not touched.\n\nContinue?")
                   .arg(total)
                   .arg(QDir::toNativeSeparators(dest_root))
             : QStringLiteral("This will:\n  1. Save and CLOSE the Pro Tools session\n  2. Move %1 audio file(s)\n  "
                              "3. Reopen the session\n\nAfter reopening, Pro Tools will show a missing media dialog.\n"
                              "Point it to the destination root folder once — PT relinks recursively.\n\n"
                              "Destination: %2\n\nContinue?")
                   .arg(total)
                   .arg(QDir::toNativeSeparators(dest_root));
    // Any answer other than Yes counts as a refusal.
    return prompter.question(copy ? QStringLiteral("Copy Files") : QStringLiteral("Move Files"), text,
                             Prompter::YesButton | Prompter::CancelButton,
                             // A move saves and closes the session: Enter alone must not start it.
                             copy ? Prompter::Answer::Yes : Prompter::Answer::Cancel) == Prompter::Answer::Yes;
}

} // namespace mql
