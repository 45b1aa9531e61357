#pragma once
// Helpers for the stand-in's tests: private temporary folders, a raw PTSL
// client on the generated stub, and the ptsl-sim program as a child process.
#include "ptsl/ptsl.grpc.pb.h"
#include "testlib/testlib.h"

#include <grpcpp/grpcpp.h>
#include <nlohmann/json.hpp>

#include <QProcess>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mql::sim::test {

using ojson = nlohmann::ordered_json;
namespace fs = std::filesystem;

using mql::test::TempDir;
using mql::test::read_file;
using mql::test::write_file;

// Copies the small fixture session into `dir` and creates its audio files
// (placeholder bytes: renaming and on-line checks do not read them).
fs::path make_fixture_session(const fs::path& dir);

struct Reply {
    grpc::Status status;
    ptsl::Response response;
    ojson body;      // parsed response_body_json (object; empty when none)
    ojson errors;    // the "errors" list of response_error_json (empty list when none)

    bool completed() const { return status.ok() && response.header().status() == ptsl::Completed; }
    bool failed() const { return status.ok() && response.header().status() == ptsl::Failed; }
    std::string first_error_type() const;
    std::string first_error_message() const;
    bool first_is_warning() const;
};

class RawClient {
public:
    explicit RawClient(int port);
    Reply send(ptsl::CommandId command, const std::string& body = "", double timeout_s = 10);
    Reply send(ptsl::CommandId command, const ojson& body, double timeout_s = 10);
    std::string session_id;

private:
    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<ptsl::PTSL::Stub> stub_;
};

// The ptsl-sim program as a child process.
class SimProcess {
public:
    // Starts it and waits for "LISTENING <port>"; port() is 0 when that failed.
    explicit SimProcess(const std::vector<std::string>& args);
    ~SimProcess();
    int port() const { return port_; }
    // The stop request of a terminal (`interrupt`, SIGINT) or of a service
    // manager (SIGTERM); false where the platform has no such signals.
    bool request_stop(bool interrupt);
    // Exit status after waiting up to `timeout_s`; nullopt while still running.
    std::optional<int> wait(double timeout_s);
    // Everything the program printed on standard output.
    std::string output() const { return output_; }

private:
    void take_output();
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    std::string output_;
};

} // namespace mql::sim::test
