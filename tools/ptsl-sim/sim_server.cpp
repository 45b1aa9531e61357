/*
 * Answers PTSL requests over gRPC for one session and bends chosen answers as the options ask:
 * delays, failures, canned replies, hangs and sudden exits. A request arrives on a gRPC thread, is
 * logged and numbered there, and is then carried out on a worker thread, where it may wait before
 * a reactor sends the answer. The shared flags `stopping` and `gone` turn waiting and later calls
 * into UNAVAILABLE answers. Stopping wakes the waiting calls first, then shuts the server down,
 * then joins the threads. The command-line parser at the end fills the same options that the
 * server reads when it is constructed.
 */
#include "sim_server.h"

#include "command_handlers.h"

#include "ptsl/ptsl.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <thread>

namespace mql::sim {

namespace {

// Goes from name to id and back, so that two spellings with the same id end up under one map key.
// An unknown name gives an empty string, which the callers test for, and the reason in `error`.
std::string normalise_command(const std::string& name, std::string* error) {
    const int id = command_id_from_name(name);
    if (id < 0) {
        if (error) *error = "unknown command \"" + name + "\"";
        return "";
    }
    return command_name(id);
}

} // namespace

// The gRPC service and the state its calls share. The maps filled in the constructor are not
// changed afterwards, so workers read them without a lock. `log_mutex` guards the log, its file
// and the call counters; `mutex` guards the two stop flags, the workers and `exit_thread`.
struct SimServer::Impl final : public ptsl::PTSL::CallbackService {
    SimOptions options;
    SessionHost host;
    std::map<int, int> delays;
    std::map<int, std::string> failures;
    std::map<int, std::string> warnings;
    // Command id -> the number of the one call affected, compared with the per-command count that
    // record() hands out.
    std::map<int, int> hang_on, die_before, die_after;
    std::map<int, std::string> reply_body, reply_error;
    std::map<int, int> calls;  // per command, under log_mutex

    std::unique_ptr<grpc::Server> server;
    // Both stop() and `exit_thread` may ask for the shutdown. The second one waits in call_once
    // until the first has finished, so stop() goes on only after the server is down.
    std::once_flag shutdown_once;
    int port = 0;

    mutable std::mutex log_mutex;
    std::vector<CommandLogEntry> log;
    std::ofstream log_file;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;      // delayed calls end at once, new calls are not served
    bool stop_called = false;   // stop() has taken the threads to join
    struct Worker {
        std::thread thread;
        // Held by both the list entry and the thread. It is set as the thread's last step, so a
        // true value means that a join will hardly wait.
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Worker> workers;
    std::thread exit_thread;

    std::atomic<int> answered{0};
    std::atomic<bool> gone{false};

    // `host` is built from the member `options`, not from the moved-from parameter; this relies on
    // `options` being declared before `host`. Names are turned into ids once here, and a name
    // without an id is dropped silently.
    explicit Impl(SimOptions opts)
        : options(std::move(opts)),
          host(HandlerOptions{options.refuse_clips, options.clip_list_key, options.int64_as_strings,
                               options.skip_export_write}) {
        for (const auto& [name, ms] : options.delay_ms) {
            const int id = command_id_from_name(name);
            if (id >= 0) delays[id] = ms;
        }
        for (const auto& [name, message] : options.fail) {
            const int id = command_id_from_name(name);
            if (id >= 0) failures[id] = message.empty() ? "Simulated failure of " + command_name(id) : message;
        }
        for (const auto& [name, message] : options.warn) {
            const int id = command_id_from_name(name);
            if (id >= 0)
                warnings[id] = message.empty() ? command_name(id) + " was accepted but not carried out" : message;
        }
        auto by_id = [](const auto& by_name, auto& out) {
            for (const auto& [name, value] : by_name) {
                const int id = command_id_from_name(name);
                if (id >= 0) out[id] = value;
            }
        };
        by_id(options.hang_on, hang_on);
        by_id(options.die_before, die_before);
        by_id(options.die_after, die_after);
        by_id(options.reply_body, reply_body);
        by_id(options.reply_error, reply_error);
    }

