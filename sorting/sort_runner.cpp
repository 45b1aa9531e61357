/*
 * Runs a scan or a file transfer on a worker thread and turns the worker's end into one outcome
 * signal. Both halves follow one pattern: the start method takes what it needs from the host,
 * hands a worker to a ThreadOwner, and the matching done slot lets go of that owner before it
 * emits, so a listener finds the runner idle again. A copy goes straight to its worker. A move
 * first goes through a Pro Tools sequence and a journal, and the session path and journal stay in
 * members until the files are done and the session is reopened. The free functions only word and
 * count; they touch none of that state.
 */
#include "sorting/sort_runner.h"

#include "base/diagnostics_log.h"
#include "base/thread_owner.h"
#include "ptsl/pt_commands.h"
#include "sorting/move_journal.h"
#include "timeline/session_export.h"

#include <QDir>
#include <QThread>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace mql {

namespace {

QString error_text(const std::exception& e) { return QString::fromStdString(e.what()); }

} // namespace

UserMessage scan_failed_message(const QString& error)
{
    return {UserMessage::Kind::Warning, QStringLiteral("Session Scan Failed"),
            QStringLiteral("Could not read session media from Pro Tools:\n\n%1\n\nCheck that Pro Tools is connected "
                           "with a session open, then click Rescan.")
                .arg(error)};
}

// `index` counts from 0 and is shown from 1: index 0 of a total of 12 reads "(1 of 12)".
QString transfer_progress_label(bool copy, int index, int total, const QString& file_name)
{
    return QStringLiteral("%1 %2\n(%3 of %4)")
        .arg(copy ? QStringLiteral("Copying") : QStringLiteral("Moving"), file_name)
        .arg(index + 1)
        .arg(total);
}

// Built from its arguments alone, so the same lists give the same box. It leaves `reopen_failure`
// unset; _on_transfer_done fills that in afterwards for a move.
TransferOutcome transfer_outcome(bool copy, int total, const QString& dest_root, const QStringList& errors,
                                 const QStringList& skipped, const QStringList& renamed, const QStringList& refused)
{
    TransferOutcome out;
    out.copy = copy;
    out.total = total;
    out.errors = errors;
    out.skipped = skipped;
    out.renamed = renamed;
    out.refused = refused;
    // Renamed files did arrive, so they still count as done. With a total of 10, 1 error, 2
    // skipped, 1 refused and 3 renamed, this gives 10 - 1 - 2 - 1 = 6. The sum holds only while
    // each entry in these three lists stands for one file of the plan and no file is in two of
    // them.
    out.done = total - static_cast<int>(errors.size()) - static_cast<int>(skipped.size()) -
               static_cast<int>(refused.size());
    const QString verb = copy ? QStringLiteral("copied") : QStringLiteral("moved");
    const QString shown_root = QDir::toNativeSeparators(dest_root);  // as the system writes paths
    // One entry in any list is enough for the warning box, even a rename when every file arrived.
    // _on_transfer_done reads the box's kind to choose its log lines, so a new kind of issue has
    // to be added to this test as well.
    if (!errors.isEmpty() || !skipped.isEmpty() || !renamed.isEmpty() || !refused.isEmpty()) {
        QStringList sections;
        // Each section is there only when it has entries. The file lists are appended after the
        // arg calls, so a percent sign in a file name is not taken for a placeholder.
        if (!skipped.isEmpty())
            sections << QStringLiteral("Skipped %1 (already present):\n").arg(skipped.size()) + skipped.join(u'\n');
        if (!refused.isEmpty())
            sections << QStringLiteral("Left in place %1 (not safe to %2):\n")
                                .arg(refused.size())
                                .arg(copy ? QStringLiteral("copy") : QStringLiteral("move")) +
                            refused.join(u'\n');
        if (!renamed.isEmpty())
            sections << QStringLiteral("Renamed %1 (the name was taken by another file of this sort; nothing was "
                                       "overwritten):\n")
                                .arg(renamed.size()) +
                            renamed.join(u'\n');
        if (!errors.isEmpty()) sections << QStringLiteral("Failed:\n") + errors.join(u'\n');
        QString capital = verb;
        capital[0] = capital[0].toUpper();
        out.result = {UserMessage::Kind::Warning, QStringLiteral("Completed with Issues"),
                      QStringLiteral("%1 %2 file(s).\n\n").arg(capital).arg(out.done) +
                          sections.join(QStringLiteral("\n\n"))};
    } else if (copy) {
        // All four lists are empty here, so `done` equals `total`. The path is filled in last, so
        // nothing in it can be replaced by a later arg.
        out.result = {UserMessage::Kind::Information, QStringLiteral("Copy Complete"),
                      QStringLiteral("Copied %1 file(s) to:\n%2").arg(out.done).arg(shown_root)};
    } else {
        out.result = {UserMessage::Kind::Information, QStringLiteral("Move Complete"),
                      QStringLiteral("Moved %1 file(s) successfully.\n\nPro Tools will show a missing media dialog.\n"
                                     "Point it to:\n%2\n\nIn the relink window, expand each destination folder — "
                                     "Pro Tools indexes files on expand and will relink them immediately.")
                          .arg(out.done)
                          .arg(shown_root)};
    }
    return out;
}

