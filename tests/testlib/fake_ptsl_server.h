/*
 * Starts a gRPC server in the constructor, whose service handles each call through the state of
 * the owning object. A call first records its request and copies the current handler under the
 * mutex, then works out the reply with the mutex released, waits out any delay and fills in the
 * response. Tests set handlers and read requests under the same mutex, as gRPC runs calls on its
 * own threads.
 */
#pragma once
// An in-process, scripted PTSL service on a free port, for client-side tests.
// Every request is recorded; replies come from a handler the test sets (default:
// a registration reply with a session id and an empty body for everything else).
#include "ptsl/ptsl.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mql::test {

class FakePtslServer {
public:
    struct Reply {
        std::string body_json;
        // Any non-empty text here turns the response status from Completed to Failed.
        std::string error_json;
        std::chrono::milliseconds delay{0};  // sleep before answering (deadline tests)
    };
    using Handler = std::function<Reply(const ptsl::Request&)>;

    FakePtslServer() : service_(this)
    {
        grpc::ServerBuilder builder;
        // Port 0 lets the system pick a free port, which BuildAndStart() stores in port_, so
        // port() and address() mean something only after it.
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port_);
        builder.RegisterService(&service_);
        builder.SetMaxSendMessageSize(-1);
        server_ = builder.BuildAndStart();
    }
    ~FakePtslServer() { shutdown(); }

    void shutdown()
    {
        // The reset below makes a second call do nothing, so a test may shut down early and still
        // let the destructor run.
        if (server_) {
            // Running calls get 200 ms to finish and are then cancelled, which also ends a delay
            // loop still sleeping in the service.
            server_->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(200));
            server_->Wait();
            server_.reset();
        }
    }

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    void set_handler(Handler h)
    {
        std::lock_guard lock(mutex_);
        handler_ = std::move(h);
    }
    std::vector<ptsl::Request> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    ptsl::Request last_request() const
    {
        std::lock_guard lock(mutex_);
        return requests_.empty() ? ptsl::Request{} : requests_.back();
    }

    static Reply default_reply(const ptsl::Request& req)
    {
        if (req.header().command() == ptsl::CId_RegisterConnection)
            return {R"({"session_id": "fake-session-1"})", "", {}};
        return {};
    }

private:
    class Service final : public ptsl::PTSL::Service {
    public:
        explicit Service(FakePtslServer* owner) : owner_(owner) {}
        grpc::Status SendGrpcRequest(grpc::ServerContext* ctx, const ptsl::Request* req,
                                     ptsl::Response* resp) override
        {
            // The handler runs from a copy, outside the lock, so it can itself call requests() or
            // set_handler() without deadlocking on the mutex.
            Handler h;
            {
                std::lock_guard lock(owner_->mutex_);
                owner_->requests_.push_back(*req);
                h = owner_->handler_;
            }
            const Reply r = h ? h(*req) : default_reply(*req);
            const auto until = std::chrono::steady_clock::now() + r.delay;
            // Sleeps in 5 ms slices so that a cancelled call stops waiting early instead of
            // holding up the server for the whole delay.
            while (std::chrono::steady_clock::now() < until && !ctx->IsCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            resp->mutable_header()->set_command(req->header().command());
            resp->mutable_header()->set_status(r.error_json.empty() ? ptsl::Completed : ptsl::Failed);
            resp->set_response_body_json(r.body_json);
            resp->set_response_error_json(r.error_json);
            return grpc::Status::OK;
        }

    private:
        FakePtslServer* owner_;
    };

    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<ptsl::Request> requests_;
    Service service_;
    int port_ = 0;
    std::unique_ptr<grpc::Server> server_;
};

} // namespace mql::test
