#pragma once
// The application's only gateway to Pro Tools: one gRPC channel to the PTSL
// server, registration, and send_command with the error/warning rule.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace mql {

using ojson = nlohmann::ordered_json;

// Failure of a PTSL call: transport failures carry the gRPC status code name
// ("UNAVAILABLE", "DEADLINE_EXCEEDED", ...) followed by gRPC's message; hard
// errors reported by Pro Tools read "PTSL Error: " + the error object.
class PtslError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
    void _register(double timeout_s = 5);
    // Sends one command. `body` may be null or an empty object (then no body is sent).
    // No deadline when `timeout_s` is empty. Result: the reply body (empty object when
    // none), plus "_ptsl_warnings" when Pro Tools answered with warnings only (a body
    // that is not an object then moves under "_ptsl_body", so the warnings survive).
    // Safe to call from several threads at once.
    ojson send_command(const std::string& command, const ojson& body = nullptr,
                       std::optional<double> timeout_s = std::nullopt);
    // Closes the channel: calls still running on it end with a transport error
    // ("CANCELLED: ..."), later calls fail at once. The client is not reused afterwards.
    void disconnect();

    std::string session_id() const;
    const std::string& address() const { return address_; }

private:
    struct Impl;
    std::string address_;
    std::unique_ptr<Impl> impl_;
};

// Request-body encoding Pro Tools receives: caller's key order, ", " and ": "
// separators, every non-ASCII character as \u escapes (surrogate pairs beyond the BMP).
std::string encode_ptsl_json(const ojson& value);

// True when a failure text means Pro Tools is not reachable: it contains
// "UNAVAILABLE", "Connection refused" or "Connect Failed", or (in lower case)
// "failed to connect".
bool is_connection_error(const std::string& message);

} // namespace mql
