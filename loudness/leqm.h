#pragma once
// Leq(m): M-weighted equivalent loudness in dB SPL, measured over
// non-overlapping 0.85 s blocks and calibrated so that a weighted mean square
// of 1.0 (0 dB re full scale) reads 105 dB SPL.
#include <cstddef>
#include <vector>

namespace mql {

inline constexpr double LEQM_BLOCK_SECONDS = 0.85;
inline constexpr double LEQM_CALIBRATION_DB = 105.0;

// Samples per Leq(m) block: 0.85 x rate, truncated (40800 at 48 kHz).
std::size_t leqm_block_length(int sample_rate);

// Linear M-weighting gain for each frequency in Hz (closed-form curve, not
// re-referenced: about -0.04 dB at 1 kHz, +5.59 dB at 2 kHz).
std::vector<double> _m_weighting_gain(const std::vector<double>& freqs);

// Streaming Leq(m): feed the signal in pieces of any size; memory stays at one
// block whatever the length. Blocks are filtered circularly (no overlap, no
// window); samples after the last full block are ignored; digital-silence
// blocks drop out of the average.
class LeqmMeter {
public:
    explicit LeqmMeter(int sample_rate);
    ~LeqmMeter();
    LeqmMeter(const LeqmMeter&) = delete;
    LeqmMeter& operator=(const LeqmMeter&) = delete;

    void push(const double* samples, std::size_t n);
    void push(const float* samples, std::size_t n);
    // dB SPL, or NaN with no full block or only silent blocks.
    double result() const;

private:
    void process_block();
    struct Impl;
    Impl* d_;
};

// Leq(m) of a whole mono signal (NaN when shorter than one block or silent).
double _measure_leqm(const float* samples, std::size_t n, int sample_rate);
double _measure_leqm(const std::vector<float>& samples, int sample_rate);

} // namespace mql
