#include "ptsl/ptsl_client.h"

#include "ptsl/ptsl.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>

namespace mql {

namespace {

// These names open the transport error texts, and is_connection_error searches for UNAVAILABLE in
// them, so changing the spelling changes how failures are classified.
const char* status_code_name(grpc::StatusCode code)
{
    switch (code) {
    case grpc::StatusCode::OK: return "OK";
    case grpc::StatusCode::CANCELLED: return "CANCELLED";
    case grpc::StatusCode::UNKNOWN: return "UNKNOWN";
    case grpc::StatusCode::INVALID_ARGUMENT: return "INVALID_ARGUMENT";
    case grpc::StatusCode::DEADLINE_EXCEEDED: return "DEADLINE_EXCEEDED";
    case grpc::StatusCode::NOT_FOUND: return "NOT_FOUND";
    case grpc::StatusCode::ALREADY_EXISTS: return "ALREADY_EXISTS";
    case grpc::StatusCode::PERMISSION_DENIED: return "PERMISSION_DENIED";
    case grpc::StatusCode::UNAUTHENTICATED: return "UNAUTHENTICATED";
    case grpc::StatusCode::RESOURCE_EXHAUSTED: return "RESOURCE_EXHAUSTED";
    case grpc::StatusCode::FAILED_PRECONDITION: return "FAILED_PRECONDITION";
    case grpc::StatusCode::ABORTED: return "ABORTED";
    case grpc::StatusCode::OUT_OF_RANGE: return "OUT_OF_RANGE";
    case grpc::StatusCode::UNIMPLEMENTED: return "UNIMPLEMENTED";
    case grpc::StatusCode::INTERNAL: return "INTERNAL";
    case grpc::StatusCode::UNAVAILABLE: return "UNAVAILABLE";
    case grpc::StatusCode::DATA_LOSS: return "DATA_LOSS";
    default: return "UNKNOWN";
    }
}

// Builds "NAME: message (details)", leaving out whichever of the last two is empty, for example
// "UNAVAILABLE: Connection refused".
std::string transport_error_text(const grpc::Status& status)
{
    std::string text = status_code_name(status.error_code());
    if (!status.error_message().empty()) text += ": " + status.error_message();
    if (!status.error_details().empty()) text += " (" + status.error_details() + ")";
    return text;
}

std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The kind of a transport failure. Besides the status code, gRPC's own texts for
// a refused connection ("Connection refused", "Connect Failed", "failed to
// connect") mean that nothing answers, whatever code they come with.
PtslErrorKind transport_error_kind(const grpc::Status& status, const std::string& text)
{
    if (status.error_code() == grpc::StatusCode::UNAVAILABLE || text.find("Connection refused") != std::string::npos ||
        text.find("Connect Failed") != std::string::npos ||
        lower_case(text).find("failed to connect") != std::string::npos)
        return PtslErrorKind::NotConnected;
    switch (status.error_code()) {
    case grpc::StatusCode::DEADLINE_EXCEEDED: return PtslErrorKind::Timeout;
    case grpc::StatusCode::CANCELLED: return PtslErrorKind::Cancelled;
    case grpc::StatusCode::RESOURCE_EXHAUSTED: return PtslErrorKind::MalformedReply;
    default: return PtslErrorKind::Refused;
    }
}

// A refusal because the name asked for is taken: Pro Tools' error object names a
// duplicate ("already exists", "duplicate", "same name", in any case; the type
// OS_DuplicateName reads so too).
bool names_a_taken_name(const std::string& error_text)
{
    const std::string lower = lower_case(error_text);
    return lower.find("already exists") != std::string::npos || lower.find("duplicate") != std::string::npos ||
           lower.find("same name") != std::string::npos;
}

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i.
// Malformed input yields U+FFFD and skips one byte.
char32_t next_code_point(const std::string& s, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) { ++i; return b0; }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte gives the length and the first payload bits; min is the smallest code point
    // that needs that length. For the bytes C3 A9, len is 2 and cp starts as 3; the loop then
    // makes (3 << 6) | 0x29 = 0xE9.
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else { ++i; return 0xFFFD; }
    // A sequence cut off by the end of the string must not be read past it.
    if (i + static_cast<std::size_t>(len) > s.size()) { ++i; return 0xFFFD; }
    for (int k = 1; k < len; ++k) {
        const unsigned char b = byte(i + static_cast<std::size_t>(k));
        if ((b & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below min 0x80), values beyond Unicode, and
    // surrogate halves, which are not characters on their own.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return 0xFFFD; }
    i += static_cast<std::size_t>(len);
    return cp;
}

// Writes exactly four hex digits, so unit must fit in 16 bits; 0xE9 becomes the digits 00e9.
// Larger code points are split by encode_string first.
void append_u_escape(std::string& out, unsigned unit)
{
    static const char* hex = "0123456789abcdef";
    out += "\\u";
    out += hex[(unit >> 12) & 0xF];
    out += hex[(unit >> 8) & 0xF];
    out += hex[(unit >> 4) & 0xF];
    out += hex[unit & 0xF];
}

// The output is pure ASCII: everything from 0x80 up is escaped, and malformed bytes arrive as
// U+FFFD, so a damaged name still gives valid JSON. In the switch, continue moves on to the next
// character of the while loop.
void encode_string(std::string& out, const std::string& s)
{
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        const char32_t cp = next_code_point(s, i);
        switch (cp) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        default: break;
        }
        if (cp < 0x20) {
            append_u_escape(out, static_cast<unsigned>(cp));
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x10000) {
            append_u_escape(out, static_cast<unsigned>(cp));
        } else {
            // Above 0xFFFF JSON needs a surrogate pair. For U+1F600, v is 0xF600: the top bits
            // 0x3D give D83D and the low ten bits 0x200 give DE00.
            const char32_t v = cp - 0x10000;
            append_u_escape(out, static_cast<unsigned>(0xD800 + (v >> 10)));
            append_u_escape(out, static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
        }
    }
    out += '"';
}

void encode_value(std::string& out, const ojson& v)
{
    switch (v.type()) {
    case ojson::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            encode_string(out, it.key());
            out += ": ";
            encode_value(out, it.value());
        }
        out += '}';
        break;
    }
    case ojson::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& item : v) {
            if (!first) out += ", ";
            first = false;
            encode_value(out, item);
        }
        out += ']';
        break;
    }
    case ojson::value_t::string:
        encode_string(out, v.get_ref<const std::string&>());
        break;
    case ojson::value_t::binary:
        throw std::invalid_argument("PTSL request body cannot hold binary data");
    default:
        // null, booleans and numbers: nlohmann's own text is standard JSON.
        out += v.dump();
        break;
    }
}

