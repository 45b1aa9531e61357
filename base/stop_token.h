#pragma once
// A stop request shared by the owner of some work and the work itself: the
// part of std::stop_source and std::stop_token the project uses. LLVM's C++
// library, the one macOS programs use, came late to <stop_token> (Debian's
// libc++ 14, which the Clang compile check builds against, has none), so the
// project keeps its own.
#include <atomic>
#include <memory>

namespace mql {

// Tells whether a stop was asked for. A default token is never asked to stop.
class StopToken {
public:
    StopToken() = default;
    bool stop_requested() const noexcept { return flag_ && flag_->load(std::memory_order_acquire); }

private:
    friend class StopSource;
    explicit StopToken(std::shared_ptr<const std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<const std::atomic<bool>> flag_;
};

// Asks for the stop; its tokens see it from any thread, also after it is gone.
class StopSource {
public:
    // True for the call that asked first.
    bool request_stop() noexcept { return !flag_->exchange(true, std::memory_order_acq_rel); }
    bool stop_requested() const noexcept { return flag_->load(std::memory_order_acquire); }
    StopToken get_token() const { return StopToken(flag_); }

private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace mql
