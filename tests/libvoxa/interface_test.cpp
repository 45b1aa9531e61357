// The C interface: sizes, initialisation, cadence, frame-cut independence,
// the silence gate and re-initialisation.
#include "voxa_library.h"
#include "voxa_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <tuple>

using namespace mql::voxa_test;

namespace {

// Drives the voxa C interface on caller-provided memory: query the size, initialise the block,
// then feed samples and read back -1, 0 or 1. The tests recompute the memory layout by hand, then
// check at which input sample decisions fall, and compare instances fed the same stream in
// different cuts. Input is resampled to 16 kHz and analysed in blocks of 1024 samples, so 3072
// input samples make one block at 48 kHz; most of the numbers below follow from that. Traces
// record each call's return value and each decision's score bits, which lets runs be compared
// exactly.
struct SizeCase {
    uint32_t rate, frame;
    size_t bytes;
};

class MemSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(MemSize, CountsEveryPartOfTheLayout) {
    const auto c = GetParam();
    EXPECT_EQ(voxa_query_mem_size(c.rate, c.frame), c.bytes);
}

// 152 header + 25596 stages + resampler (64 + 1024) + 4 frame + 4 in_need
// + 4096 block + 24 FIFO head + 8 max(in_need, frame); unsupported rates
// count the resampler and in_need as 0.
INSTANTIATE_TEST_SUITE_P(
    Layout, MemSize,
    ::testing::Values(SizeCase{48000, 19200, 273644}, SizeCase{44100, 19200, 272648},
                      SizeCase{32000, 19200, 269548}, SizeCase{48000, 0, 152 + 25596 + 1088 + 12288 + 4096 + 24 + 8 * 3072},
                      SizeCase{48000, 4800, 152 + 25596 + 1088 + 19200 + 12288 + 4096 + 24 + 8 * 4800},
                      SizeCase{44100, 1000, 152 + 25596 + 1088 + 4000 + 4 * 2823 + 4096 + 24 + 8 * 2823},
                      SizeCase{22050, 19200, 152 + 25596 + 4 * 19200 + 4096 + 24 + 8 * 19200},
                      SizeCase{0, 0, 152 + 25596 + 4096 + 24}));

// These records lie one after another in the block, so a change of size moves everything behind
// them. From tilt_stage to zcr_skew_stage they add up to the 25596 bytes that the size cases count
// as stages.
TEST(Layout, RecordSizesAreThoseOfThePublishedLayout) {
    EXPECT_EQ(sizeof(tilt_stage), 4424u);
    EXPECT_EQ(sizeof(stump_classifier), 20u);
    EXPECT_EQ(sizeof(energy_periodicity_stage), 5124u);
    EXPECT_EQ(sizeof(energy_dip_stage), 516u);
    EXPECT_EQ(sizeof(variance_periodicity_stage), 3588u);
    EXPECT_EQ(sizeof(flux_stage), 10372u);
    EXPECT_EQ(sizeof(zcr_median_stage), 1032u);
    EXPECT_EQ(sizeof(zcr_skew_stage), 520u);
    // The header, the resampler and the FIFO head hold pointers, so their sizes are fixed for
    // 64-bit builds alone.
    if (sizeof(void*) == 8) {
        EXPECT_EQ(sizeof(voxa_state), 152u);
        EXPECT_EQ(sizeof(polyphase_resampler), 64u);
        EXPECT_EQ(sizeof(sample_fifo), 24u);
    }
}

TEST(Layout, PartsFollowEachOtherInOrder) {
    Instance inst(48000, 19200);
    ASSERT_EQ(inst.init(), 0);
    const voxa_state st = inst.header();
    // The header stores absolute addresses; subtracting the start of the block turns them into
    // offsets that can be compared with the layout.
    auto off = [&](const void* p) { return static_cast<const unsigned char*>(p) - inst.mem.data(); };
    EXPECT_EQ(off(st.tilt), 152);
    EXPECT_EQ(off(st.classifier), 152 + 4424);
    EXPECT_EQ(off(st.energy_periodicity), 152 + 4424 + 20);
    EXPECT_EQ(off(st.energy_dip), off(st.energy_periodicity) + 5124);
    EXPECT_EQ(off(st.variance_periodicity), off(st.energy_dip) + 516);
    EXPECT_EQ(off(st.flux), off(st.variance_periodicity) + 3588);
    EXPECT_EQ(off(st.zcr_median), off(st.flux) + 10372);
    EXPECT_EQ(off(st.zcr_skew), off(st.zcr_median) + 1032);
    EXPECT_EQ(off(st.resampler), off(st.zcr_skew) + 520);
    EXPECT_EQ(off(st.scaled_input), off(st.resampler) + 64 + 1024);
    EXPECT_EQ(off(st.resampler_input), off(st.scaled_input) + 4 * 19200);
    EXPECT_EQ(off(st.block), off(st.resampler_input) + 4 * 3072);
    EXPECT_EQ(off(st.fifo), off(st.block) + 4096);
    // The FIFO's storage of 8 bytes per frame sample must end exactly at the end of the block:
    // neither spare bytes nor an overrun.
    EXPECT_EQ(off(st.fifo) + 24 + 8 * 19200, static_cast<ptrdiff_t>(inst.mem.size()));
    // -24 is 32 short of 8, which fits a first decision after 32 blocks and later ones eight
    // blocks apart.
    EXPECT_EQ(st.block_counter, -24);
    EXPECT_EQ(st.decision, -1);
}

// 48001 and 0 are there to show that a rate has to match exactly; a near value is not rounded to a
// supported one.
TEST(Init, AcceptsExactlyTheSupportedRates) {
    for (uint32_t rate : {48000u, 44100u, 32000u, 22050u, 16000u, 96000u, 0u, 48001u}) {
        Instance inst(rate, 19200);
        const bool supported = rate == 48000 || rate == 44100 || rate == 32000;
        EXPECT_EQ(inst.init(), supported ? 0 : -1) << rate;
    }
}

TEST(Init, RefusesBlocksItCannotUseWithoutWritingToThem) {
    const size_t need = voxa_query_mem_size(48000, 19200);
    // Eight spare bytes leave room for a full-size block at offsets 1 and 4. The 0xAB fill reveals
    // any byte written by a refused call and later serves as dirty memory for the accepted one.
    std::vector<unsigned char> mem(need + 8, 0xAB);
    EXPECT_EQ(voxa_init(nullptr, need, 48000, 19200), -1);
    EXPECT_EQ(voxa_init(mem.data(), need - 1, 48000, 19200), -1);   // smaller than the layout
    EXPECT_EQ(voxa_init(mem.data() + 1, need, 48000, 19200), -1);   // not 4-byte aligned
    EXPECT_EQ(voxa_init(mem.data(), need, 22050, 19200), -1);       // unsupported rate
    for (unsigned char b : mem) ASSERT_EQ(b, 0xAB);
    // 4-byte alignment is enough, and any prior content is overwritten.
    EXPECT_EQ(voxa_init(mem.data() + 4, need, 48000, 19200), 0);
    std::vector<float> zeros(19200, 0.0f);
    // Six calls bring 115200 samples, past the 98304 needed for a decision, so the seventh call
    // must return one. State left over from the 0xAB fill could upset it.
    for (int i = 0; i < 6; ++i) voxa_process(mem.data() + 4, zeros.data(), 19200);
    EXPECT_EQ(voxa_process(mem.data() + 4, zeros.data(), 19200), 0);
}

TEST(Init, AbsurdFrameSizesGiveNoInstance) {
    const uint32_t huge = std::numeric_limits<uint32_t>::max();
    // The FIFO capacity, 2 x frame_size, would not fit its 32-bit field.
    EXPECT_EQ(voxa_query_mem_size(48000, huge), 0u);
    // huge / 2 + 1 is 2^31, whose double is 2^32, one more than 32 bits hold. One less doubles to
    // 4294967294 and still fits.
    EXPECT_EQ(voxa_query_mem_size(48000, huge / 2 + 1), 0u);
    EXPECT_GT(voxa_query_mem_size(48000, huge / 2), 0u);
    alignas(8) unsigned char small[64];
    // The size query gives 0 here, so comparing the 64 bytes with the needed size would not refuse
    // the call; the frame size has to be rejected in its own right. The next case has a valid size
    // that is far larger than the buffer.
    EXPECT_EQ(voxa_init(small, sizeof small, 48000, huge), -1);
    EXPECT_EQ(voxa_init(small, sizeof small, 48000, huge / 2), -1);
}

// Cadence at every rate with 19200-sample frames: -1 until 32 analysis blocks
// have been analysed, then a decision every eight blocks.
struct CadenceCase {
    uint32_t rate;
    // 1024 x rate / 16000. At 44.1 kHz that is 2822.4, so blocks there do not end on whole input
    // samples.
    double block_input;   // input samples per analysis block (average)
};

class Cadence : public ::testing::TestWithParam<CadenceCase> {};

TEST_P(Cadence, FirstDecisionAfterThirtyTwoBlocksThenEveryEight) {
    const auto c = GetParam();
    Instance inst(c.rate, 19200);
    ASSERT_EQ(inst.init(), 0);
    // Twenty seconds hold 312 whole blocks at each rate, enough for 36 decisions, well above the
    // 20 asked for below.
    const auto x = white_noise(static_cast<size_t>(c.rate) * 20, 0.3f, 7);
    const Trace t = trace_frames(inst, x, 19200);
    ASSERT_GE(t.events.size(), 20u);
    for (size_t k = 0; k < t.events.size(); ++k) {
        // The decision is made in the call that brings the input sample that
        // completes analysis block 32 + 8k.
        const double blocks = 32.0 + 8.0 * k;
        const auto& e = t.events[k];
        const size_t start = e.samples_at_call_end - e.call_length;
        // For k = 0 at 48 kHz the block ends at 32 x 3072 = 98304, and the call covering 96000 to
        // 115200 brings it. A decision one call early or late breaks one of the two bounds.
        EXPECT_LE(static_cast<double>(start), blocks * c.block_input) << k;
        // The extra sample allows for block ends that fall between two input samples, such as 32 x
        // 2822.4 = 90316.8.
        EXPECT_GE(static_cast<double>(e.samples_at_call_end) + 1.0, blocks * c.block_input) << k;
    }
    // Every call before the first decision returns -1, none after it does.
    for (size_t i = 0; i < t.returns.size(); ++i) EXPECT_EQ(t.returns[i] < 0, i < t.events[0].call) << i;
}

INSTANTIATE_TEST_SUITE_P(Rates, Cadence,
                         ::testing::Values(CadenceCase{48000, 3072.0}, CadenceCase{44100, 2822.4},
                                           CadenceCase{32000, 2048.0}));

TEST(Cadence, FiveCallsOfNoDecisionAt48kHz) {
    Instance inst(48000, 19200);
    ASSERT_EQ(inst.init(), 0);
    const auto x = white_noise(19200 * 8, 0.2f, 3);
    std::vector<int> r;
    for (int i = 0; i < 8; ++i) r.push_back(inst.process(x.data() + 19200 * i, 19200));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r[i], -1);
    for (int i = 5; i < 8; ++i) EXPECT_TRUE(r[i] == 0 || r[i] == 1);
    // The first decision comes with input sample 98304 (in the sixth call).
    Instance exact(48000, 19200);
    ASSERT_EQ(exact.init(), 0);
    // Five frames make 96000 samples, 2304 short of the first decision. The next call brings 2303
    // of them and must still return -1; the single sample after that completes block 32.
    EXPECT_EQ(exact.process(x.data(), 19200 * 5), -1);  // frame_size exceeded on purpose: taken in pieces
    EXPECT_EQ(exact.process(x.data() + 96000, 98303 - 96000), -1);
    EXPECT_NE(exact.process(x.data() + 98303, 1), -1);
}

