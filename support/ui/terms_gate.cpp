/*
 * Lets start-up continue at once when the terms are already accepted, and otherwise lets a
 * replaceable callback ask the user. Only a yes is stored; a refusal leaves the stored state
 * untouched.
 */
#include "support/ui/terms_gate.h"

#include "base/diagnostics_log.h"
#include "support/eula_manager.h"
#include "support/ui/eula_dialog.h"
#include "ui/prompter.h"

#include <QDir>

namespace mql {

bool ask_for_terms_acceptance()
{
    // Every result other than Accepted, Escape included, counts as a refusal.
    EulaDialog dialog(false);
    return dialog.exec() == QDialog::Accepted;
}

bool pass_terms_gate(const EulaManager& eula, Prompter& prompter, const std::function<bool()>& ask)
{
    if (eula.is_accepted()) return true;
    if (!ask()) {
        log(QStringLiteral("EULA declined — exiting."), QStringLiteral("warning"));
        return false;
    }
    log(QStringLiteral("EULA accepted."));
    // A failed save changes only what is reported: the user did agree, so the result stays true.
    if (!eula.accept()) {
        log(QStringLiteral("EULA acceptance could not be saved to %1").arg(eula.path()), QStringLiteral("warning"));
        prompter.warning(QStringLiteral("Acceptance Not Saved"),
                         QStringLiteral("Your acceptance of the terms could not be saved to\n%1\n\n"
                                        "Marquell will start now and ask again at the next start.")
                             .arg(QDir::toNativeSeparators(eula.path())));
    }
    return true;
}

} // namespace mql
