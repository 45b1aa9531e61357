#pragma once
// The sort's work outside its window: the background scan of the session's
// media, and the transfer with the Pro Tools sequence around a move (session
// path, save, close, the files on a worker thread, reopen). Everything it has
// to say comes back by value (what to show, what was logged), so the dialog
// only asks the questions, shows progress and shows the result.
//
// Interface thread only; the scan and the transfer each run on a thread of
// their own, owned by the runner.
#include "base/user_message.h"
#include "ptsl/ptsl_client.h"
#include "sorting/file_transfer.h"
#include "sorting/session_scan_worker.h"
#include "sorting/sort_plan.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mql {

class MoveJournal;
class ThreadOwner;

inline constexpr const char* SORT_NOT_CONNECTED_ERROR = "Pro Tools is not connected.";

// What the sort needs of the application window: the feature host.
using SortHost = FeatureHost;

// The "Session Scan Failed" box for a scan error.
UserMessage scan_failed_message(const QString& error);

struct TransferRequest {
    SortPlan plan;
    std::string dest_root;
    bool copy = true;
    ConflictPolicy policy = ConflictPolicy::Overwrite;
    TransferOptions options;
};

struct TransferOutcome {
    bool copy = true;
    int total = 0;
    int done = 0;  // neither skipped nor failed
    QStringList errors;
    QStringList skipped;
    QStringList renamed;
    QStringList refused;  // left in place: not safe to copy or move
    std::optional<UserMessage> reopen_failure;  // a move whose session did not reopen
    UserMessage result;                         // the closing box
};

// The progress dialog's label for the file at `index` (from 0).
QString transfer_progress_label(bool copy, int index, int total, const QString& file_name);
// The closing box and its log line for a finished transfer (counts from the plan total).
TransferOutcome transfer_outcome(bool copy, int total, const QString& dest_root, const QStringList& errors,
                                 const QStringList& skipped, const QStringList& renamed,
                                 const QStringList& refused = {});

class SortRunner : public QObject {
    Q_OBJECT
public:
    explicit SortRunner(SortHost host, QObject* parent = nullptr);
    // A transfer still running is waited for; a scan still running is let go (see abandon_scan).
    ~SortRunner() override;

    const SortHost& host() const { return host_; }

    // ---- Scan ----------------------------------------------------------------
    // Asks the window for a connection and starts a scan. Without one, `scan_finished`
    // comes at once, with the error "Pro Tools is not connected.".
    void start_scan();
    bool scanning() const { return scanning_; }
    // Drops the result of a scan still running: its thread is parked under the host's
    // parking object (or `fallback`) until it ends. Nothing more is logged for it.
    void abandon_scan(QObject* fallback);

    // ---- Transfer --------------------------------------------------------------
    // For a move, gets the session path, saves and closes the session first; the
    // first failure is logged and returned as the box to show, and nothing moves.
    // Otherwise the transfer starts on its own thread and `transfer_finished` follows.
    std::optional<UserMessage> start_transfer(TransferRequest request);
    bool transferring() const { return transfer_ != nullptr; }
    const QString& session_path() const { return session_path_; }

signals:
    void scan_finished(const mql::ScanOutcome& outcome);
    void transfer_progress(int index, int total, const QString& file_name);
    void transfer_finished(const mql::TransferOutcome& outcome);

private:
    void _on_scan_done(const ScanOutcome& outcome);
    void _on_transfer_done(const QStringList& errors, const QStringList& skipped, const QStringList& renamed,
                           const QStringList& refused);
    void _log(const QString& message, const QString& level = QStringLiteral("info")) const;

    SortHost host_;
    bool scanning_ = false;
    ThreadOwner* scan_ = nullptr;      // the running scan's thread
    ThreadOwner* transfer_ = nullptr;  // the running transfer's thread
    bool transfer_copy_ = true;
    int transfer_total_ = 0;
    QString transfer_dest_;
    QString session_path_;
    std::shared_ptr<MoveJournal> journal_;  // the running move's record
};

} // namespace mql

Q_DECLARE_METATYPE(mql::TransferOutcome)
