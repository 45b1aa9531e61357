/*
 * Holds the one current PTSL client and a connected flag, and moves both forward one step per
 * timer tick. A step either probes the current client or, while disconnected, swaps in a new one
 * and tries to connect it. Both results go through apply_status, which lets only changes through
 * to the status text, the log and the signals. The mutex guards the client pointer alone; the
 * flags and texts have no lock and belong to the interface thread.
 */
#include "ptsl/connection_supervisor.h"

#include "ptsl/pt_commands.h"

#include "base/diagnostics_log.h"

#include <iostream>

namespace mql {

ConnectionSupervisor::ConnectionSupervisor(std::string address, QObject* parent)
    : QObject(parent), address_(std::move(address))
{
    timer_.setInterval(PT_CONNECT_INTERVAL_MS);
    timer_.setSingleShot(false);
    connect(&timer_, &QTimer::timeout, this, &ConnectionSupervisor::try_connect);
}

ConnectionSupervisor::~ConnectionSupervisor()
{
    timer_.stop();
    // Moved out under the lock but disconnected after it, so a slow disconnect does not hold up
    // callers of client().
    std::shared_ptr<PTSLClient> last;
    {
        std::lock_guard lock(client_mutex_);
        last = std::move(client_);
    }
    if (last) {
        try { last->disconnect(); } catch (...) {}
    }
}

void ConnectionSupervisor::start()
{
    show_status(QString::fromUtf8(PT_STATUS_CONNECTING), QString::fromUtf8(PT_COLOUR_WAIT));
    timer_.start();
    // The timer's first tick comes only after a full interval, hence the direct call.
    try_connect();
}

std::shared_ptr<PTSLClient> ConnectionSupervisor::client() const
{
    std::lock_guard lock(client_mutex_);
    return client_;
}

void ConnectionSupervisor::run_blocking(const std::function<void()>& call)
{
    if (call_wrapper_)
        call_wrapper_(call);
    else
        call();
}

void ConnectionSupervisor::try_connect()
{
    // The wrapper may run pending events before it returns; a timer tick delivered
    // then must not start a second attempt inside this one.
    if (in_attempt_ || paused_) return;
    in_attempt_ = true;
    // Clears the flag on every return, and also if the wrapper throws; left set, it would block
    // all later attempts.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{in_attempt_};

    // Stays false when there is no client or the check throws.
    if (connected_) {
        // Liveness check on the current client; the reply itself is not looked at.
        bool alive = false;
        if (auto c = client()) {
            run_blocking([&] {
                try {
                    pt::check_alive(*c, PT_LIVENESS_TIMEOUT_S);
                    alive = true;
                } catch (...) {
                }
            });
        }
        if (!alive) apply_status(false);
        return;
    }

    auto fresh = std::make_shared<PTSLClient>(address_);
    std::shared_ptr<PTSLClient> previous;
    {
        std::lock_guard lock(client_mutex_);
        previous = client_;
        // Published before connecting, so client() can hand out a client whose connection is still
        // pending or has failed.
        client_ = fresh;
    }
    bool ok = false;
    run_blocking([&] {
        try {
            fresh->connect(PT_CONNECT_TIMEOUT_S);
            ok = true;
        } catch (...) {
        }
    });
    apply_status(ok);
    if (previous && previous != fresh) {
        try { previous->disconnect(); } catch (...) {}
    }
}

bool ConnectionSupervisor::ensure_connected()
{
    // While paused or inside an attempt this returns the last known state without trying.
    if (!connected_) try_connect();
    return connected_;
}

void ConnectionSupervisor::apply_status(bool connected)
{
    // The flag starts false, so a failed first attempt counts as a repeat and the connecting text
    // stays.
    if (connected == connected_) return;
    connected_ = connected;
    if (connected)
        show_status(QString::fromUtf8(PT_STATUS_CONNECTED), QString::fromUtf8(PT_COLOUR_OK));
    else
        show_status(QString::fromUtf8(PT_STATUS_WAITING), QString::fromUtf8(PT_COLOUR_WAIT));
    emit connection_changed(connected);
}

void ConnectionSupervisor::show_status(const QString& text, const QString& colour)
{
    status_text_ = text;
    status_colour_ = colour;
    const QString level = colour == QLatin1String(PT_COLOUR_OK) ? QStringLiteral("info")
                                                                : QStringLiteral("warning");
    std::cout << text.toStdString() << std::endl;
    log(text, level);
    emit status_changed(text, colour);
}

} // namespace mql