TEST(Process, DigitalSilenceDecidesOtherWithTheAllZeroScore) {
    for (uint32_t rate : {48000u, 44100u, 32000u}) {
        Instance inst(rate, 19200);
        ASSERT_EQ(inst.init(), 0);
        const std::vector<float> zeros(static_cast<size_t>(rate) * 8, 0.0f);
        const Trace t = trace_frames(inst, zeros, 19200);
        ASSERT_FALSE(t.events.empty());
        for (const auto& e : t.events) {
            float score;
            // The trace keeps the score as raw bits so that runs can be compared exactly; copying
            // them back gives the float.
            std::memcpy(&score, &e.score_bits, 4);
            EXPECT_NEAR(score, -0.87853f, 1e-5f);
            EXPECT_EQ(e.decision, 0);
        }
        const voxa_state st = inst.header();
        // Checked along with the score because a classifier fed other features could still come
        // near the same value.
        for (float f : st.feature_vector) EXPECT_EQ(f, 0.0f);
    }
}

TEST(Process, CountZeroAnalysesNothing) {
    Instance inst(48000, 19200);
    ASSERT_EQ(inst.init(), 0);
    const std::vector<unsigned char> before = inst.mem;
    // A null pointer is acceptable with a count of 0, as there is nothing to read.
    EXPECT_EQ(inst.process(nullptr, 0), -1);
    EXPECT_EQ(inst.mem, before);
    const std::vector<float> zeros(19200 * 6, 0.0f);
    for (int i = 0; i < 6; ++i) inst.process(zeros.data() + 19200 * i, 19200);
    const std::vector<unsigned char> decided = inst.mem;
    // Once a decision exists, an empty call repeats it instead of returning -1, and the whole
    // block stays byte for byte as it was.
    EXPECT_EQ(inst.process(zeros.data(), 0), 0);
    EXPECT_EQ(inst.mem, decided);
}

