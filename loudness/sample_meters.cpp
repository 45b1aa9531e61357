#include "loudness/sample_meters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mql {

void PeakMeter::add_channels(const float* x, std::size_t frames, std::size_t channels, float top) {
    for (std::size_t c = 0; c < channels; ++c) {
        float pk = peak_[c];
        std::int64_t clipped = 0;
        bool bad = false;
        for (std::size_t k = 0; k < frames; ++k) {
            const float v = x[k * channels + c];
            const float a = std::fabs(v);
            pk = a > pk ? a : pk;
            clipped += (v >= top) | (v <= -1.0f);
            bad |= !(a <= std::numeric_limits<float>::max());
        }
        peak_[c] = pk;
        bad_[c] |= bad;
        clip_count_ += clipped;
    }
}

void PeakMeter::add_all(const float* x, std::size_t n, std::size_t meter, float top) {
    float pk = peak_[meter];
    std::int64_t clipped = 0;
    bool bad = false;
    for (std::size_t k = 0; k < n; ++k) {
        const float v = x[k];
        const float a = std::fabs(v);
        pk = a > pk ? a : pk;
        clipped += (v >= top) | (v <= -1.0f);
        bad |= !(a <= std::numeric_limits<float>::max());
    }
    peak_[meter] = pk;
    bad_[meter] |= bad;
    clip_count_ += clipped;
}

std::vector<double> PeakMeter::peaks_db() const {
    std::vector<double> db;
    for (float pk : peak_) db.push_back(20.0 * std::log10(std::max<double>(pk, 1e-10)));
    return db;
}

void mono_mix(const float* x, std::size_t frames, std::size_t channels, float* out) {
    if (channels == 1) {
        std::copy(x, x + frames, out);
        return;
    }
    for (std::size_t k = 0; k < frames; ++k) {
        double s = 0.0;
        for (std::size_t c = 0; c < channels; ++c) s += x[k * channels + c];
        out[k] = static_cast<float>(s / static_cast<double>(channels));
    }
}

void mean_of(const std::vector<const float*>& inputs, std::size_t n, float* out) {
    for (std::size_t k = 0; k < n; ++k) {
        double s = 0.0;
        for (const float* x : inputs) s += x[k];
        out[k] = static_cast<float>(s / static_cast<double>(inputs.size()));
    }
}

MixMeter::MixMeter(std::int64_t length) {
    length = std::max<std::int64_t>(length, 0);
    const std::size_t points = static_cast<std::size_t>(std::min<std::int64_t>(ENVELOPE_POINTS, length));
    slice_ = std::max<std::int64_t>(1, points ? length / static_cast<std::int64_t>(points) : 1);
    env_len_ = static_cast<std::int64_t>(points) * slice_;
    max_.assign(points, 0.0f);
    min_.assign(points, 0.0f);
}

void MixMeter::push(const float* mix, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        const float a = std::fabs(mix[k]);
        if (a > best_) {
            best_ = a;
            best_at_ = pushed_ + static_cast<std::int64_t>(k);
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        const std::int64_t g = pushed_ + static_cast<std::int64_t>(k);
        if (g >= env_len_) break;
        const std::size_t s = static_cast<std::size_t>(g / slice_);
        if (g % slice_ == 0) {
            max_[s] = min_[s] = mix[k];
        } else {
            max_[s] = std::max(max_[s], mix[k]);
            min_[s] = std::min(min_[s], mix[k]);
        }
    }
    pushed_ += static_cast<std::int64_t>(n);
}

std::vector<float> MixMeter::wf_max() const {
    if (pushed_ >= env_len_) return max_;
    return {max_.begin(), max_.begin() + static_cast<std::ptrdiff_t>(pushed_ / slice_)};
}

std::vector<float> MixMeter::wf_min() const {
    if (pushed_ >= env_len_) return min_;
    return {min_.begin(), min_.begin() + static_cast<std::ptrdiff_t>(pushed_ / slice_)};
}

} // namespace mql
