#pragma once
// The progress window of a copy or move.
#include <QProgressDialog>
#include <QString>

class QCloseEvent;

namespace mql {

// The transfer's progress: no cancel button, and neither Escape nor the window's
// close button closes it while files move.
class TransferProgressDialog : public QProgressDialog {
    Q_OBJECT
public:
    TransferProgressDialog(const QString& title, int total, QWidget* parent);
    // Closes it for good (the transfer has ended).
    void finish();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool finished_ = false;
};

} // namespace mql
