// Helpers shared by libvoxa's tests: instances in plain byte blocks, signal
// generators and a decision trace that records which call made each decision.
#pragma once

#include "voxa.h"
#include "voxa_internal.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace mql::voxa_test {

constexpr double kPi = 3.14159265358979323846;

// One instance in a block of its own (vector storage is suitably aligned).
struct Instance {
    std::vector<unsigned char> mem;
    uint32_t rate = 0;
    uint32_t frame = 0;

    Instance(uint32_t sample_rate, uint32_t frame_size) : rate(sample_rate), frame(frame_size) {
        mem.assign(voxa_query_mem_size(sample_rate, frame_size), 0);
    }
    int init() { return voxa_init(mem.data(), mem.size(), rate, frame); }
    int process(const float* x, uint32_t n) { return voxa_process(mem.data(), x, n); }
    voxa_state header() const {
        voxa_state st;
        std::memcpy(&st, mem.data(), sizeof st);
        return st;
    }
    stump_classifier classifier() const { return *header().classifier; }
};

inline std::vector<float> white_noise(size_t n, float amplitude, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> x(n);
    for (auto& v : x) v = dist(gen);
    return x;
}

inline std::vector<float> sine(size_t n, double freq, double rate, double amplitude) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * freq * i / rate));
    return x;
}

// One decision as observed from outside: the call that made it, the number
// of samples fed when that call ended, the new score (bit pattern) and the
// decision returned.
struct DecisionEvent {
    size_t call = 0;
    size_t samples_at_call_end = 0;
    size_t call_length = 0;
    uint32_t score_bits = 0;
    int decision = -1;
    bool operator==(const DecisionEvent&) const = default;
};

struct Trace {
    std::vector<int> returns;            // one per call
    std::vector<DecisionEvent> events;   // one per decision made
};

// Feeds x in pieces given by `cut(call_index)` (clamped to what is left) and
// records every decision by watching the classifier's score ring. At most
// three decisions may fall into one call.
template <typename Cut>
Trace trace_stream(Instance& inst, const std::vector<float>& x, Cut cut) {
    Trace t;
    size_t at = 0, call = 0;
    stump_classifier before = inst.classifier();
    while (at < x.size()) {
        size_t n = std::min<size_t>(cut(call), x.size() - at);
        const int r = inst.process(x.data() + at, static_cast<uint32_t>(n));
        at += n;
        t.returns.push_back(r);
        const stump_classifier after = inst.classifier();
        const int made = (after.index - before.index + 4) % 4;
        for (int k = 0; k < made; ++k) {
            DecisionEvent e;
            e.call = call;
            e.samples_at_call_end = at;
            e.call_length = n;
            const int slot = (before.index + k) % 4;
            std::memcpy(&e.score_bits, &after.score_ring[slot], 4);
            e.decision = r;
            t.events.push_back(e);
        }
        before = after;
        ++call;
    }
    return t;
}

inline Trace trace_frames(Instance& inst, const std::vector<float>& x, size_t frame) {
    return trace_stream(inst, x, [frame](size_t) { return frame; });
}

// Fraction of decisions (after the warm-up) that say speech.
inline double speech_fraction(const std::vector<int>& returns) {
    size_t speech = 0, decided = 0;
    for (int r : returns) {
        if (r < 0) continue;
        ++decided;
        speech += r == 1;
    }
    return decided ? static_cast<double>(speech) / decided : 0.0;
}

} // namespace mql::voxa_test