    // Ends one call. It is created with new and deletes itself in OnDone(), which may run on
    // another thread as soon as Finish() is called, so nobody may touch a reactor after answer().
    class Reactor final : public grpc::ServerUnaryReactor {
    public:
        explicit Reactor(Impl* impl) : impl_(impl) {}
        // `counts` is false for refused and dying calls, so they do not use up `exit_after`.
        void answer(const grpc::Status& status, bool counts) {
            // The last answer before quitting is decided here, before it is sent:
            // a client that has it may ask again at once, and that request must
            // find Pro Tools gone.
            last_ = counts && impl_->count_answer();
            Finish(status);
        }
        void OnDone() override {
            if (last_) impl_->quit();
            delete this;
        }
        // A cancelled call still runs to its end: the worker holds the reactor and must call
        // answer(), since OnDone() comes only after Finish().
        void OnCancel() override {}

    private:
        Impl* impl_;
        bool last_ = false;
    };

    void shutdown_server() {
        std::call_once(shutdown_once, [this] {
            // Calls still running after 200 ms are cancelled by gRPC.
            if (server) server->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(200));
        });
    }

    // Counts an answer; true for the one after which the stand-in quits. From
    // then on every request is refused.
    bool count_answer() {
        // With exit_after = 3, answers 1 and 2 return false and answer 3 sets `gone` and returns
        // true. A fourth call already in flight gets n = 4 but finds `gone` set and returns false,
        // so the quit is triggered once.
        const int n = ++answered;
        if (options.exit_after <= 0 || n < options.exit_after) return false;
        return !gone.exchange(true);
    }

    // Quits once the last answer has gone out.
    void quit() {
        if (options.on_exit_after) {
            options.on_exit_after();
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        // stop() has already taken the threads, or a shutdown is under way; a thread started now
        // would never be joined or would overwrite a running one.
        if (stop_called || exit_thread.joinable()) return;
        stopping = true;
        wake.notify_all();
        // Shutting down from a completion callback would wait for itself.
        exit_thread = std::thread([this] { shutdown_server(); });
    }

    // Pro Tools quits in the middle of a call: the call gets no answer (in-process:
    // UNAVAILABLE, as a client sees a vanished server), and nothing more is served.
    void die(Reactor* reactor) {
        // Set before the answer goes out, so that a client which retries at once is refused.
        gone.store(true);
        if (options.on_exit_after) options.on_exit_after();  // the program ends here
        reactor->answer(grpc::Status(grpc::StatusCode::UNAVAILABLE, "Pro Tools has quit"), false);
        quit();
    }

    // True for exactly one call: with a value of 2, the first and third calls of the command
    // behave as usual.
    static bool nth(const std::map<int, int>& which, int id, int call) {
        auto it = which.find(id);
        return it != which.end() && it->second == call;
    }

    CommandLogEntry record(const ptsl::Request& req) {
        const auto& h = req.header();
        CommandLogEntry e;
        e.command_id = static_cast<int>(h.command());
        e.command = command_name(e.command_id);
        e.task_id = h.task_id();
        e.session_id = h.session_id();
        e.version = h.version();
        e.version_minor = h.version_minor();
        e.version_revision = h.version_revision();
        e.versioned_request_header_json = h.versioned_request_header_json();
        e.body = req.request_body_json();
        // Numbering and appending share one lock, so `seq` matches the entry's position in the log
        // even when requests arrive together.
        std::lock_guard<std::mutex> lock(log_mutex);
        e.seq = static_cast<int>(log.size()) + 1;
        e.call = ++calls[e.command_id];
        log.push_back(e);
        if (log_file.is_open()) {
            ojson j;
            j["seq"] = e.seq;
            j["command"] = e.command;
            j["command_id"] = e.command_id;
            j["task_id"] = e.task_id;
            j["session_id"] = e.session_id;
            j["version"] = e.version;
            j["version_minor"] = e.version_minor;
            j["version_revision"] = e.version_revision;
            j["versioned_request_header_json"] = e.versioned_request_header_json;
            j["body"] = e.body;
            // Without the replace handler, dump() would throw on invalid UTF-8 in a request. The
            // file then shows replacement characters, while the entry in memory keeps the exact
            // bytes. Line breaks inside strings are escaped, so each entry stays on one line.
            log_file << j.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace) << '\n';
            // Flushed per entry, so that the lines are not lost in the stream's buffer if
            // `on_exit_after` ends the process.
            log_file.flush();
        }
        return e;
    }