// Compares two instances part by part, leaving out the addresses they hold.
bool same_state(const Instance& a, const Instance& b) {
    if (a.mem.size() != b.mem.size()) return false;
    const voxa_state sa = a.header(), sb = b.header();
    if (std::memcmp(sa.feature_vector, sb.feature_vector, sizeof sa.feature_vector) != 0 ||
        sa.block_counter != sb.block_counter || sa.decision != sb.decision)
        return false;
    const auto* pa = a.mem.data();
    const auto* pb = b.mem.data();
    // Offsets taken from b serve for a as well: both instances must have been made with the same
    // rate and frame size, for which equal block sizes are just a first check.
    const size_t rec = static_cast<const unsigned char*>(sb.resampler) - pb;
    const size_t fifo = static_cast<const unsigned char*>(sb.fifo) - pb;
    // Stage records and classifier.
    if (std::memcmp(pa + sizeof(voxa_state), pb + sizeof(voxa_state), rec - sizeof(voxa_state)) != 0) return false;
    polyphase_resampler ra, rb;
    std::memcpy(&ra, pa + rec, sizeof ra);
    std::memcpy(&rb, pb + rec, sizeof rb);
    // The history pointer leads into each instance's own block and would differ even between equal
    // states. The ring it points to is compared below.
    ra.history = rb.history = nullptr;
    if (std::memcmp(&ra, &rb, sizeof ra) != 0) return false;
    // History ring, scaled input, resampler input, analysis block.
    const size_t from = rec + sizeof(polyphase_resampler);
    if (std::memcmp(pa + from, pb + from, fifo - from) != 0) return false;
    sample_fifo fa, fb;
    std::memcpy(&fa, pa + fifo, sizeof fa);
    std::memcpy(&fb, pb + fifo, sizeof fb);
    // Compared by field, since the head also holds an address. Equal read and write positions
    // matter because the storage behind it is compared in place, not in reading order.
    if (fa.capacity != fb.capacity || fa.read_index != fb.read_index || fa.write_index != fb.write_index)
        return false;
    return std::memcmp(pa + fifo + sizeof fa, pb + fifo + sizeof fb, a.mem.size() - fifo - sizeof fa) == 0;
}

