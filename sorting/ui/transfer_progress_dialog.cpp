/*
 * Keeps a window-modal progress box open until finish() sets the flag that reject() and
 * closeEvent() both test.
 */
#include "sorting/ui/transfer_progress_dialog.h"

#include <QCloseEvent>

namespace mql {

TransferProgressDialog::TransferProgressDialog(const QString& title, int total, QWidget* parent)
    : QProgressDialog(QStringLiteral("Preparing…"), QString(), 0, total, parent)
{
    setWindowTitle(title);
    setAccessibleName(title);
    setCancelButton(nullptr);
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(0);
    // At the maximum, QProgressDialog would otherwise reset and hide itself before finish() is
    // called.
    setAutoClose(false);
    setAutoReset(false);
    setValue(0);
}

void TransferProgressDialog::finish()
{
    // Must come before close(), whose close event is ignored while the flag is false.
    finished_ = true;
    setValue(maximum());
    close();
}

void TransferProgressDialog::reject()
{
    if (finished_) QProgressDialog::reject();  // Escape: files are moving, nothing to cancel
}

void TransferProgressDialog::closeEvent(QCloseEvent* event)
{
    if (finished_) QProgressDialog::closeEvent(event);
    else event->ignore();
}

} // namespace mql