SortRunner::SortRunner(SortHost host, QObject* parent) : QObject(parent), host_(std::move(host))
{
    // Signals that cross threads through queued connections carry these types by value, and Qt can
    // only do that for types it knows. Registering here covers every runner before its first
    // connect.
    register_scan_types();
    qRegisterMetaType<mql::TransferOutcome>();
}

SortRunner::~SortRunner()
{
    // The scan's owner is a child of the runner, so it has to be parked before QObject's
    // destructor deletes the children. The parent serves as parking place only when the host names
    // none.
    abandon_scan(parent());
    // A transfer's owner is a child: its end waits for the files (never cut short).
}

void SortRunner::_log(const QString& message, const QString& level) const
{
    if (host_.log) host_.log(message, level);
    else log(message, level);
}

// ---- Scan ----------------------------------------------------------------------------

void SortRunner::start_scan()
{
    // Set before the connection is asked for, so scanning() is already true while the host works
    // on it. Each way out goes through _on_scan_done or abandon_scan, which clear it again.
    scanning_ = true;
    bool connected = false;
    try {
        // A host without an ensure_connection callback counts as connected when it can supply a
        // client at all; whether that client is there is not tested here. An exception from the
        // host counts as no connection.
        connected = host_.ensure_connection ? host_.ensure_connection() : static_cast<bool>(host_.client);
    } catch (...) {
        connected = false;
    }
    if (!connected) {
        // Called directly, not queued: scan_finished is emitted before start_scan returns, so the
        // caller must be ready for the result before it calls.
        _on_scan_done({{}, {}, {}, QString::fromLatin1(SORT_NOT_CONNECTED_ERROR)});
        return;
    }
    const std::string edl_path = host_.edl_path.empty() ? sort_session_info_path() : host_.edl_path;
    // The client is taken here, on the interface thread, so that a scan that outlives
    // the dialog never reaches back into the window.
    std::shared_ptr<PTSLClient> client;
    // If the host throws, the client stays null and the worker is started all the same; the
    // outcome then comes by way of its finished signal.
    try {
        client = host_.client ? host_.client() : nullptr;
    } catch (...) {
    }
    // The lambda holds its own shared_ptr, so the client lives as long as the worker's copy of the
    // lambda, even if the host lets go of it meanwhile.
    auto* worker = new SessionScanWorker([client] { return client; }, edl_path, SORT_SCAN_TIMEOUT_S);
    scan_ = new ThreadOwner(QStringLiteral("sort_scan"), this);
    // Connected before the start so that a quick scan cannot finish unheard. The queued connection
    // brings the slot back to the runner's thread.
    connect(worker, &SessionScanWorker::finished, this, &SortRunner::_on_scan_done, Qt::QueuedConnection);
    scan_->start(worker, &SessionScanWorker::run);
}

