#include "sim_test_support.h"

#include "testlib/host.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mql::sim::test {

fs::path make_fixture_session(const fs::path& dir) {
    const fs::path src = fs::path(MQL_SIM_FIXTURES) / "small_session.json";
    const fs::path dst = dir / "small_session.json";
    // Replaced by removing it first: GCC 12's library for MinGW-w64 refuses
    // copy_options::overwrite_existing over an existing file ("File exists").
    fs::remove(dst);
    fs::copy_file(src, dst);
    const ojson doc = ojson::parse(read_file(src));
    // The id makes each file's content distinct: an entry with id "a1" gets the bytes "RIFFa1".
    // Paths in the session are taken relative to `dir`; an absolute one would replace it.
    for (const auto& f : doc["files"]) write_file(dir / f["path"].get<std::string>(), "RIFF" + f["id"].get<std::string>());
    return dst;
}

std::string Reply::first_error_type() const {
    return errors.empty() ? "" : errors[0].value("command_error_type", "");
}
std::string Reply::first_error_message() const {
    return errors.empty() ? "" : errors[0].value("command_error_message", "");
}
bool Reply::first_is_warning() const { return !errors.empty() && errors[0].value("is_warning", false); }

RawClient::RawClient(int port)
    : channel_(grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials())),
      stub_(ptsl::PTSL::NewStub(channel_)) {}

// An empty JSON object goes out as the text "{}", so unlike an empty string it does set the
// request body.
Reply RawClient::send(ptsl::CommandId command, const ojson& body, double timeout_s) {
    return send(command, body.dump(), timeout_s);
}

Reply RawClient::send(ptsl::CommandId command, const std::string& body, double timeout_s) {
    ptsl::Request req;
    req.mutable_header()->set_command(command);
    req.mutable_header()->set_session_id(session_id);
    req.mutable_header()->set_version(2025);
    req.mutable_header()->set_version_minor(10);
    if (!body.empty()) req.set_request_body_json(body);
    grpc::ClientContext ctx;
    // gRPC takes an absolute point in time; a timeout of 0.5 becomes now plus 500 ms.
    ctx.set_deadline(std::chrono::system_clock::now() +
                     std::chrono::milliseconds(static_cast<long>(timeout_s * 1000)));
    Reply r;
    r.status = stub_->SendGrpcRequest(&ctx, req, &r.response);
    // Defaults set before the status check, so body and errors have their documented types even
    // when the call itself failed.
    r.body = ojson::object();
    r.errors = ojson::array();
    if (r.status.ok()) {
        if (!r.response.response_body_json().empty()) r.body = ojson::parse(r.response.response_body_json());
        if (!r.response.response_error_json().empty())
            r.errors = ojson::parse(r.response.response_error_json()).value("errors", ojson::array());
    }
    return r;
}

SimProcess::SimProcess(const std::vector<std::string>& args) : process_(std::make_unique<QProcess>()) {
    QStringList arguments;
    for (const auto& a : args) arguments << QString::fromStdString(a);
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(QString::fromUtf8(PTSL_SIM_BIN), arguments);
    if (!process_->waitForStarted(10000)) return;
    const QDeadlineTimer until(20000);
    while (!until.hasExpired() && process_->state() == QProcess::Running) {
        process_->waitForReadyRead(100);
        take_output();
        const auto nl = output_.find('\n');
        if (nl != std::string::npos) {
            // Ten is the length of "LISTENING ", so "LISTENING 4711" gives 4711. Another first
            // line ends the wait too and leaves the port at 0.
            if (output_.rfind("LISTENING ", 0) == 0) port_ = std::atoi(output_.c_str() + 10);
            break;
        }
    }
}

SimProcess::~SimProcess() {
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(10000);
    }
}

void SimProcess::take_output() { output_ += process_->readAllStandardOutput().toStdString(); }

bool SimProcess::request_stop(bool interrupt) {
    return process_->state() == QProcess::Running && mql::test::send_stop_signal(process_->processId(), interrupt);
}

std::optional<int> SimProcess::wait(double timeout_s) {
    // A process that never started is also NotRunning and would otherwise be reported as a normal
    // exit, so this check comes first.
    if (process_->error() == QProcess::FailedToStart) return std::nullopt;
    if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(static_cast<int>(timeout_s * 1000)))
        return std::nullopt;
    take_output();  // whatever else was printed
    // A crash, which includes being killed by a signal, has no usable exit code and is reported as
    // 128.
    return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : 128;
}

} // namespace mql::sim::test
