// FFmpeg children: both pipes drained while the child runs, and a child whose
// pipes can no longer be watched killed instead of waited for forever.
#include "loudness/child_process.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <future>
#include <string>

namespace mql {
namespace {

// Writes `bytes` zero bytes to standard output and to standard error, then exits 3.
std::vector<std::string> chatty_child(int bytes) {
    const std::string n = std::to_string(bytes);
    return {"/bin/sh", "-c", "head -c " + n + " /dev/zero; head -c " + n + " /dev/zero >&2; exit 3"};
}

TEST(ChildProcess, DrainsBothPipesUntilTheChildExits) {
    ProcessRegistry registry;
    ChildProcess child(chatty_child(1 << 20), &registry);
    EXPECT_EQ(registry.size(), 1u);
    std::size_t err_bytes = 0;
    const ChildExit exit = child.wait([&](const char*, std::size_t n) { err_bytes += n; });
    EXPECT_FALSE(exit.signalled);
    EXPECT_EQ(exit.code, 3);
    EXPECT_EQ(err_bytes, std::size_t{1} << 20);
    EXPECT_EQ(registry.size(), 0u);
}

// poll() refuses more descriptors than RLIMIT_NOFILE allows: with a limit of 1
// it fails at once for the two pipes. The child, writing far more than a pipe
// holds, would block forever if the wait went on to reaping without killing it.
TEST(ChildProcess, WatchFailureKillsTheChild) {
    ProcessRegistry registry;
    ChildProcess child(chatty_child(16 << 20), &registry);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit one = saved;
    one.rlim_cur = 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &one), 0);
    auto waited = std::async(std::launch::async, [&] { return child.wait(nullptr); });
    const bool ended = waited.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    ::setrlimit(RLIMIT_NOFILE, &saved);
    if (!ended) {
        ::kill(child.pid(), SIGKILL); // let the wait end before failing
        waited.wait();
        FAIL() << "the wait blocked on a child that could not be drained";
    }
    const ChildExit exit = waited.get();
    EXPECT_TRUE(exit.signalled);
    EXPECT_EQ(exit.code, -SIGKILL);
    EXPECT_EQ(registry.size(), 0u);
}

} // namespace
} // namespace mql
