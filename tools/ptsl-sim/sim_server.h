#pragma once
// In-process Pro Tools stand-in: a PTSL gRPC server that serves one session
// described by a session file (format: tools/ptsl-sim/README.md).
//
//   mql::sim::SimServer sim;
//   if (!sim.start("/tmp/x/session.json", "127.0.0.1:0", &error)) ...;
//   client.connect("127.0.0.1:" + std::to_string(sim.port()));
//   ... sim.commands() lists every request received, in order ...
//   sim.stop();   // also done by the destructor
//
// The `ptsl-sim` program is this class behind a command line.
#include "session_model.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mql::sim {

struct SimOptions {
    // Command name ("CId_GetClipList"; the "CId_" prefix may be left out) -> delay
    // in milliseconds before the command is carried out and answered.
    std::map<std::string, int> delay_ms;
    // Clip names whose renaming is refused with a warning.
    std::set<std::string> refuse_clips;
    // Command name -> message of a hard error (PT_UnknownError) every time it is
    // received; an empty message gives a default text.
    std::map<std::string, std::string> fail;
    // Command name -> message of a warning-only answer: status Completed with one
    // error entry whose is_warning is true ("accepted but not carried out"), and
    // the command is not carried out. An empty message gives a default text.
    std::map<std::string, std::string> warn;
    // Command name -> N: the N-th call of that command (counted from 1, in order of
    // arrival) is never answered, like a Pro Tools that hangs; stop() ends it with
    // UNAVAILABLE. Other calls are answered as usual.
    std::map<std::string, int> hang_on;
    // Command name -> N: on the N-th call of that command Pro Tools quits before
    // carrying it out (die_before) or after carrying it out (die_after); either
    // way that call gets no answer (see `on_exit_after`).
    std::map<std::string, int> die_before;
    std::map<std::string, int> die_after;
    // Command name -> the exact bytes sent as response_body_json, or as
    // response_error_json (then with status Failed), instead of the real answer;
    // the command is not carried out.
    std::map<std::string, std::string> reply_body;
    std::map<std::string, std::string> reply_error;
    // After answering this many commands the server disappears abruptly, the way
    // a quitting Pro Tools does (0: never). See `on_exit_after`.
    int exit_after = 0;
    // What "disappearing" means (here and for die_before / die_after). Empty: the
    // in-process server stops listening at once (calls still in flight, the dying
    // one included, end with UNAVAILABLE). The program exits the process.
    std::function<void()> on_exit_after;
    // Key of the clip list in CId_GetClipList replies: "clips" or "clip_list".
    std::string clip_list_key = "clips";
    // Writes 64-bit numbers of replies as JSON strings (proto3 JSON mapping).
    bool int64_as_strings = false;
    // Answers session-info exports to a file as done without writing the file.
    bool skip_export_write = false;
    // When not empty, every received command is also appended to this file as one
    // JSON line (the file is emptied at start).
    std::string log_file;
};

// One received command, as it arrived.
struct CommandLogEntry {
    int seq = 0;                 // 1, 2, ... in order of arrival
    int call = 0;                // 1, 2, ... per command, in order of arrival
    std::string command;         // "CId_RenameTargetClip"; "#<number>" when unknown
    int command_id = 0;
    std::string task_id;
    std::string session_id;
    int version = 0;
    int version_minor = 0;
    int version_revision = 0;
    std::string versioned_request_header_json;
    std::string body;            // request_body_json exactly as received
};

class SimServer {
public:
    explicit SimServer(SimOptions options = {});
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Loads the session file and starts listening on `listen` ("HOST:PORT"; port 0
    // picks a free port). False with a reason when the session cannot be loaded or
    // the address cannot be bound.
    bool start(const std::string& session_file, const std::string& listen = "127.0.0.1:0",
               std::string* error = nullptr);
    // The bound port (0 before start).
    int port() const;
    // Stops listening and answers calls still waiting in a delay with UNAVAILABLE.
    // Safe to call more than once.
    void stop();
    // True once the server stopped because of `exit_after`.
    bool exited() const;

    // Every command received so far, in order of arrival.
    std::vector<CommandLogEntry> commands() const;
    void clear_commands();

    // A copy of the open session; empty while no session is open.
    std::optional<Session> session() const;
    // Changes the open session in place (for example a track's selection); does
    // nothing when no session is open.
    void modify_session(const std::function<void(Session&)>& change);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Parses the command-line switches shared by `ptsl-sim` (--delay, --refuse-clip,
// --fail, --warn, --hang, --die-before, --die-after, --reply-body, --reply-error,
// --exit-after, --clip-list-key, --int64-as-strings, --skip-export-write, --log). Unknown
// switches are left in `rest`. False with a reason on a malformed switch.
bool parse_sim_switches(const std::vector<std::string>& args, SimOptions& options,
                        std::vector<std::string>& rest, std::string* error);

} // namespace mql::sim