// Why the text is refused before it is parsed: larger than `max_bytes`, or
// nesting its arrays and objects deeper than `max_nesting` (found on the bytes,
// strings skipped).
std::optional<std::string> reply_too_costly(const std::string& text, std::size_t max_bytes, int max_nesting)
{
    if (text.size() > max_bytes)
        return "it is " + std::to_string(text.size()) + " bytes long, more than the " + std::to_string(max_bytes) +
               " accepted";
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            if (++depth > max_nesting)
                return "it nests its contents more than " + std::to_string(max_nesting) + " levels deep";
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

ojson parse_reply_json(const std::string& text, const char* what)
{
    try {
        return ojson::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw PtslError(PtslErrorKind::MalformedReply, std::string("Invalid JSON in PTSL ") + what + ": " + e.what());
    }
}

void set_deadline(grpc::ClientContext& ctx, std::optional<double> timeout_s)
{
    // Without a deadline gRPC waits for as long as the call takes. A negative timeout is clamped
    // to 0 and expires at once; 3.0 becomes 3000 ms.
    if (!timeout_s) return;
    const double ms = std::max(0.0, *timeout_s * 1000.0);
    ctx.set_deadline(std::chrono::system_clock::now() +
                     std::chrono::milliseconds(static_cast<std::int64_t>(ms)));
}

// The stop token of the calls made on this thread: the innermost PtslStopScope's.
// A plain pointer, so the thread has nothing to destroy as it ends (see the
// thread_local rule of the layer check).
thread_local const StopToken* current_stop = nullptr;

} // namespace

PtslStopScope::PtslStopScope(StopToken token) : token_(std::move(token)), previous_(current_stop)
{
    current_stop = &token_;
}

PtslStopScope::~PtslStopScope() { current_stop = previous_; }

