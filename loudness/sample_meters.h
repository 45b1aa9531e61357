#pragma once
// Meters over decoded samples, fed block by block so that memory stays bounded
// whatever the clip's length: sample peaks and clipped samples, the mono mix,
// and the mix's waveform envelope.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mql {

inline constexpr std::size_t ENVELOPE_POINTS = 2000;

// Largest magnitude per meter (a channel of one file, or a whole file), the
// number of samples at full scale (at or above the format's largest positive
// value, or at or below -1.0) and whether any sample was NaN or infinite.
class PeakMeter {
public:
    explicit PeakMeter(std::size_t meters) : peak_(meters, 0.0f), bad_(meters, 0) {}
    // Channel c of the interleaved frames goes to meter c.
    void add_channels(const float* interleaved, std::size_t frames, std::size_t channels,
                      float positive_full_scale = 1.0f);
    // Every one of the n samples goes to meter `meter`.
    void add_all(const float* samples, std::size_t n, std::size_t meter, float positive_full_scale = 1.0f);
    // 20·log10 of each peak, never below -200 dB.
    std::vector<double> peaks_db() const;
    std::int64_t clip_count() const { return clip_count_; }
    // Whether meter m met a NaN or infinite sample.
    bool not_finite(std::size_t meter) const { return bad_[meter] != 0; }

private:
    std::vector<float> peak_;
    std::vector<unsigned char> bad_;
    std::int64_t clip_count_ = 0;
};

// The mean of the channels of each interleaved frame, into out[0 .. frames).
void mono_mix(const float* interleaved, std::size_t frames, std::size_t channels, float* out);
// The mean of several signals, sample by sample, into out[0 .. n).
void mean_of(const std::vector<const float*>& inputs, std::size_t n, float* out);

// The mix's envelope: min(2000, length) points, each the largest and smallest sample of one slice of
// max(1, length div points) samples; samples after the last slice are left out.
class MixMeter {
public:
    // `length`: the number of mix samples that will be pushed.
    explicit MixMeter(std::int64_t length);
    void push(const float* mix, std::size_t n);
    std::int64_t pushed() const { return pushed_; }
    // The envelope of the full slices pushed (all of them unless the mix fell
    // short of its length).
    std::vector<float> wf_max() const;
    std::vector<float> wf_min() const;

private:
    std::int64_t slice_ = 1;
    std::int64_t env_len_ = 0;
    std::int64_t pushed_ = 0;
    std::vector<float> max_, min_;
};

} // namespace mql
