#pragma once
// The application's only gateway to Pro Tools: one gRPC channel to the PTSL
// server, registration, and send_command with the error/warning rule.
#include "base/stop_token.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mql {

using ojson = nlohmann::ordered_json;

// What went wrong with a PTSL call, decided once, here, where the call is made.
enum class PtslErrorKind {
    NotConnected,    // nothing answers: Pro Tools is not running, PTSL is off, the connection is gone
    Refused,         // Pro Tools answered with a hard error (or the transport failed otherwise)
    WarningOnly,     // Pro Tools answered with warnings only: it did not carry the call out
    MalformedReply,  // the reply (or its error object) is not what the protocol says
    Timeout,         // the deadline passed
    Cancelled,       // the call was cut off (a stop, or the client was closed)
};

// Failure of a PTSL call, with its kind. The message: transport failures carry
// the gRPC status code name ("UNAVAILABLE", "DEADLINE_EXCEEDED", ...) followed by
// gRPC's message; hard errors reported by Pro Tools read "PTSL Error: " + the
// error object.
class PtslError : public std::runtime_error {
public:
    PtslError(PtslErrorKind kind, const std::string& message, bool name_taken = false)
        : std::runtime_error(message), kind_(kind), name_taken_(name_taken)
    {
    }
    PtslErrorKind kind() const { return kind_; }
    // A refusal because the name asked for is already used in the session.
    bool name_taken() const { return name_taken_; }

private:
    PtslErrorKind kind_;
    bool name_taken_;
};

// A failure as a value, for results that cross threads or layers: its text and,
// for a PTSL failure, its kind. Anything else (a file that cannot be written,
// a text that does not parse) has no kind.
struct CallFailure {
    std::string message;
    std::optional<PtslErrorKind> kind;
    bool name_taken = false;

    bool connection_lost() const { return kind == PtslErrorKind::NotConnected; }
    bool operator==(const CallFailure&) const = default;
};
CallFailure call_failure(const std::exception& e);
// The failure of a call made without a client.
CallFailure not_connected_failure(std::string message);

inline constexpr const char* PTSL_DEFAULT_ADDRESS = "localhost:31416";
inline constexpr int PTSL_VERSION = 2025;
inline constexpr int PTSL_VERSION_MINOR = 10;
inline constexpr const char* PTSL_COMPANY_NAME = "Brackwater";
inline constexpr const char* PTSL_APPLICATION_NAME = "Marquell";
// Largest reply the client accepts; clip lists of big sessions exceed gRPC's 4 MB default.
inline constexpr int PTSL_MAX_RECEIVE_BYTES = 512 * 1024 * 1024;

// Bounds on a reply, checked on its bytes before anything is parsed: nesting
// deeper than this would exhaust the stack when the tree is copied, written out or
// freed, and a text larger than these is refused before it is built into a tree.
inline constexpr int PTSL_MAX_REPLY_NESTING = 16;
inline constexpr std::size_t PTSL_MAX_BODY_BYTES = 256u * 1024 * 1024;
inline constexpr std::size_t PTSL_MAX_ERROR_BYTES = 1024u * 1024;
struct PtslReplyLimits {
    int nesting = PTSL_MAX_REPLY_NESTING;
    std::size_t body_bytes = PTSL_MAX_BODY_BYTES;
    std::size_t error_bytes = PTSL_MAX_ERROR_BYTES;
};

// The result of send_command from one reply: the task status of its header (3
// Completed, 4 Failed, ...), response_body_json and response_error_json, under the
// error rule. A reply beyond the limits or not JSON fails with "Invalid PTSL ...";
// a hard error, or a header that says Failed with an error reply that holds no
// list under "errors" (or no error reply at all), fails with "PTSL Error: ...".
ojson interpret_ptsl_reply(int task_status, const std::string& body_json, const std::string& error_json,
                           const PtslReplyLimits& limits = {});

class PTSLClient {
public:
    explicit PTSLClient(std::string address = PTSL_DEFAULT_ADDRESS);
    ~PTSLClient();
    PTSLClient(const PTSLClient&) = delete;
    PTSLClient& operator=(const PTSLClient&) = delete;

    // Creates the channel and registers; throws PtslError when registration fails.
    void connect(double timeout_s = 5);
    // Sends one command. `body` may be null or an empty object (then no body is sent).
    // No deadline when `timeout_s` is empty. Result: the reply body (empty object when
    // none), plus "_ptsl_warnings" when Pro Tools answered with warnings only (a body
    // that is not an object then moves under "_ptsl_body", so the warnings survive).
    // Safe to call from several threads at once.
    ojson send_command(const std::string& command, const ojson& body = nullptr,
                       std::optional<double> timeout_s = std::nullopt);
    // Closes the channel: calls still running on it end with a transport error
    // ("CANCELLED: ...", kind Cancelled), later calls fail at once. The client is
    // not reused afterwards.
    void disconnect();

    std::string session_id() const;
    const std::string& address() const { return address_; }

private:
    void register_connection(double timeout_s);

    struct Impl;
    std::string address_;
    std::unique_ptr<Impl> impl_;
};

// Request-body encoding Pro Tools receives: caller's key order, ", " and ": "
// separators, every non-ASCII character as \u escapes (surrogate pairs beyond the BMP).
std::string encode_ptsl_json(const ojson& value);

// While one lives, every PTSL call made on its thread can be stopped through
// `token`: a call not yet sent fails at once, a call waiting for its answer is
// cut off; both fail with kind Cancelled ("CANCELLED: Stopped waiting for Pro
// Tools"). Whether Pro Tools carried out a call cut off so is not known.
class PtslStopScope {
public:
    explicit PtslStopScope(StopToken token);
    ~PtslStopScope();
    PtslStopScope(const PtslStopScope&) = delete;
    PtslStopScope& operator=(const PtslStopScope&) = delete;

private:
    StopToken token_;
    const StopToken* previous_;
};
inline constexpr const char* PTSL_STOPPED_TEXT = "CANCELLED: Stopped waiting for Pro Tools";

// The warnings a reply carries (Pro Tools did not carry the call out); empty when none.
std::vector<std::string> reply_warnings(const ojson& reply);
inline bool has_warnings(const ojson& reply) { return !reply_warnings(reply).empty(); }

} // namespace mql