void SortRunner::abandon_scan(QObject* fallback)
{
    // Cleared even when there is no thread to let go, so after this call scanning() is false in
    // every case.
    scanning_ = false;
    if (!scan_) return;
    // Detached, not waited for: the scan's export has no deadline.
    scan_->park(this, host_.parking ? host_.parking : fallback);
    scan_->deleteLater();
    scan_ = nullptr;
}

void SortRunner::_on_scan_done(const ScanOutcome& outcome)
{
    // Reached from the worker's signal or directly from start_scan; in the second case `scan_` may
    // be null. The flag and the pointer are reset before the emit at the end, so a listener can
    // start a rescan from inside its handler.
    const ScanStats& stats = outcome.stats;
    const QString& error = outcome.error;
    scanning_ = false;
    if (scan_) {
        scan_->deleteLater();  // its thread ends as the run returns; the owner waits for it
        scan_ = nullptr;
    }
    // Statistics and error are judged separately, so an outcome that carries both leaves both
    // lines in the log.
    if (!stats.empty) {
        _log(QStringLiteral("Sort-to-folders scan: %1 timeline files, %2 clips, %3 matched in %4s")
                 .arg(stats.files)
                 .arg(stats.clips)
                 .arg(stats.matched)
                 .arg(QString::fromStdString(format_scan_seconds(stats.seconds))));
    }
    if (!error.isEmpty()) {
        _log(QStringLiteral("Sort-to-folders session scan failed: %1").arg(error), QStringLiteral("error"));
        // The host's status display is a side matter: an exception from it is swallowed so that
        // scan_finished still goes out.
        try {
            if (host_.apply_pt_status) host_.apply_pt_status(false);
        } catch (...) {
        }
    }
    emit scan_finished(outcome);
}

// ---- Transfer ------------------------------------------------------------------------