// The same stream cut differently gives the same decisions, bit for bit, in
// the calls that bring the same input samples.
class FrameCuts : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FrameCuts, DecisionsDependOnlyOnTheStream) {
    const uint32_t rate = GetParam();
    // Speech-like bursts over noise so that decisions and scores vary.
    auto x = white_noise(19200 * 40, 0.02f, 11);
    const auto tone = sine(x.size(), 310.0, rate, 0.4);
    // Every third quarter-second carries the tone: at 48 kHz samples 0 to 11999 have it, 12000 to
    // 35999 are noise alone, and so on.
    for (size_t i = 0; i < x.size(); ++i)
        if ((i / (rate / 4)) % 3 == 0) x[i] += tone[i];

    // The same frame size for all three, though they are fed in different lengths; it sets the
    // layout, which same_state needs to be equal.
    Instance a(rate, 19200), b(rate, 19200), c(rate, 19200);
    ASSERT_EQ(a.init(), 0);
    ASSERT_EQ(b.init(), 0);
    ASSERT_EQ(c.init(), 0);
    const Trace ta = trace_frames(a, x, 19200);
    const Trace tb = trace_frames(b, x, 4800);
    // Seeded with the rate, so the cuts are irregular but the same in each run. Lengths may be 0,
    // which mixes empty calls into the stream.
    std::mt19937 gen(rate);
    std::uniform_int_distribution<uint32_t> len(0, 19200);
    const Trace tc = trace_stream(c, x, [&](size_t) { return len(gen); });

