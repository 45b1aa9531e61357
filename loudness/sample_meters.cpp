/*
 * Measures blocks of float samples: peaks, full-scale counts and non-finite flags per meter, mono
 * mixes, and a min/max envelope of a mix. The scan and the mixes take four samples or frames at a
 * time where the compiler has vector types, and a scalar loop finishes the remainder or does all
 * the work elsewhere. PeakMeter and MixMeter carry their state from call to call, so a clip can be
 * fed in blocks of any size, in order.
 */
#include "loudness/sample_meters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace mql {

namespace {

#if defined(__GNUC__)
// Lanes side by side; every lane does what the scalar loop does, so the
// results are the same to the bit (a maximum, a count and a flag do not
// depend on the order; sums keep their order within each sample).
#define MQL_SAMPLE_LANES 1
typedef std::int32_t i4 __attribute__((vector_size(16)));
typedef float f4 __attribute__((vector_size(16)));
typedef double d4 __attribute__((vector_size(32)));
#endif

// Peak magnitude, samples at full scale and non-finite samples of n
// consecutive samples, added to what the caller has.
void scan(const float* x, std::size_t n, float top, float& peak, std::int64_t& clipped, bool& bad) {
    // Shared by both loops: the scalar one goes on where the lanes stopped, with at most three
    // samples left.
    std::size_t k = 0;
#if MQL_SAMPLE_LANES
    // Four lanes (the baseline vector width); lane counts stay far below 2^31
    // in pieces of 2^28 samples.
    while (n - k >= 4) {
        // The piece is a multiple of four, and each 32-bit lane counts at most 2^26 samples before
        // its count is added to the 64-bit total.
        const std::size_t end = k + std::min<std::size_t>((n - k) / 4 * 4, std::size_t{1} << 28);
        const f4 vtop = {top, top, top, top};
        const f4 vlow = {-1.0f, -1.0f, -1.0f, -1.0f};
        constexpr float big = std::numeric_limits<float>::max();
        const f4 vbig = {big, big, big, big};
        constexpr std::int32_t m = 0x7fffffff;
        const i4 abs_mask = {m, m, m, m};
        f4 vpk = {peak, peak, peak, peak};
        i4 vclip = {}, vbad = {};
        for (; k < end; k += 4) {
            f4 v;
            std::memcpy(&v, x + k, sizeof v);
            // The casts reinterpret the bits, and the mask clears the sign bit, which gives the
            // magnitude.
            const f4 a = (f4)((i4)v & abs_mask);
            // A comparison yields all ones or all zeros per lane, used here to pick the larger
            // value. NaN compares false, so it never replaces the peak.
            const i4 larger = a > vpk;
            vpk = (f4)(((i4)a & larger) | ((i4)vpk & ~larger));
            // A true lane is -1 as an integer, so subtracting the mask adds one. The two tests are
            // joined before subtracting, so a sample counts once.
            vclip -= (v >= vtop) | (v <= vlow);
            // Negating "at most the largest float" catches NaN as well as infinity, since NaN
            // fails every ordered comparison.
            vbad |= ~(a <= vbig);
        }
        for (int l = 0; l < 4; ++l) {
            peak = vpk[l] > peak ? vpk[l] : peak;
            clipped += vclip[l];
            bad = bad || vbad[l] != 0;
        }
    }
#endif
    std::int64_t c = 0;
    bool b = false;
    for (; k < n; ++k) {
        const float v = x[k];
        const float a = std::fabs(v);
        peak = a > peak ? a : peak;
        c += (v >= top) | (v <= -1.0f);
        b |= !(a <= std::numeric_limits<float>::max());
    }
    clipped += c;
    bad = bad || b;
}

} // namespace

// Interleaved channels are read with a stride, one channel at a time. Peaks and bad flags stay per
// channel, while clipped samples go into one count for all of them. A single channel is contiguous
// and can use the faster scan.
void PeakMeter::add_channels(const float* x, std::size_t frames, std::size_t channels, float top) {
    if (channels == 1) {
        add_all(x, frames, 0, top);
        return;
    }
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
    scan(x, n, top, pk, clipped, bad);
    peak_[meter] = pk;
    bad_[meter] |= bad;
    clip_count_ += clipped;
}

std::vector<double> PeakMeter::peaks_db() const {
    std::vector<double> db;
    // The floor of 1e-10 keeps the logarithm finite: digital silence reads -200 dB, and a peak of
    // 0.5 about -6.02 dB.
    for (float pk : peak_) db.push_back(20.0 * std::log10(std::max<double>(pk, 1e-10)));
    return db;
}

