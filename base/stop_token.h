#pragma once
// A stop request shared by the owner of some work and the work itself, with
// calls to make when it comes: what the project uses of std::stop_source,
// std::stop_token and std::stop_callback, with their meaning. LLVM's C++
// library, the one macOS programs are built against, does not offer those as
// standard: its versions 14 and 16 have no <stop_token>, version 19 only behind
// an experimental switch (scripts/ci.d/30-clang-libcxx.sh builds against it).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace mql {

class StopCallback;

namespace detail {
struct StopState {
    std::atomic<bool> stopped{false};
    std::mutex mutex;                      // guards the three below
    std::vector<StopCallback*> callbacks;  // registered and not run yet, in order
    StopCallback* running = nullptr;       // the one request_stop runs now
    std::thread::id runner;                // the thread of request_stop
    std::condition_variable ran;
};
} // namespace detail

// Tells whether a stop was asked for. A default token is never asked to stop.
class StopToken {
public:
    StopToken() = default;
    bool stop_requested() const noexcept { return state_ && state_->stopped.load(std::memory_order_acquire); }
    bool stop_possible() const noexcept { return state_ != nullptr; }

private:
    friend class StopSource;
    friend class StopCallback;
    explicit StopToken(std::shared_ptr<detail::StopState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::StopState> state_;
};

// Asks for the stop: its tokens see it from any thread, and the callbacks
// registered on them run, once, on the thread that asks.
class StopSource {
public:
    StopSource() : state_(std::make_shared<detail::StopState>()) {}
    // True for the call that asked first.
    bool request_stop();
    bool stop_requested() const noexcept { return state_->stopped.load(std::memory_order_acquire); }
    StopToken get_token() const { return StopToken(state_); }

private:
    std::shared_ptr<detail::StopState> state_;
};

// Calls `call` when the token's stop is asked for: at once, in the constructor,
// when it was asked for already. Once destroyed it is never called; a call
// running on another thread is waited for.
class StopCallback {
public:
    StopCallback(const StopToken& token, std::function<void()> call) : state_(token.state_), call_(std::move(call))
    {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->stopped.load(std::memory_order_acquire)) {
                state_->callbacks.push_back(this);
                return;
            }
        }
        call_();
    }
    ~StopCallback()
    {
        if (!state_) return;
        std::unique_lock lock(state_->mutex);
        auto& list = state_->callbacks;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (*it == this) {
                list.erase(it);
                return;
            }
        if (state_->running == this && state_->runner != std::this_thread::get_id())
            state_->ran.wait(lock, [this] { return state_->running != this; });
    }
    StopCallback(const StopCallback&) = delete;
    StopCallback& operator=(const StopCallback&) = delete;

private:
    friend class StopSource;
    std::shared_ptr<detail::StopState> state_;
    std::function<void()> call_;
};

inline bool StopSource::request_stop()
{
    std::unique_lock lock(state_->mutex);
    if (state_->stopped.exchange(true, std::memory_order_acq_rel)) return false;
    state_->runner = std::this_thread::get_id();
    while (!state_->callbacks.empty()) {
        StopCallback* next = state_->callbacks.front();
        state_->callbacks.erase(state_->callbacks.begin());
        state_->running = next;
        lock.unlock();
        next->call_();
        lock.lock();
        state_->running = nullptr;
        state_->ran.notify_all();
    }
    return true;
}

} // namespace mql
