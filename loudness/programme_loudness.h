#pragma once
// The programme loudness of a clip after ITU-R BS.1770 and EBU R128, measured
// by libebur128 on the samples the analysis decodes once: integrated loudness,
// loudness range and the short-term series (one reading every 100 ms). The
// channels are weighted by their roles (table below); fed block by block, so
// memory does not grow with the clip's length beyond the short-term series.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ebur128_state_internal;

namespace mql {

// BS.1770 weight of a channel role: L, R, C, the top channels Ltm and Rtm and
// any role outside the table 1.0; the surrounds Ls, Rs, Lss, Rss, Lrs, Rrs and
// the back centre Cs 1.41; the LFE (LFE, LFE1, LFE2, any case) 0, left out.
double programme_weight(const std::string& role);

// Roles of the channels of one interleaved file by its channel count, in the
// default order for that count: 1 "C"; 2 L R; 3 L R LFE; 4 L R C Cs;
// 5 L R C Ls Rs; 6 L R C LFE Ls Rs; 7 L R C LFE Cs Lss Rss;
// 8 L R C LFE Lrs Rrs Lss Rss. Empty for other counts (no known layout).
std::vector<std::string> default_programme_roles(int channels);

struct ProgrammeFigures {
    double lufs;   // NaN: no gating block above the absolute gate
    double lra;    // NaN: shorter than one short-term window (3 s), or lufs NaN
    std::vector<std::pair<double, double>> st_data; // (seconds at the reading, short-term LUFS)
};

class ProgrammeLoudness {
public:
    // One channel per role, fed interleaved in that order. Throws
    // std::runtime_error when the meter cannot be set up.
    ProgrammeLoudness(const std::vector<std::string>& roles, int sample_rate);
    ~ProgrammeLoudness();
    ProgrammeLoudness(const ProgrammeLoudness&) = delete;
    ProgrammeLoudness& operator=(const ProgrammeLoudness&) = delete;

    std::size_t channels() const { return channels_; }
    // The next `frames` interleaved frames.
    void push(const float* interleaved, std::size_t frames);
    std::int64_t pushed() const { return pushed_; }
    ProgrammeFigures finish();

private:
    void take_reading();

    void* state_ = nullptr; // ebur128_state
    std::size_t channels_ = 0;
    int rate_ = 0;
    std::int64_t pushed_ = 0;
    std::int64_t block_frames_ = 1;  // frames of 100 ms
    std::int64_t next_reading_ = 0; // frame count of the next 100 ms reading
    std::int64_t readings_ = 0;
    std::vector<double> blocks_;    // mean squares of the last thirty 100 ms blocks (3 s)
    std::vector<std::pair<double, double>> st_;
};

} // namespace mql
