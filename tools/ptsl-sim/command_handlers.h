#pragma once
// The stand-in's answers to PTSL commands, independent of the transport.
#include "session_model.h"

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mql::sim {

struct CommandError {
    std::string type;       // "PT_UnknownError", "PT_NoOpenedSession", ...
    std::string message;
    bool is_warning = false;
};

struct CommandReply {
    int status = 3;         // TaskStatus: Completed 3, Failed 4
    std::string body;       // response_body_json ("" for none)
    std::vector<CommandError> errors;

    // response_error_json text ("" when there are no errors).
    std::string error_json() const;
};

struct HandlerOptions {
    std::set<std::string> refuse_clips;
    std::string clip_list_key = "clips";
    bool int64_as_strings = false;
    // Answers session-info exports to a file as done without writing the file.
    bool skip_export_write = false;
};

// Holds the open session and answers commands; thread-safe.
class SessionHost {
public:
    explicit SessionHost(HandlerOptions options);

    // Opens a session file; throws SessionError.
    void open(const std::string& session_file);
    CommandReply handle(int command_id, const std::string& body);

    std::optional<Session> session() const;
    void modify(const std::function<void(Session&)>& change);

    // A hard-error reply.
    static CommandReply failure(const std::string& type, const std::string& message);

private:
    HandlerOptions options_;
    mutable std::mutex mutex_;
    std::optional<Session> session_;
};

// "CId_GetClipList" for a known command number, else "#<number>".
std::string command_name(int command_id);
// Number of a command name ("CId_GetClipList" or "GetClipList"); -1 when unknown.
int command_id_from_name(const std::string& name);

} // namespace mql::sim
