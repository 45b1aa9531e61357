#pragma once
// Supervision of the Pro Tools connection: a repeating 4-second timer that tries
// a fresh connection while disconnected and checks that Pro Tools still answers
// while connected. Lives on the interface thread; every PTSL call here blocks it
// for at most its deadline (5 s connect, 3 s liveness check).
#include "ptsl/ptsl_client.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace mql {

inline constexpr int PT_CONNECT_INTERVAL_MS = 4000;
inline constexpr double PT_CONNECT_TIMEOUT_S = 5.0;
inline constexpr double PT_LIVENESS_TIMEOUT_S = 3.0;

inline constexpr const char* PT_STATUS_CONNECTING = "Connecting to Pro Tools...";
inline constexpr const char* PT_STATUS_CONNECTED = "Connected to Pro Tools";
inline constexpr const char* PT_STATUS_WAITING = "Waiting for Pro Tools...";
// The look's colour roles of the two states (ui/look turns them into colours).
inline constexpr const char* PT_COLOUR_OK = "ok";
inline constexpr const char* PT_COLOUR_WAIT = "waiting";

class ConnectionSupervisor : public QObject {
    Q_OBJECT
public:
    explicit ConnectionSupervisor(std::string address = PTSL_DEFAULT_ADDRESS,
                                  QObject* parent = nullptr);
    ~ConnectionSupervisor() override;

    // Shows "Connecting to Pro Tools...", starts the timer and makes the first
    // attempt at once. Called once, when the main window is built.
    void start();
    // One supervision step: liveness check while connected, a fresh client otherwise.
    void try_connect();
    // One attempt when not connected; whether connected afterwards.
    bool ensure_connected();
    // Records a new state; a change updates the status text and writes one log entry.
    void apply_status(bool connected);

    // Runs each blocking PTSL call of the supervision (connection attempt, liveness
    // check). The interface sets one that keeps user input made meanwhile from
    // acting afterwards; without one the call simply runs.
    using CallWrapper = std::function<void(const std::function<void()>&)>;
    void set_call_wrapper(CallWrapper wrapper) { call_wrapper_ = std::move(wrapper); }

    // While paused (a Pro Tools sequence runs and tells the state itself), the
    // timer's steps do nothing.
    void set_paused(bool paused) { paused_ = paused; }
    bool is_connected() const { return connected_; }
    // The current client (may be unregistered after a failed attempt; never null
    // once start() ran). Safe to call from any thread; the caller's reference keeps
    // a replaced client alive until its call finishes.
    std::shared_ptr<PTSLClient> client() const;
    const std::string& address() const { return address_; }
    QString status_text() const { return status_text_; }
    QString status_colour() const { return status_colour_; }
    const QTimer& timer() const { return timer_; }

signals:
    // Every status text shown, with its colour role ("ok" or "waiting").
    void status_changed(const QString& text, const QString& colour);
    // Every change of state (not emitted for repeats).
    void connection_changed(bool connected);

private:
    void run_blocking(const std::function<void()>& call);
    void show_status(const QString& text, const QString& colour);

    std::string address_;
    QTimer timer_;
    bool connected_ = false;
    QString status_text_;
    QString status_colour_;
    CallWrapper call_wrapper_;
    bool in_attempt_ = false;
    bool paused_ = false;
    mutable std::mutex client_mutex_;
    std::shared_ptr<PTSLClient> client_;
};

} // namespace mql