std::optional<UserMessage> SortRunner::start_transfer(TransferRequest request)
{
    // The request is dropped and no box is returned, which is also what a successful start
    // returns.
    if (transfer_) return std::nullopt;  // one transfer at a time
    int total = 0;
    // Counted before the plan is moved into the worker below. The progress and the closing counts
    // rest on this number.
    for (const auto& [sub, sources] : request.plan) total += static_cast<int>(sources.size());

    if (!request.copy) {
        // Save and close the session before any file moves; the first failure stops everything.
        std::shared_ptr<PTSLClient> client;
        try {
            client = host_.client ? host_.client() : nullptr;
        } catch (...) {
        }
        // One sequence off the interface thread; its first failure (or a stop
        // between two steps) ends it, and nothing moves.
        struct Failed {
            const char* log_what;
            const char* box_what;
            QString error;
            bool stopped = false;  // the user stopped waiting for Pro Tools
        };
        std::optional<Failed> failed;
        QString session_path;
        // The journal is started before the session closes: a move that cannot be
        // recorded does not start.
        auto journal = std::make_shared<MoveJournal>();
        std::optional<QString> journal_error;
        run_sequence(host_, QStringLiteral("saving and closing the session"), [&](StopToken stop) {
            // Runs one Pro Tools call unless an earlier one failed; after the first failure the
            // later steps do nothing. A missing client and a stop request are thrown inside the
            // try, so they end up in `failed` just like an error from the call itself.
            auto step = [&](const char* log_what, const char* box_what, const std::function<void()>& call) {
                if (failed) return;
                try {
                    if (!client) throw std::runtime_error(SORT_NOT_CONNECTED_ERROR);
                    if (stop.stop_requested()) throw PtslError(PtslErrorKind::Cancelled, PTSL_STOPPED_TEXT);
                    call();
                } catch (const PtslError& e) {
                    // PtslError has to be caught before its base std::exception, or the Cancelled
                    // kind would be lost and a user's stop would be shown as an error.
                    failed = Failed{log_what, box_what, error_text(e), e.kind() == PtslErrorKind::Cancelled};
                } catch (const std::exception& e) {
                    failed = Failed{log_what, box_what, error_text(e)};
                }
            };
            // The path is asked for while the session is still open: the journal records it, and
            // the reopen after the move depends on it.
            step("could not get session path", "Could not get session path",
                 [&] { session_path = QString::fromStdString(pt::session_path(*client)); });
            step("failed to save session", "Failed to save session", [&] { pt::save_session(*client); });
            // `step` only records a failure, it does not leave the sequence. Without this return
            // the journal would be started for a session that was not saved.
            if (failed) return;
            std::vector<std::string> folders;
            for (const auto& [sub, sources] : request.plan) {
                const std::string dir = destination_dir(request.dest_root, sub);
                // Two entries of the plan can lead to the same folder; it is listed once, in plan
                // order. Folders A, B, A become A, B.
                if (std::find(folders.begin(), folders.end(), dir) == folders.end()) folders.push_back(dir);
            }
            if (!journal->begin(request.dest_root, total, session_path.toStdString(), folders)) {
                journal_error = QStringLiteral("Could not write the move journal %1").arg(QDir::toNativeSeparators(journal->path()));
                return;
            }
            step("failed to close session", "Failed to close session", [&] { pt::close_session(*client); });
        });
        // When this is set, `failed` is empty and the close step was never reached: the session is
        // saved and still open.
        if (journal_error) {
            _log(QStringLiteral("File move aborted: %1").arg(*journal_error), QStringLiteral("error"));
            return UserMessage{UserMessage::Kind::Critical, QStringLiteral("Error"), *journal_error};
        }
        // A stop also sets `failed`, so it has to be tested before the general failure below.
        if (failed && failed->stopped) {
            // The user's own stop is no error, but Pro Tools may still carry out the
            // step it was given: say what is known.
            journal->finish();  // nothing moved
            _log(QStringLiteral("File move stopped by the user: %1").arg(QLatin1String(failed->log_what)),
                 QStringLiteral("warning"));
            return UserMessage{UserMessage::Kind::Warning, QStringLiteral("Move Stopped"),
                               QStringLiteral("You stopped waiting for Pro Tools. No file was moved.\n\n"
                                              "Pro Tools may still finish what it was asked: check in Pro Tools "
                                              "that the session is saved and open before you try again.")};
        }
        if (failed) {
            journal->finish();  // nothing moved
            _log(QStringLiteral("File move aborted: %1: %2").arg(QLatin1String(failed->log_what), failed->error),
                 QStringLiteral("error"));
            return UserMessage{UserMessage::Kind::Critical, QStringLiteral("Error"),
                               QStringLiteral("%1:\n%2").arg(QLatin1String(failed->box_what), failed->error)};
        }
        // Reached only when every step succeeded, so an aborted move leaves the earlier path and
        // journal members as they were. The hook replaces any on_step the caller put into the
        // options, and must be set before the options go to the worker.
        session_path_ = session_path;
        journal_ = journal;
        request.options.on_step = journal->hook();
    }

    // The finished signal carries only the four lists, so the mode, the total and the root are
    // kept here for _on_transfer_done.
    transfer_copy_ = request.copy;
    transfer_total_ = total;
    transfer_dest_ = QString::fromStdString(request.dest_root);
    auto* worker = new FileTransferWorker(std::move(request.plan), request.dest_root, request.copy, request.policy,
                                          request.options);
    transfer_ = new ThreadOwner(QStringLiteral("file_transfer"), this);
    transfer_->set_end_wait(-1);  // files are moving: never cut that short
    connect(worker, &FileTransferWorker::progress, this, &SortRunner::transfer_progress, Qt::QueuedConnection);
    connect(worker, &FileTransferWorker::finished, this, &SortRunner::_on_transfer_done, Qt::QueuedConnection);
    transfer_->start(worker, &FileTransferWorker::run);
    return std::nullopt;
}

