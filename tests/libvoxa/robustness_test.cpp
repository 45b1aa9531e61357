// Hostile input and concurrent instances: random frame sizes and cuts, huge,
// NaN and infinite samples, guard bytes around the block, two threads.
#include "voxa_test_util.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

using namespace mql::voxa_test;

namespace {

constexpr size_t kGuard = 256;
constexpr unsigned char kGuardByte = 0xC3;

// Eight of the sixteen kinds are extremes: non-finite values, finite ones whose square can
// overflow float (1e20 squared is 1e40, the largest float about 3.4e38), values at the smallest
// denormal, and both zeros. The other half are samples in -1 ... 1, about half of them scaled down
// by 1e-6.
float hostile_sample(std::mt19937& gen) {
    std::uniform_int_distribution<int> kind(0, 15);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    switch (kind(gen)) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return std::numeric_limits<float>::infinity();
    case 2: return -std::numeric_limits<float>::infinity();
    case 3: return unit(gen) * std::numeric_limits<float>::max();
    case 4: return unit(gen) * 1e20f;
    case 5: return std::numeric_limits<float>::denorm_min() * unit(gen);
    case 6: return 0.0f;
    case 7: return -0.0f;
    default: return unit(gen) * (kind(gen) < 8 ? 1.0f : 1e-6f);
    }
}

TEST(Fuzz, NoCrashNoWriteOutsideTheBlock) {
    std::mt19937 gen(20240611);
    const uint32_t rates[] = {48000, 44100, 32000};
    std::uniform_int_distribution<uint32_t> frame_dist(0, 40000);
    for (int round = 0; round < 24; ++round) {
        const uint32_t rate = rates[round % 3];
        // Every sixth round uses a frame size of 0, where cut below can return nothing but 0 and
        // only the oversized counts move the input on.
        const uint32_t frame = round % 6 == 0 ? 0u : frame_dist(gen);
        const size_t size = voxa_query_mem_size(rate, frame);
        // Guard, block and guard lie in one allocation, so a write just past either end of the
        // block changes a guard byte that can be checked instead of damaging the heap.
        std::vector<unsigned char> area(kGuard + size + kGuard, kGuardByte);
        // Prior content does not matter: fill the block itself with junk.
        for (size_t i = kGuard; i < kGuard + size; ++i) area[i] = static_cast<unsigned char>(gen());
        unsigned char* mem = area.data() + kGuard;
        ASSERT_EQ(voxa_init(mem, size, rate, frame), 0);

        // Mostly ordinary audio with bursts of hostile values, in random cuts.
        const size_t total = static_cast<size_t>(rate) * 6;
        std::vector<float> x(total);
        std::uniform_real_distribution<float> unit(-0.5f, 0.5f);
        std::uniform_int_distribution<int> mode(0, 3);
        // Mode 0 is hostile throughout, mode 1 in one stretch of 4000 samples out of five, mode 2
        // in every 997th sample, and mode 3 is ordinary audio only.
        const int m = mode(gen);
        for (size_t i = 0; i < total; ++i) {
            const bool hostile = m == 0 || (m == 1 && (i / 4000) % 5 == 2) || (m == 2 && i % 997 == 0);
            x[i] = hostile ? hostile_sample(gen) : unit(gen);
        }
        std::uniform_int_distribution<uint32_t> cut(0, frame);
        size_t at = 0;
        int last = -1;
        while (at < total) {
            // Now and then a count above the frame size (outside the contract).
            uint32_t n = gen() % 50 == 0 ? frame + 1 + gen() % 30000 : cut(gen);
            // The clamp has to follow the choice of an oversized count, so that the call is never
            // given more samples than x has left.
            n = static_cast<uint32_t>(std::min<size_t>(n, total - at));
            if (frame == 0 && gen() % 2) n = 0;
            last = voxa_process(mem, x.data() + at, n);
            ASSERT_TRUE(last >= -1 && last <= 1);
            at += n;
        }
        // The guards are checked once per round, so a failure names the round but not the call
        // that wrote.
        for (size_t i = 0; i < kGuard; ++i) {
            ASSERT_EQ(area[i], kGuardByte) << "before the block, round " << round;
            ASSERT_EQ(area[kGuard + size + i], kGuardByte) << "after the block, round " << round;
        }
    }
}

TEST(Fuzz, NanAndInfinityDoNotStopDecisions) {
    // After a stretch of non-finite input the instance keeps deciding.
    Instance inst(48000, 19200);
    ASSERT_EQ(inst.init(), 0);
    std::vector<float> bad(19200, std::numeric_limits<float>::quiet_NaN());
    for (size_t i = 0; i < bad.size(); i += 3) bad[i] = std::numeric_limits<float>::infinity();
    const auto noise = white_noise(19200 * 30, 0.1f, 1);
    for (int i = 0; i < 10; ++i) inst.process(bad.data(), 19200);
    int r = -2;
    for (int i = 0; i < 30; ++i) r = inst.process(noise.data() + 19200 * i, 19200);
    EXPECT_TRUE(r == 0 || r == 1);
}

// Two instances on two threads at once decide exactly as they do alone.
TEST(Threads, ConcurrentInstancesMatchSingleThreadedRuns) {
    const auto a = white_noise(48000 * 20, 0.2f, 31);
    auto b = sine(44100 * 20, 440.0, 44100, 0.3);
    const auto n = white_noise(b.size(), 0.05f, 32);
    for (size_t i = 0; i < b.size(); ++i) b[i] += n[i] * ((i / 8000) % 2);

    Instance sa(48000, 19200), sb(44100, 19200);
    ASSERT_EQ(sa.init(), 0);
    ASSERT_EQ(sb.init(), 0);
    // The references come from instances that run alone first. The threads below must cut the
    // input the same way, 19200 and 4410 samples per call, for the returns to line up.
    const Trace ref_a = trace_frames(sa, a, 19200);
    const Trace ref_b = trace_frames(sb, b, 4410);

    for (int round = 0; round < 2; ++round) {
        Instance ta(48000, 19200), tb(44100, 19200);
        ASSERT_EQ(ta.init(), 0);
        ASSERT_EQ(tb.init(), 0);
        std::vector<int> ra, rb;
        // Each thread touches only its own instance and its own result vector, and a and b are
        // only read. The results may be looked at only after both joins.
        std::thread t1([&] {
            for (size_t i = 0; i < a.size(); i += 19200)
                ra.push_back(ta.process(a.data() + i, static_cast<uint32_t>(std::min<size_t>(19200, a.size() - i))));
        });
        std::thread t2([&] {
            for (size_t i = 0; i < b.size(); i += 4410)
                rb.push_back(tb.process(b.data() + i, static_cast<uint32_t>(std::min<size_t>(4410, b.size() - i))));
        });
        t1.join();
        t2.join();
        EXPECT_EQ(ra, ref_a.returns);
        EXPECT_EQ(rb, ref_b.returns);
        // 16 bytes are the four scores of the ring. Equal bits show that the scores agree too,
        // where the returns alone could hide a small difference.
        EXPECT_EQ(std::memcmp(ta.classifier().score_ring, sa.classifier().score_ring, 16), 0);
        EXPECT_EQ(std::memcmp(tb.classifier().score_ring, sb.classifier().score_ring, 16), 0);
    }
}

} // namespace
