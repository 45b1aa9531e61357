/*
 * Builds fixture sessions, sends raw PTSL requests and runs the ptsl-sim program as a child
 * process. A test first lays out a session folder, then starts a server on it, and hands the port
 * to a RawClient, whose replies come back with their JSON already parsed. SimProcess learns its
 * port from the first line the child prints, so its constructor blocks until that line, the
 * child's end or a time limit. The child is reaped once, either by wait() or by the destructor.
 */
#include "sim_test_support.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace mql::sim::test {

fs::path make_fixture_session(const fs::path& dir) {
    const fs::path src = fs::path(MQL_SIM_FIXTURES) / "small_session.json";
    const fs::path dst = dir / "small_session.json";
    fs::copy_file(src, dst, fs::copy_options::overwrite_existing);
    const ojson doc = ojson::parse(read_file(src));
    // Paths in the session are relative to its folder. Adding the id gives each file different
    // bytes.
    for (const auto& f : doc["files"]) write_file(dir / f["path"].get<std::string>(), "RIFF" + f["id"].get<std::string>());
    return dst;
}

std::string Reply::first_error_type() const {
    return errors.empty() ? "" : errors[0].value("command_error_type", "");
}
std::string Reply::first_error_message() const {
    return errors.empty() ? "" : errors[0].value("command_error_message", "");
}
// With no errors this is false, so it cannot be read as success or failure on its own.
bool Reply::first_is_warning() const { return !errors.empty() && errors[0].value("is_warning", false); }

RawClient::RawClient(int port)
    : channel_(grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials())),
      stub_(ptsl::PTSL::NewStub(channel_)) {}

Reply RawClient::send(ptsl::CommandId command, const ojson& body, double timeout_s) {
    return send(command, body.dump(), timeout_s);
}

Reply RawClient::send(ptsl::CommandId command, const std::string& body, double timeout_s) {
    ptsl::Request req;
    req.mutable_header()->set_command(command);
    req.mutable_header()->set_session_id(session_id);
    req.mutable_header()->set_version(2025);
    req.mutable_header()->set_version_minor(10);
    // An empty string leaves the field unset, which is how commands without a body are sent.
    if (!body.empty()) req.set_request_body_json(body);
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() +
                     std::chrono::milliseconds(static_cast<long>(timeout_s * 1000)));
    Reply r;
    r.status = stub_->SendGrpcRequest(&ctx, req, &r.response);
    // Starting from an empty object and list lets callers use value() and empty() even after a
    // failed call; value() on a null JSON throws.
    r.body = ojson::object();
    r.errors = ojson::array();
    if (r.status.ok()) {
        if (!r.response.response_body_json().empty()) r.body = ojson::parse(r.response.response_body_json());
        if (!r.response.response_error_json().empty())
            r.errors = ojson::parse(r.response.response_error_json()).value("errors", ojson::array());
    }
    return r;
}

SimProcess::SimProcess(const std::vector<std::string>& args) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> all{PTSL_SIM_BIN};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of all, which must not change until posix_spawn has
    // returned.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, PTSL_SIM_BIN, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    // The parent's write end is closed above; otherwise read() would never report the end of
    // output after the child exits.
    out_fd_ = pipe_fds[0];
    if (rc != 0) {
        pid_ = -1;
        return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{out_fd_, POLLIN, 0};
        // Polls in steps of 100 ms, so a silent child cannot hold the loop past the 20 seconds.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        const ssize_t n = ::read(out_fd_, buf, sizeof buf);
        // End of output before a full line: the child has quit, and port_ stays 0.
        if (n <= 0) break;
        output_.append(buf, static_cast<std::size_t>(n));
        const auto nl = output_.find('\n');
        if (nl != std::string::npos) {
            // "LISTENING " is 10 characters long, so "LISTENING 50123" yields 50123. A different
            // first line leaves port_ at 0.
            if (output_.rfind("LISTENING ", 0) == 0) port_ = std::atoi(output_.c_str() + 10);
            break;
        }
    }
}

SimProcess::~SimProcess() {
    // Reaps the child after killing it, so no zombie process is left behind.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) ::close(out_fd_);
}

void SimProcess::signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
}

std::optional<int> SimProcess::wait(double timeout_s) {
    if (pid_ <= 0) return std::nullopt;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
    while (true) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The process is reaped and its id may be reused, so signal() and the destructor must
            // not touch it again. A second wait() therefore returns nullopt.
            pid_ = -1;
            // Collect whatever else was printed.
            char buf[256];
            ssize_t n;
            while ((n = ::read(out_fd_, buf, sizeof buf)) > 0) output_.append(buf, static_cast<std::size_t>(n));
            // A child ended by a signal gives 128 plus the signal number, as in a shell: 137 for
            // SIGKILL.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace mql::sim::test