    // Runs `fn` on its own thread, because serve() may wait for long and must not hold up a gRPC
    // callback thread.
    void spawn(std::function<void()> fn) {
        std::unique_lock<std::mutex> lock(mutex);
        if (stop_called) {
            // Answered at once (UNAVAILABLE): nobody would join a new thread.
            lock.unlock();
            // The lock must be free here, since serve() takes the same mutex. `stopping` was set
            // before `stop_called`, so serve() refuses the call without waiting.
            fn();
            return;
        }
        // Joins the workers that have finished; otherwise the list would keep a thread for every
        // call until stop().
        for (auto it = workers.begin(); it != workers.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers.push_back({std::thread([fn = std::move(fn), done] {
                               fn();
                               done->store(true);
                           }),
                           done});
    }

    grpc::ServerUnaryReactor* SendGrpcRequest(grpc::CallbackServerContext*, const ptsl::Request* request,
                                              ptsl::Response* response) override {
        auto* reactor = new Reactor(this);
        // Refused requests are not recorded, so the log ends with the last request accepted before
        // the exit.
        if (gone.load()) {
            reactor->answer(grpc::Status(grpc::StatusCode::UNAVAILABLE, "Pro Tools has quit"), false);
            return reactor;
        }
        // Recorded before the hand-over to a worker, so that call numbers do not depend on which
        // thread happens to run first.
        const CommandLogEntry entry = record(*request);
        // `entry` is copied because this function returns before the worker is done. gRPC keeps
        // `request` and `response` alive until the call has finished.
        spawn([this, reactor, request, response, entry] { serve(reactor, *request, response, entry); });
        return reactor;
    }

    // Carries out one call in a fixed order: wait, quit before the work, choose the reply, quit
    // after the work, answer. Given bytes win over a failure, a failure over a warning, and only
    // without any of these does the command reach `host`.
    void serve(Reactor* reactor, const ptsl::Request& request, ptsl::Response* response,
               const CommandLogEntry& entry) {
        const int id = entry.command_id;
        auto delay = delays.find(id);
        const bool hang = nth(hang_on, id, entry.call);
        {
            std::unique_lock<std::mutex> lock(mutex);
            // A hanging call has no time limit and ignores any delay set for the command. A
            // delayed call wakes early when `stopping` is set.
            if (hang) wake.wait(lock, [this] { return stopping; });
            else if (delay != delays.end())
                wake.wait_for(lock, std::chrono::milliseconds(delay->second), [this] { return stopping; });
            // Checked after the wait, since another call may have made the server quit in the
            // meantime.
            if (stopping || gone.load()) {
                lock.unlock();
                reactor->answer(grpc::Status(grpc::StatusCode::UNAVAILABLE, "Pro Tools has quit"), false);
                return;
            }
        }
        if (nth(die_before, id, entry.call)) {
            die(reactor);
            return;
        }
        CommandReply reply;
        std::optional<std::string> error_text;  // given bytes instead of the reply's own
        auto given_body = reply_body.find(id);
        auto given_error = reply_error.find(id);
        auto fail = failures.find(id);
        auto warn = warnings.find(id);
        if (given_body != reply_body.end() || given_error != reply_error.end()) {
            if (given_body != reply_body.end()) reply.body = given_body->second;
            if (given_error != reply_error.end()) {
                error_text = given_error->second;
                // Given error bytes make the status Failed even when a body is given as well; both
                // are then sent.
                reply.status = ptsl::Failed;
            }
        } else if (fail != failures.end()) {
            reply = SessionHost::failure("PT_UnknownError", fail->second);
        } else if (warn != warnings.end()) {
            reply.errors.push_back({"PT_UnknownError", warn->second, true});
        } else {
            reply = host.handle(id, request.request_body_json());
        }
        // Comes after the reply was made, so whatever the command changed in the session stays
        // changed although the client gets no answer.
        if (nth(die_after, id, entry.call)) {
            die(reactor);
            return;
        }
        auto* header = response->mutable_header();
        header->set_task_id(request.header().task_id());
        header->set_command(static_cast<ptsl::CommandId>(id));
        header->set_status(static_cast<ptsl::TaskStatus>(reply.status));
        header->set_progress(reply.status == ptsl::Completed ? 100 : 0);
        response->set_response_body_json(reply.body);
        response->set_response_error_json(error_text ? *error_text : reply.error_json());
        // The gRPC status is OK even for a failed command; the failure travels in the header's
        // status and the error JSON.
        reactor->answer(grpc::Status::OK, true);
    }

    void stop() {
        {
            // Set under the mutex, so that a worker between testing the flag and going to sleep
            // cannot miss the wake-up.
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        shutdown_server();
        std::thread exiting;
        std::list<Worker> pending;
        {
            // From here on spawn() and quit() start no more threads. The threads are moved out and
            // joined without the lock, because a worker may need the mutex to finish. A later call
            // finds nothing left to join.
            std::lock_guard<std::mutex> lock(mutex);
            stop_called = true;
            exiting = std::move(exit_thread);
            pending = std::move(workers);
        }
        if (exiting.joinable()) exiting.join();
        for (auto& w : pending) w.thread.join();
    }

    // The server goes first and explicitly: members declared after it, such as the mutexes and the
    // workers, would otherwise be destroyed while it still exists.
    ~Impl() override {
        stop();
        server.reset();
    }
};

SimServer::SimServer(SimOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

SimServer::~SimServer() { stop(); }

bool SimServer::start(const std::string& session_file, const std::string& listen, std::string* error) {
    auto set_error = [error](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    // stop() leaves `server` set, so one object can serve only once.
    if (impl_->server) return set_error("the server is already running");
    try {
        // The session is loaded before the port is opened, so no client can connect to a server
        // without one.
        impl_->host.open(session_file);
    } catch (const SessionError& e) {
        return set_error(e.what());
    }
    if (!impl_->options.log_file.empty()) {
        impl_->log_file.open(impl_->options.log_file, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!impl_->log_file) return set_error("cannot write the command log " + impl_->options.log_file);
    }
    grpc::ServerBuilder builder;
    // A second server on a busy port must fail instead of sharing it.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    // 256 MiB each way; gRPC's default limit for received messages is 4 MB, which long replies and
    // requests could exceed.
    builder.SetMaxReceiveMessageSize(256 * 1024 * 1024);
    builder.SetMaxSendMessageSize(256 * 1024 * 1024);
    builder.AddListeningPort(listen, grpc::InsecureServerCredentials(), &impl_->port);
    builder.RegisterService(impl_.get());
    impl_->server = builder.BuildAndStart();
    // gRPC fills in `port` while starting and leaves 0 when the address could not be bound.
    if (!impl_->server || impl_->port == 0) {
        impl_->server.reset();
        impl_->port = 0;
        return set_error("cannot listen on " + listen);
    }
    return true;
}

int SimServer::port() const { return impl_->port; }

void SimServer::stop() {
    if (impl_->server) impl_->stop();
}

// Turns true when the last answer is decided or a call dies, which can be shortly before the port
// is closed. A plain stop() does not set it.
bool SimServer::exited() const { return impl_->gone.load(); }

// Returns a copy, so the caller can walk through it while requests keep arriving.
std::vector<CommandLogEntry> SimServer::commands() const {
    std::lock_guard<std::mutex> lock(impl_->log_mutex);
    return impl_->log;
}

// The per-command counters are kept, so hang and die numbers go on counting from the start of the
// server, while `seq` begins at 1 again.
void SimServer::clear_commands() {
    std::lock_guard<std::mutex> lock(impl_->log_mutex);
    impl_->log.clear();
}

std::optional<Session> SimServer::session() const { return impl_->host.session(); }

void SimServer::modify_session(const std::function<void(Session&)>& change) { impl_->host.modify(change); }

// Stops at the first malformed switch; what earlier switches set stays in `options`. A repeated
// switch for the same command replaces the earlier value, while refused clip names add up.
bool parse_sim_switches(const std::vector<std::string>& args, SimOptions& options, std::vector<std::string>& rest,
                        std::string* error) {
    auto set_error = [error](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inline_value;
        if (name.rfind("--", 0) == 0) {
            // Splits at the first '=' only: "--delay=GetClipList=500" gives the name "--delay" and
            // the value "GetClipList=500", the same as writing them as two arguments.
            const auto eq = name.find('=');
            if (eq != std::string::npos) {
                inline_value = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
        }
        // Takes the inline value if there is one, even an empty one, else the next argument, and
        // moves `i` past it so that the loop does not read it as a switch.
        auto value = [&](std::string& out) {
            if (inline_value) {
                out = *inline_value;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (name == "--delay") {
            if (!value(v)) return set_error("--delay needs CMD=MS");
            const auto eq = v.find('=');
            if (eq == std::string::npos) return set_error("--delay needs CMD=MS, got \"" + v + "\"");
            std::string why;
            const std::string cmd = normalise_command(v.substr(0, eq), &why);
            if (cmd.empty()) return set_error("--delay: " + why);
            try {
                std::size_t used = 0;
                const int ms = std::stoi(v.substr(eq + 1), &used);
                // stoi stops at the first non-digit, so the whole text must have been used: for
                // "GetClipList=500ms" it reads 3 of 5 characters and the value is refused. The
                // throw shares the message with stoi's own errors, such as a number too large for
                // int.
                if (used != v.size() - eq - 1 || ms < 0) throw std::invalid_argument("ms");
                options.delay_ms[cmd] = ms;
            } catch (const std::exception&) {
                return set_error("--delay: \"" + v.substr(eq + 1) + "\" is not a number of milliseconds");
            }
        } else if (name == "--refuse-clip") {
            if (!value(v) || v.empty()) return set_error("--refuse-clip needs a clip name");
            options.refuse_clips.insert(v);
        } else if (name == "--fail") {
            if (!value(v) || v.empty()) return set_error("--fail needs CMD[=MESSAGE]");
            const auto eq = v.find('=');
            std::string why;
            // Without '=' `eq` is npos and substr() yields the whole text, so a bare command is
            // accepted. The message may itself contain '='.
            const std::string cmd = normalise_command(v.substr(0, eq), &why);
            if (cmd.empty()) return set_error("--fail: " + why);
            options.fail[cmd] = eq == std::string::npos ? "" : v.substr(eq + 1);
        } else if (name == "--warn") {
            if (!value(v) || v.empty()) return set_error("--warn needs CMD[=MESSAGE]");
            const auto eq = v.find('=');
            std::string why;
            const std::string cmd = normalise_command(v.substr(0, eq), &why);
            if (cmd.empty()) return set_error("--warn: " + why);
            options.warn[cmd] = eq == std::string::npos ? "" : v.substr(eq + 1);
        } else if (name == "--hang" || name == "--die-before" || name == "--die-after") {
            if (!value(v) || v.empty()) return set_error(name + " needs CMD[=N]");
            const auto eq = v.find('=');
            std::string why;
            const std::string cmd = normalise_command(v.substr(0, eq), &why);
            if (cmd.empty()) return set_error(name + ": " + why);
            // A bare command means its first call.
            int n = 1;
            if (eq != std::string::npos) {
                try {
                    std::size_t used = 0;
                    n = std::stoi(v.substr(eq + 1), &used);
                    if (used != v.size() - eq - 1 || n < 1) throw std::invalid_argument("n");
                } catch (const std::exception&) {
                    return set_error(name + ": \"" + v.substr(eq + 1) + "\" is not a positive call number");
                }
            }
            (name == "--hang" ? options.hang_on : name == "--die-before" ? options.die_before : options.die_after)[cmd] = n;
        } else if (name == "--reply-body" || name == "--reply-error") {
            if (!value(v)) return set_error(name + " needs CMD=FILE");
            const auto eq = v.find('=');
            if (eq == std::string::npos || eq + 1 == v.size()) return set_error(name + " needs CMD=FILE");
            std::string why;
            const std::string cmd = normalise_command(v.substr(0, eq), &why);
            if (cmd.empty()) return set_error(name + ": " + why);
            // Read now and in binary mode: the reply carries the file's bytes unchanged, and later
            // edits of the file have no effect.
            std::ifstream in(v.substr(eq + 1), std::ios::binary);
            if (!in) return set_error(name + ": cannot read " + v.substr(eq + 1));
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            (name == "--reply-body" ? options.reply_body : options.reply_error)[cmd] = std::move(bytes);
        } else if (name == "--exit-after") {
            if (!value(v)) return set_error("--exit-after needs a number of commands");
            try {
                std::size_t used = 0;
                options.exit_after = std::stoi(v, &used);
                if (used != v.size() || options.exit_after < 1) throw std::invalid_argument("n");
            } catch (const std::exception&) {
                return set_error("--exit-after: \"" + v + "\" is not a positive number");
            }
        } else if (name == "--clip-list-key") {
            if (!value(v) || (v != "clips" && v != "clip_list"))
                return set_error("--clip-list-key must be clips or clip_list");
            options.clip_list_key = v;
        } else if (name == "--int64-as-strings") {
            options.int64_as_strings = true;
        } else if (name == "--skip-export-write") {
            options.skip_export_write = true;
        } else if (name == "--log") {
            if (!value(v) || v.empty()) return set_error("--log needs a file name");
            options.log_file = v;
        } else {
            // The original argument is passed on, including any "=value" part that was split off
            // above.
            rest.push_back(args[i]);
        }
    }
    return true;
}

} // namespace mql::sim