    ASSERT_GT(ta.events.size(), 10u);
    ASSERT_EQ(ta.events.size(), tb.events.size());
    ASSERT_EQ(ta.events.size(), tc.events.size());
    for (size_t k = 0; k < ta.events.size(); ++k) {
        // Bits instead of a tolerance: a cut must not change even the rounding of a score.
        EXPECT_EQ(ta.events[k].score_bits, tb.events[k].score_bits) << k;
        EXPECT_EQ(ta.events[k].score_bits, tc.events[k].score_bits) << k;
        // Each call covers [end - length, end): the decision's sample lies in
        // the intersection of the three calls that made it.
        const auto lo = [](const DecisionEvent& e) { return e.samples_at_call_end - e.call_length; };
        // At 48 kHz the first decision falls in 96000 to 115200 for the long frames and in 96000
        // to 100800 for the short ones. An empty intersection would mean that two instances
        // decided on different samples.
        const size_t from = std::max({lo(ta.events[k]), lo(tb.events[k]), lo(tc.events[k])});
        const size_t to = std::min({ta.events[k].samples_at_call_end, tb.events[k].samples_at_call_end,
                                    tc.events[k].samples_at_call_end});
        EXPECT_LT(from, to) << k;
    }
    // 19200-sample frames end where every fourth 4800-sample frame ends.
    for (size_t i = 0; i < ta.returns.size(); ++i) EXPECT_EQ(ta.returns[i], tb.returns[4 * i + 3]) << i;
    // The whole block (FIFO, rings, resampler) ends in the same state.
    EXPECT_TRUE(same_state(a, b));
    EXPECT_TRUE(same_state(a, c));
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameCuts, ::testing::Values(48000u, 44100u, 32000u));

TEST(Process, SilenceGateZeroesGroupsWithinOneStep) {
    // The first group at 48 kHz is 3072 samples; its analysis block is left
    // in the block buffer.
    const float below = 0.99f / 32768.0f;
    std::vector<float> quiet(3072);
    // The factor reaches at most 6/7 + 0.1, about 0.96, so each sample stays under one 16-bit
    // step, while signs and sizes vary and none is zero. The zeros found in the block thus come
    // from the gate, not from the input.
    for (size_t i = 0; i < quiet.size(); ++i) quiet[i] = (i % 2 ? below : -below) * ((i % 7) / 7.0f + 0.1f);
    {
        Instance inst(48000, 19200);
        ASSERT_EQ(inst.init(), 0);
        inst.process(quiet.data(), 3072);
        const float* block = inst.header().block;
        for (int i = 0; i < 1024; ++i) ASSERT_EQ(block[i], 0.0f) << i;
    }
    {
        // One sample of exactly one step keeps the whole group as it is.
        auto group = quiet;
        // The gate's limit is exclusive: after scaling by 32768 this sample is exactly 1.0, and
        // that already keeps the group.
        group[1500] = 1.0f / 32768.0f;
        Instance inst(48000, 19200);
        ASSERT_EQ(inst.init(), 0);
        inst.process(group.data(), 3072);
        std::vector<unsigned char> rec(64 + 1024);
        // A separate resampler, fresh like the instance's own, gives the expected block. The input
        // is scaled first, as the instance does it, so the results can match bit for bit.
        ASSERT_EQ(voxa_resampler_init(rec.data(), 48000, 16000, 1024), 0);
        std::vector<float> scaled(3072), expect(1024);
        for (size_t i = 0; i < scaled.size(); ++i) scaled[i] = group[i] * 32768.0f;
        voxa_resampler_run(rec.data(), 3072, scaled.data(), expect.data());
        const float* block = inst.header().block;
        EXPECT_EQ(std::memcmp(block, expect.data(), 4096), 0);
        // Two blocks of zeros would also compare equal, so this makes sure that the group really
        // came through.
        bool any = false;
        for (int i = 0; i < 1024; ++i) any |= block[i] != 0.0f;
        EXPECT_TRUE(any);
    }
}