ojson interpret_ptsl_reply(int task_status, const std::string& body_json, const std::string& error_json,
                           const PtslReplyLimits& limits)
{
    if (auto why = reply_too_costly(error_json, limits.error_bytes, limits.nesting))
        throw PtslError(PtslErrorKind::MalformedReply, "Invalid PTSL error reply, refused unread: " + *why);
    if (auto why = reply_too_costly(body_json, limits.body_bytes, limits.nesting))
        throw PtslError(PtslErrorKind::MalformedReply, "Invalid PTSL reply body, refused unread: " + *why);

    const bool failed = task_status == ptsl::Failed || task_status == ptsl::FailedWithBadErrorResponse;
    std::vector<std::string> warnings;
    if (!error_json.empty()) {
        const ojson err = parse_reply_json(error_json, "error reply");
        const auto as_text = [&err] { return err.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
        const ojson* errors = nullptr;
        if (err.is_object()) {
            auto it = err.find("errors");
            if (it != err.end() && it->is_array()) errors = &*it;
        }
        // Pro Tools says the command failed: that stands, however the reason is
        // written; an error reply that lists no errors is not what the protocol says.
        if (failed && !errors)
            throw PtslError(PtslErrorKind::MalformedReply,
                            "PTSL Error: Pro Tools reported a failure with an error reply that lists no errors: " +
                                as_text());
        const ojson none = ojson::array();
        if (!errors) errors = &none;
        bool hard = false;
        for (const auto& e : *errors) {
            const bool warning = e.is_object() && e.contains("is_warning") &&
                                 e["is_warning"].is_boolean() && e["is_warning"].get<bool>();
            if (!warning) { hard = true; break; }
        }
        if (hard) {
            const std::string text = "PTSL Error: " + as_text();
            throw PtslError(PtslErrorKind::Refused, text, names_a_taken_name(text));
        }
        for (const auto& e : *errors) {
            std::string msg;
            auto it = e.find("command_error_message");
            if (it != e.end()) msg = it->is_string() ? it->get<std::string>() : it->dump();
            warnings.push_back(std::move(msg));
        }
    } else if (failed) {
        throw PtslError(PtslErrorKind::Refused, "PTSL Error: Pro Tools reported a failure without an error reply");
    }

    ojson result = ojson::object();
    if (!body_json.empty()) result = parse_reply_json(body_json, "reply body");
    if (!warnings.empty()) {
        // Warnings are never dropped: callers learn from them that Pro Tools did not
        // carry the call out. A body that is not an object is kept under "_ptsl_body".
        if (!result.is_object()) {
            ojson wrapped = ojson::object();
            wrapped["_ptsl_body"] = std::move(result);
            result = std::move(wrapped);
        }
        result["_ptsl_warnings"] = warnings;
    }
    return result;
}

std::string encode_ptsl_json(const ojson& value)
{
    std::string out;
    encode_value(out, value);
    return out;
}

CallFailure call_failure(const std::exception& e)
{
    CallFailure failure{e.what(), std::nullopt, false};
    if (const auto* p = dynamic_cast<const PtslError*>(&e)) {
        failure.kind = p->kind();
        failure.name_taken = p->name_taken();
    }
    return failure;
}

CallFailure not_connected_failure(std::string message)
{
    return CallFailure{std::move(message), PtslErrorKind::NotConnected, false};
}

std::vector<std::string> reply_warnings(const ojson& reply)
{
    std::vector<std::string> out;
    if (!reply.is_object()) return out;
    const auto it = reply.find("_ptsl_warnings");
    if (it == reply.end() || !it->is_array()) return out;
    for (const auto& w : *it) out.push_back(w.is_string() ? w.get<std::string>() : w.dump());
    return out;
}

// mutex guards the other members. running points at contexts on the stacks of send_command calls,
// so each call must remove its entry before it returns. closed only ever goes from false to true.
struct PTSLClient::Impl {
    mutable std::mutex mutex;
    std::shared_ptr<grpc::Channel> channel;
    std::shared_ptr<ptsl::PTSL::Stub> stub;
    std::set<grpc::ClientContext*> running;
    bool closed = false;
    std::string session_id;
};

PTSLClient::PTSLClient(std::string address)
    : address_(std::move(address)), impl_(std::make_unique<Impl>())
{
}

PTSLClient::~PTSLClient()
{
    disconnect();
}

void PTSLClient::connect(double timeout_s)
{
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->closed) throw PtslError(PtslErrorKind::Cancelled, "CANCELLED: Channel closed");
        grpc::ChannelArguments args;
        args.SetMaxReceiveMessageSize(PTSL_MAX_RECEIVE_BYTES);
        // Each client gets subchannels of its own. gRPC otherwise shares them across
        // the process, and a fresh client to an address that earlier clients could
        // not reach inherits their reconnect backoff: its registration would wait
        // out the whole deadline instead of failing at once while Pro Tools is not
        // running, freezing whoever waits for it. What is sent is unchanged.
        args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        // The receive window stays at HTTP/2's 64 KiB instead of growing with the
        // measured bandwidth (to 4 MiB and more), so Pro Tools never writes more
        // than that in one go. gRPC's Windows socket code takes a non-blocking
        // send that went out in part for a whole one and drops the rest, which
        // ends a reply of a few megabytes (a big session's clip list) in a reset
        // stream or a wait until the deadline. Local replies are as fast.
        args.SetInt(GRPC_ARG_HTTP2_BDP_PROBE, 0);
        impl_->channel = grpc::CreateCustomChannel(address_, grpc::InsecureChannelCredentials(), args);
        impl_->stub = std::make_shared<ptsl::PTSL::Stub>(impl_->channel);
    }
    register_connection(timeout_s);
}

