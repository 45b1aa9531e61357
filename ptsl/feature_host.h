#pragma once
// What every feature gets from the window that hosts it: the Pro Tools
// connection, the prompter for its boxes, the diagnostics log, the waiting for a
// Pro Tools sequence, and a few facts of the session at hand. The main window
// builds one and hands it to renaming, the loudness report and the sort; tests
// build one from plain callables against the stand-in. Widget-free: the
// prompter is only named here (ui/prompter.h), and a feature's runner never
// shows anything itself.
//
// Interface thread, apart from `client`, which is safe from any thread.
#include "base/stop_token.h"
#include "ptsl/ptsl_client.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QObject;

namespace mql {

class Prompter;

// The current PTSL client (replaced whole by the connection supervision). Safe
// to call from any thread.
using ClientSource = std::function<std::shared_ptr<PTSLClient>()>;

// Runs a Pro Tools sequence off the interface thread and returns once it is
// over, the window painting and dropping user input meanwhile; `what` names it
// for the "Waiting for Pro Tools — {what}…" box, whose "Stop Waiting" turns the
// sequence's stop token (and cuts off the PTSL call it waits for).
using WaitForProTools =
    std::function<void(const QString& what, const std::function<void(StopToken)>& sequence)>;

struct FeatureHost {
    // ---- The connection ------------------------------------------------------------
    ClientSource client;
    std::function<bool()> ensure_connection;    // one attempt when not connected; connected afterwards?
    std::function<void(bool)> apply_pt_status;  // record a connection state (false after a lost connection)
    // Calls `on_change` with every change of the connection state while `context` lives.
    std::function<void(QObject* context, std::function<void(bool connected)> on_change)> watch_connection;

    // ---- Talking to the user -------------------------------------------------------
    Prompter* prompter = nullptr;  // every box of the feature's dialogs and panels
    std::function<void(const QString& message, const QString& level)> log;  // null: the diagnostics log

    // ---- Waiting for Pro Tools ----------------------------------------------------------
    // Null: the sequence runs on the calling thread, never stopped.
    WaitForProTools wait;

    // ---- Facts of the session at hand ---------------------------------------------------
    // Where a sort scan still running when its dialog goes away waits until it ends
    // (the main window). Null: the dialog's parent.
    QObject* parking = nullptr;
    // The session-info file of the sort scan; empty: the temporary folder's sort file.
    std::string edl_path;
    // The open session's name as Pro Tools gives it (a PTSL call: run it in a
    // sequence); empty when it cannot be asked. Null: no name is known, and the
    // sort remembers nothing.
    std::function<QString()> session_name;
};

// Runs `sequence` through `host.wait`, or directly (with a token never stopped)
// without one; either way its PTSL calls are stopped with it (PtslStopScope).
void run_sequence(const FeatureHost& host, const QString& what, const std::function<void(StopToken)>& sequence);

} // namespace mql