void SortRunner::_on_transfer_done(const QStringList& errors, const QStringList& skipped, const QStringList& renamed,
                                   const QStringList& refused)
{
    if (transfer_) {
        transfer_->join(-1);  // the run has returned: the thread is ending
        transfer_->deleteLater();
        transfer_ = nullptr;
    }
    // The files are where they are: a journal left now would tell of an interrupted move.
    if (journal_) journal_->finish();
    journal_.reset();
    // Worked out before the reopen, so a session that fails to open adds `reopen_failure` but
    // changes neither the counts nor the closing box.
    TransferOutcome out =
        transfer_outcome(transfer_copy_, transfer_total_, transfer_dest_, errors, skipped, renamed, refused);

    if (!transfer_copy_) {
        // Reopen whatever happened to the files.
        std::optional<QString> reopen_error;
        std::shared_ptr<PTSLClient> client;
        try {
            client = host_.client ? host_.client() : nullptr;
        } catch (...) {
        }
        if (!client) reopen_error = QString::fromLatin1(SORT_NOT_CONNECTED_ERROR);
        else
            run_sequence(host_, QStringLiteral("reopening the session"), [&](StopToken) {
                // Caught inside the sequence and carried out as text, so a failed reopen still
                // lets the method reach its log lines and transfer_finished.
                try {
                    pt::open_session(*client, session_path_.toStdString());
                } catch (const std::exception& e) {
                    reopen_error = error_text(e);
                }
            });
        if (reopen_error) {
            const QString& err = *reopen_error;
            _log(QStringLiteral("Session reopen after file move failed: %1").arg(err), QStringLiteral("error"));
            out.reopen_failure =
                UserMessage{UserMessage::Kind::Warning, QStringLiteral("Session Reopen Failed"),
                            QStringLiteral("Files were moved, but could not reopen the session automatically:\n%1\n\n"
                                           "Open it manually in Pro Tools:\n%2")
                                .arg(err, QDir::toNativeSeparators(session_path_))};
        }
    }

    const QString verb = transfer_copy_ ? QStringLiteral("copied") : QStringLiteral("moved");
    if (out.result.kind == UserMessage::Kind::Warning) {
        // The one `verb` fills both places marked %1. Refused files are not in these counts and
        // get a line of their own below. The error texts go in last, so no later arg can alter
        // them.
        _log(QStringLiteral("File %1 completed with issues: %2 %1, %3 skipped, %4 failed: %5")
                 .arg(verb)
                 .arg(out.done)
                 .arg(skipped.size())
                 .arg(errors.size())
                 .arg(errors.join(QStringLiteral("; "))),
             QStringLiteral("warning"));
        if (!refused.isEmpty())
            _log(QStringLiteral("Files left in place as not safe to %1: %2")
                     .arg(transfer_copy_ ? QStringLiteral("copy") : QStringLiteral("move"),
                          refused.join(QStringLiteral("; "))),
                 QStringLiteral("warning"));
        if (!renamed.isEmpty())
            _log(QStringLiteral("Files given a distinct name so that none was overwritten: %1")
                     .arg(renamed.join(QStringLiteral("; "))),
                 QStringLiteral("warning"));
    } else {
        _log(QStringLiteral("File %1 complete: %2 file(s) %3.")
                 .arg(transfer_copy_ ? QStringLiteral("copy") : QStringLiteral("move"))
                 .arg(out.done)
                 .arg(verb));
    }
    // Last on purpose: the owner and the journal are already released, so a listener may start
    // another transfer from its handler.
    emit transfer_finished(out);
}

} // namespace mql