void PTSLClient::register_connection(double timeout_s)
{
    ojson body;
    body["company_name"] = PTSL_COMPANY_NAME;
    body["application_name"] = PTSL_APPLICATION_NAME;
    const ojson reply = send_command("CId_RegisterConnection", body, timeout_s);
    std::string id;
    if (reply.is_object()) {
        auto it = reply.find("session_id");
        if (it != reply.end() && it->is_string()) id = it->get<std::string>();
    }
    {
        std::lock_guard lock(impl_->mutex);
        impl_->session_id = id;
    }
    std::cout << "[PTSL] Connected. Session ID: " << id << std::endl;
}

ojson PTSLClient::send_command(const std::string& command, const ojson& body,
                               std::optional<double> timeout_s)
{
    ptsl::CommandId id{};
    if (!ptsl::CommandId_Parse(command, &id))
        throw std::invalid_argument("Unknown PTSL command: " + command);

    ptsl::Request request;
    auto* header = request.mutable_header();
    header->set_command(id);
    header->set_version(PTSL_VERSION);
    header->set_version_minor(PTSL_VERSION_MINOR);
    if (!body.is_null() && !(body.is_object() && body.empty()))
        request.set_request_body_json(encode_ptsl_json(body));

    grpc::ClientContext ctx;
    set_deadline(ctx, timeout_s);
    std::shared_ptr<ptsl::PTSL::Stub> stub;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->closed) throw PtslError(PtslErrorKind::Cancelled, "CANCELLED: Channel closed");
        if (!impl_->stub)
            throw PtslError(PtslErrorKind::NotConnected, "UNAVAILABLE: not connected (connect was not called)");
        stub = impl_->stub;
        header->set_session_id(impl_->session_id);
        impl_->running.insert(&ctx);
    }
    ptsl::Response response;
    grpc::Status status;
    std::atomic<bool> stopped{false};
    {
        // A stop cuts the call off; one asked for before it was sent sends nothing.
        StopCallback on_stop(current_stop ? *current_stop : StopToken(), [&ctx, &stopped] {
            stopped = true;
            ctx.TryCancel();
        });
        if (!stopped) status = stub->SendGrpcRequest(&ctx, request, &response);
    }
    {
        std::lock_guard lock(impl_->mutex);
        impl_->running.erase(&ctx);
    }
    if (stopped) throw PtslError(PtslErrorKind::Cancelled, PTSL_STOPPED_TEXT);
    if (!status.ok()) {
        const std::string text = transport_error_text(status);
        throw PtslError(transport_error_kind(status, text), text);
    }

    return interpret_ptsl_reply(static_cast<int>(response.header().status()), response.response_body_json(),
                                response.response_error_json());
}

// Can be called repeatedly; only the first call acts. Cancelling under the mutex keeps the context
// pointers valid, because a finishing call needs the same mutex to remove its entry before its
// context dies. Cancelled calls return with a failed status, which send_command throws as
// PtslError.
void PTSLClient::disconnect()
{
    std::lock_guard lock(impl_->mutex);
    if (impl_->closed) return;
    impl_->closed = true;
    for (grpc::ClientContext* ctx : impl_->running) ctx->TryCancel();
    // Calls still running hold their own reference to the stub; the channel goes
    // away with the last of them.
    impl_->stub.reset();
    impl_->channel.reset();
}

// Returns a copy made under the lock, because registration may be writing the id on another
// thread; it is empty until registration succeeds.
std::string PTSLClient::session_id() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->session_id;
}

} // namespace mql