TEST(Process, ReinitStartsAfresh) {
    auto x = white_noise(48000 * 12, 0.1f, 5);
    Instance used(48000, 19200), fresh(48000, 19200);
    ASSERT_EQ(used.init(), 0);
    const Trace first = trace_frames(used, x, 19200);
    ASSERT_FALSE(first.events.empty());
    ASSERT_EQ(used.init(), 0);
    ASSERT_EQ(fresh.init(), 0);
    // Reversed so that the second run differs from the first; history surviving from the first
    // would then show against the fresh instance.
    std::reverse(x.begin(), x.end());
    const Trace again = trace_frames(used, x, 19200);
    const Trace ref = trace_frames(fresh, x, 19200);
    // The five calls bring 96000 samples, short of 98304. A block counter or decision left from
    // the first run would show here as an early 0 or 1.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(again.returns[i], -1);
    EXPECT_EQ(again.returns, ref.returns);
    EXPECT_EQ(again.events, ref.events);
}

TEST(Process, CountsAboveTheFrameSizeAreTakenInPieces) {
    const auto x = white_noise(48000 * 10, 0.2f, 9);
    Instance small(48000, 1000), ref(48000, 19200);
    ASSERT_EQ(small.init(), 0);
    ASSERT_EQ(ref.init(), 0);
    // Each call is 48 times the instance's frame size and spans about 15.6 blocks, so one return
    // value can stand for two decisions. The comparison therefore goes by traced events, not by
    // returns.
    const Trace ts = trace_frames(small, x, 48000);  // at most two decisions per call
    const Trace tr = trace_frames(ref, x, 19200);
    ASSERT_EQ(ts.events.size(), tr.events.size());
    for (size_t k = 0; k < ts.events.size(); ++k) EXPECT_EQ(ts.events[k].score_bits, tr.events[k].score_bits);
    // frame_size 0 is accepted too.
    Instance zero(32000, 0);
    // With no frame size to go by, the layout still reserves room for the resampler's input, as
    // the size case with frame 0 counts it.
    ASSERT_EQ(zero.init(), 0);
    EXPECT_EQ(zero.process(x.data(), 0), -1);
}

// The program's way in: load the built library by path, bind the three
// exports and classify silence.
TEST(SharedLibrary, LoadsAndRunsThroughTheThreeExports) {
    const VoxaLibrary lib(VOXA_SHARED_LIBRARY);
    ASSERT_TRUE(lib.loaded()) << lib.error();
    using query_fn = size_t (*)(unsigned, unsigned);
    using init_fn = int (*)(void*, size_t, unsigned, unsigned);
    using process_fn = int (*)(void*, float*, unsigned);
    auto query = reinterpret_cast<query_fn>(lib.symbol("voxa_query_mem_size"));
    auto init = reinterpret_cast<init_fn>(lib.symbol("voxa_init"));
    auto process = reinterpret_cast<process_fn>(lib.symbol("voxa_process"));
    ASSERT_TRUE(query && init && process);
    // Internal functions must stay hidden: a lookup by name finds the three entry points but not
    // these helpers.
    EXPECT_EQ(lib.symbol("voxa_complex_fft"), nullptr);
    EXPECT_EQ(lib.symbol("voxa_stump_table"), nullptr);
    const size_t size = query(48000, 19200);
    // The exact figure holds for 64-bit pointers; on other builds the size is compared with itself
    // and so not checked.
    EXPECT_EQ(size, sizeof(void*) == 8 ? 273644u : size);
    void* mem = std::calloc(1, size);
    ASSERT_EQ(init(mem, size, 48000, 19200), 0);
    std::vector<float> frame(19200, 0.0f);
    std::vector<int> r;
    for (int i = 0; i < 7; ++i) r.push_back(process(mem, frame.data(), 19200));
    // Five calls stay below 98304 samples, the sixth passes it, and silence then decides 0.
    EXPECT_EQ(r, (std::vector<int>{-1, -1, -1, -1, -1, 0, 0}));
    // The instance lives wholly in the caller's block, so freeing that block is the whole
    // teardown.
    std::free(mem);
}

} // namespace