void mono_mix(const float* x, std::size_t frames, std::size_t channels, float* out) {
    if (channels == 1) {
        std::copy(x, x + frames, out);
        return;
    }
    const double count = static_cast<double>(channels);
    std::size_t k = 0;
#if MQL_SAMPLE_LANES
    for (; k + 4 <= frames; k += 4) {
        d4 s = {0.0, 0.0, 0.0, 0.0};
        const float* f = x + k * channels;
        for (std::size_t c = 0; c < channels; ++c) {
            // Lane j holds channel c of frame k + j, so four frames are summed at once. Sums are
            // kept in double and narrowed only after the division.
            const d4 v = {f[c], f[channels + c], f[2 * channels + c], f[3 * channels + c]};
            s += v;
        }
        const f4 r = __builtin_convertvector(s / count, f4);
        std::memcpy(out + k, &r, sizeof r);
    }
#endif
    for (; k < frames; ++k) {
        double s = 0.0;
        for (std::size_t c = 0; c < channels; ++c) s += x[k * channels + c];
        out[k] = static_cast<float>(s / count);
    }
}

// Averages separate mono buffers sample by sample; each must hold n samples, and there must be at
// least one buffer, as the sum is divided by their number.
void mean_of(const std::vector<const float*>& inputs, std::size_t n, float* out) {
    const double count = static_cast<double>(inputs.size());
    std::size_t k = 0;
#if MQL_SAMPLE_LANES
    for (; k + 4 <= n; k += 4) {
        d4 s = {0.0, 0.0, 0.0, 0.0};
        for (const float* x : inputs) {
            f4 v;
            std::memcpy(&v, x + k, sizeof v);
            s += __builtin_convertvector(v, d4);
        }
        const f4 r = __builtin_convertvector(s / count, f4);
        std::memcpy(out + k, &r, sizeof r);
    }
#endif
    for (; k < n; ++k) {
        double s = 0.0;
        for (const float* x : inputs) s += x[k];
        out[k] = static_cast<float>(s / count);
    }
}

MixMeter::MixMeter(std::int64_t length) {
    length = std::max<std::int64_t>(length, 0);
    const std::size_t points = static_cast<std::size_t>(std::min<std::int64_t>(ENVELOPE_POINTS, length));
    // Whole-number division fixes the slice length. With 2000 points, a length of 4500 gives
    // slices of 2 samples covering 4000, and the last 500 stay outside the envelope. A clip
    // shorter than the point limit gets one point per sample.
    slice_ = std::max<std::int64_t>(1, points ? length / static_cast<std::int64_t>(points) : 1);
    env_len_ = static_cast<std::int64_t>(points) * slice_;
    max_.assign(points, 0.0f);
    min_.assign(points, 0.0f);
}

void MixMeter::push(const float* mix, std::size_t n) {
    // Slice by slice: the first sample of a slice starts its extremes.
    std::int64_t g = pushed_;
    std::size_t k = 0;
    while (k < n && g < env_len_) {
        const std::size_t s = static_cast<std::size_t>(g / slice_);
        const std::int64_t into = g % slice_;
        // Stops at the end of the slice or of the block, whichever is nearer. With slices of 100
        // and 150 samples already pushed, a block of 100 puts 50 into slice 1 and 50 into slice 2.
        const std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n - k), slice_ - into));
        std::size_t i = k;
        float hi, lo;
        if (into == 0) {
            hi = lo = mix[i++];
        } else {
            // The slice was begun by an earlier block, so its extremes so far are taken up again.
            hi = max_[s];
            lo = min_[s];
        }
        for (; i < k + take; ++i) {
            hi = std::max(hi, mix[i]);
            lo = std::min(lo, mix[i]);
        }
        max_[s] = hi;
        min_[s] = lo;
        k += take;
        g += static_cast<std::int64_t>(take);
    }
    // Samples past the envelope are counted too, though they change no point.
    pushed_ += static_cast<std::int64_t>(n);
}

// When fewer samples arrived than the length promised, only completely filled slices are returned:
// 250 samples in slices of 100 give two points.
std::vector<float> MixMeter::wf_max() const {
    if (pushed_ >= env_len_) return max_;
    return {max_.begin(), max_.begin() + static_cast<std::ptrdiff_t>(pushed_ / slice_)};
}

std::vector<float> MixMeter::wf_min() const {
    if (pushed_ >= env_len_) return min_;
    return {min_.begin(), min_.begin() + static_cast<std::ptrdiff_t>(pushed_ / slice_)};
}

} // namespace mql
