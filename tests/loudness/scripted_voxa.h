#pragma once
// A scripted stand-in for the speech classifier library, handed to the
// dialogue gate and the per-clip analysis through their VoxaLib seam: a frame
// is speech when its peak exceeds 0.05 (or always, when asked); each answer
// comes `delay` calls late (the first calls answer -1). Every call's frame peak
// is noted per instance, so a test can tell which signal an instance heard.
#include "loudness/k_weighting.h"
#include "loudness/voxa_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace mql::test::scripted_voxa {

struct Memory {
    int id;
    int calls;
    signed char decisions[8192];
};

inline std::atomic<int> next_id{0};
inline std::atomic<int> delay{5};
inline std::atomic<bool> always_speech{false};
inline std::atomic<bool> init_fails{false};
inline std::mutex lock;
inline std::map<int, std::vector<float>> frame_peaks; // per instance, per call

inline std::size_t query(unsigned, unsigned) { return sizeof(Memory); }

inline int init(void* mem, std::size_t, unsigned, unsigned) {
    if (init_fails) return -1;
    auto* m = static_cast<Memory*>(mem);
    m->id = next_id++;
    m->calls = 0;
    return 0;
}

inline int process(void* mem, const float* s, unsigned count) {
    auto* m = static_cast<Memory*>(mem);
    float peak = 0.0f;
    for (unsigned i = 0; i < count; ++i) peak = std::max(peak, std::fabs(s[i]));
    {
        std::lock_guard<std::mutex> guard(lock);
        frame_peaks[m->id].push_back(peak);
    }
    m->decisions[m->calls++] = (always_speech || peak > 0.05f) ? 1 : 0;
    const int d = delay;
    return m->calls <= d ? -1 : m->decisions[m->calls - 1 - d];
}

inline const VoxaLib LIB{query, init, process};

} // namespace mql::test::scripted_voxa

namespace mql::test {

// Resets the scripted classifier for each test and tells which instances the
// test created.
class ScriptedVoxaTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void reset() {
        scripted_voxa::delay = 5;
        scripted_voxa::always_speech = false;
        scripted_voxa::init_fails = false;
        std::lock_guard<std::mutex> guard(scripted_voxa::lock);
        scripted_voxa::frame_peaks.clear();
        first_id_ = scripted_voxa::next_id;
    }
    static const VoxaLib* voxa() { return &scripted_voxa::LIB; }
    int instances() const { return scripted_voxa::next_id - first_id_; }
    // Peak of the first frame each instance of this test heard, in creation order.
    std::vector<float> first_frame_peaks() const {
        std::lock_guard<std::mutex> guard(scripted_voxa::lock);
        std::vector<float> peaks;
        for (int id = first_id_; id < scripted_voxa::next_id; ++id) {
            const auto it = scripted_voxa::frame_peaks.find(id);
            peaks.push_back(it == scripted_voxa::frame_peaks.end() || it->second.empty() ? -1.0f : it->second[0]);
        }
        return peaks;
    }
    int first_id_ = 0;
};

// The dialogue-gated loudness by its whole-signal definition: each (weight,
// signal) K-weighted in the frequency domain over the length of the shortest,
// block powers over 19200 samples (a short last block over what it has), the
// speech blocks' powers averaged.
inline double reference_gated_lufs(const std::vector<std::pair<double, std::vector<float>>>& loud,
                                   const std::vector<bool>& speech) {
    std::size_t min_len = SIZE_MAX;
    for (const auto& [w, s] : loud) min_len = std::min(min_len, s.size());
    const std::size_t frames = (min_len + 19199) / 19200;
    std::vector<double> power(frames, 0.0);
    for (const auto& [w, s] : loud) {
        const auto kw = _k_weight(std::vector<double>(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(min_len)));
        for (std::size_t b = 0; b < frames; ++b) {
            const std::size_t from = b * 19200, to = std::min(min_len, from + 19200);
            double sum = 0.0;
            for (std::size_t i = from; i < to; ++i) sum += kw[i] * kw[i];
            power[b] += w * sum / static_cast<double>(to - from);
        }
    }
    double sum = 0.0;
    int n = 0;
    for (std::size_t b = 0; b < frames && b < speech.size(); ++b)
        if (speech[b]) {
            sum += power[b];
            ++n;
        }
    return -0.691 + 10.0 * std::log10(sum / n);
}

} // namespace mql::test
