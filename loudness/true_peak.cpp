#include "loudness/true_peak.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <utility>

namespace mql {

namespace {

constexpr int TAPS = TRUE_PEAK_TAPS;
constexpr int HALF = TAPS / 2;
// Also the size of the function tables, which are indexed by the number of phases, 0 to 7.
constexpr int MAX_FACTOR = 8;

// Sums the power series of the modified Bessel function of order zero, each term made from the
// previous one. It stops once a term no longer matters at double precision; for x = 0 that is at
// once, with result 1.
double bessel_i0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// Phases 1 .. factor-1 of the interpolator, TAPS coefficients each: phase r
// gives the value at r/factor of the way from input sample HALF-1 of its window
// to sample HALF.
std::vector<float> interpolator(int factor) {
    std::vector<float> c;
    const double i0_beta = bessel_i0(TRUE_PEAK_KAISER_BETA);
    for (int r = 1; r < factor; ++r) {
        // Lies strictly between 0 and 1, so t below is never zero and the sinc needs no special
        // case. With factor 4 and phase 1, t is 0.25 at sample HALF-1 and -0.75 at sample HALF.
        const double f = static_cast<double>(r) / factor;
        std::vector<double> h(TAPS);
        double sum = 0.0;
        for (int k = 0; k < TAPS; ++k) {
            const double t = f - static_cast<double>(k - (HALF - 1)); // distance from sample k
            const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double u = t / HALF; // -1 .. 1 over the window
            const double window = std::fabs(u) >= 1.0 ? 0.0 : bessel_i0(TRUE_PEAK_KAISER_BETA * std::sqrt(1.0 - u * u)) / i0_beta;
            h[static_cast<std::size_t>(k)] = sinc * window;
            sum += h[static_cast<std::size_t>(k)];
        }
        // Dividing by the sum gives each phase unit gain, so a constant signal keeps its level at
        // every phase. Factor 1 yields an empty table.
        for (double v : h) c.push_back(static_cast<float>(v / sum));
    }
    return c;
}

// out[j] = the largest of |w[j + HALF - 1]| and, for each phase r, |Σk c_r[k]·w[j + k]|,
// for j in [0, n); w holds n + TAPS - 1 samples.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
#define MQL_VECTOR_EXT 1
// Eight floats handled as one value, using the GCC and Clang vector extension.
typedef float v8f __attribute__((vector_size(32)));

template <int P>
inline __attribute__((always_inline)) void oversampled_max(const float* w, std::size_t n, const float* c, float* out) {
    // Lane i of the vectors belongs to window j + i, so one pass computes eight neighbouring
    // windows. P is a compile-time constant so that the phase loops can be unrolled, and the
    // forced inlining lets the body take on the instruction set of its caller.
    std::size_t j = 0;
    for (; j + 8 <= n; j += 8) {
        // With no phases the array still needs one element, as C++ has no zero-length arrays.
        v8f acc[P > 0 ? P : 1] = {};
#pragma GCC unroll 16
        for (int k = 0; k < TAPS; ++k) {
            v8f x;
            // Loads through memcpy because w + j + k is generally not aligned to 32 bytes.
            std::memcpy(&x, w + j + k, sizeof x);
#pragma GCC unroll 8
            for (int r = 0; r < P; ++r) acc[r] += c[r * TAPS + k] * x;
        }
        v8f m;
        std::memcpy(&m, w + j + HALF - 1, sizeof m);
        // The comparison selects lane by lane, giving the magnitude of each window's centre
        // sample.
        m = m < 0 ? -m : m;
#pragma GCC unroll 8
        for (int r = 0; r < P; ++r) {
            const v8f a = acc[r] < 0 ? -acc[r] : acc[r];
            m = a > m ? a : m;
        }
        std::memcpy(out + j, &m, sizeof m);
    }
    // Handles the up to 7 windows left over, one at a time.
    for (; j < n; ++j) {
        float m = std::fabs(w[j + HALF - 1]);
        for (int r = 0; r < P; ++r) {
            float a = 0.0f;
            for (int k = 0; k < TAPS; ++k) a += c[r * TAPS + k] * w[j + static_cast<std::size_t>(k)];
            m = std::max(m, std::fabs(a));
        }
        out[j] = m;
    }
}

using BlockFn = void (*)(const float*, std::size_t, const float*, float*);

template <int P>
void oversample_plain(const float* w, std::size_t n, const float* c, float* out) {
    oversampled_max<P>(w, n, c, out);
}

template <int... P>
constexpr std::array<BlockFn, sizeof...(P)> plain_table(std::integer_sequence<int, P...>) {
    // Entry P is the function for P phases, so the phase count can index the table directly.
    return {&oversample_plain<P>...};
}

#if defined(__x86_64__) || defined(__i386__)
// The same with AVX2 and FMA, taken where the processor has them (the build
// itself targets the x86-64 baseline).
template <int P>
__attribute__((target("avx2,fma"))) void oversample_wide(const float* w, std::size_t n, const float* c, float* out) {
    oversampled_max<P>(w, n, c, out);
}

template <int... P>
constexpr std::array<BlockFn, sizeof...(P)> wide_table(std::integer_sequence<int, P...>) {
    return {&oversample_wide<P>...};
}

bool has_wide() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

void oversample_block(int phases, const float* w, std::size_t n, const float* c, float* out) {
    static constexpr auto plain = plain_table(std::make_integer_sequence<int, MAX_FACTOR>{});
#if defined(__x86_64__) || defined(__i386__)
    static constexpr auto wide = wide_table(std::make_integer_sequence<int, MAX_FACTOR>{});
    // Initialised on the first call, so the processor is queried once.
    static const bool use_wide = has_wide();
    if (use_wide) {
        wide[static_cast<std::size_t>(phases)](w, n, c, out);
        return;
    }
#endif
    plain[static_cast<std::size_t>(phases)](w, n, c, out);
}
#else
// Plain loops with the same contract, for compilers or processors outside the vector branch.
void oversample_block(int phases, const float* w, std::size_t n, const float* c, float* out) {
    for (std::size_t j = 0; j < n; ++j) {
        float m = std::fabs(w[j + HALF - 1]);
        for (int r = 0; r < phases; ++r) {
            float a = 0.0f;
            for (int k = 0; k < TAPS; ++k) a += c[r * TAPS + k] * w[j + static_cast<std::size_t>(k)];
            m = std::max(m, std::fabs(a));
        }
        out[j] = m;
    }
}
#endif

// The value std::max_element finds among x[0 .. n), n >= 1: the largest,
// NaN ignored unless it comes first.
float block_max(const float* x, std::size_t n) {
    float m = x[0];
    std::size_t k = 1;
#if MQL_VECTOR_EXT
    typedef float v4f __attribute__((vector_size(16)));
    typedef std::int32_t v4i __attribute__((vector_size(16)));
    if (m == m && n >= 9) {
        v4f lanes = {m, m, m, m};
        for (; k + 4 <= n; k += 4) {
            v4f v;
            std::memcpy(&v, x + k, sizeof v);
            const v4i larger = v > lanes;
            lanes = (v4f)(((v4i)v & larger) | ((v4i)lanes & ~larger));
        }
        for (int l = 0; l < 4; ++l) m = lanes[l] > m ? lanes[l] : m;
    }
#endif
    for (; k < n; ++k) m = x[k] > m ? x[k] : m;
    return m;
}

} // namespace

int true_peak_factor(int sample_rate) {
    if (sample_rate <= 0) return 1;
    // Up to 48 kHz at least 176.4 kHz; above, at least 352.8 kHz: 2x at 88.2
    // and 96 kHz left peaks between the grid points up to 0.7 dB low.
    const int target = sample_rate <= 48000 ? 176400 : 352800;
    const int f = (target + sample_rate - 1) / sample_rate;
    return std::clamp(f, 1, MAX_FACTOR);
}

TruePeakMeter::TruePeakMeter(std::size_t channels, int sample_rate)
    : factor_(true_peak_factor(sample_rate)), coeffs_(interpolator(factor_)), channels_(channels) {}

void TruePeakMeter::consider(Channel& ch, float value, double at) {
    // A strict comparison, so the earliest of equal values keeps its position.
    if (value > ch.best) {
        ch.best = value;
        ch.best_at = at;
        ch.has_best = true;
    }
}

void TruePeakMeter::push(std::size_t channel, const float* x, std::size_t n, std::size_t stride) {
    if (n == 0) return;
    Channel& ch = channels_[channel];
    if (stride == 1) {
        ch.work.insert(ch.work.end(), x, x + n);
    } else {
        const std::size_t had = ch.work.size();
        ch.work.resize(had + n);
        float* dst = ch.work.data() + had;
        for (std::size_t k = 0; k < n; ++k) dst[k] = x[k * stride];
    }
    // The first HALF-1 samples are never the centre of a full window: they
    // count with their own values.
    for (; ch.head < HALF - 1 && ch.head < ch.pushed + static_cast<std::int64_t>(n); ++ch.head)
        consider(ch, std::fabs(ch.work[static_cast<std::size_t>(ch.head - ch.base)]), static_cast<double>(ch.head));
    ch.pushed += static_cast<std::int64_t>(n);
    length_ = std::max(length_, ch.pushed);
    if (ch.work.size() < static_cast<std::size_t>(TAPS)) return;
    const std::size_t windows = ch.work.size() - (TAPS - 1);
    run(ch, windows);
    ch.work.erase(ch.work.begin(), ch.work.begin() + static_cast<std::ptrdiff_t>(windows));
    ch.base += static_cast<std::int64_t>(windows);
}

// Starts at the first centre not yet examined, or at head when the clip was too short to fill a
// window.
void TruePeakMeter::finish() {
    // The last samples are never the centre of a full window either.
    for (Channel& ch : channels_)
        for (std::int64_t k = std::max<std::int64_t>(ch.base + HALF - 1, ch.head); k < ch.pushed; ++k)
            consider(ch, std::fabs(ch.work[static_cast<std::size_t>(k - ch.base)]), static_cast<double>(k));
}

void TruePeakMeter::run(Channel& ch, std::size_t windows) {
    std::vector<float>& out = oversampled_;
    out.resize(windows);
    const int phases = factor_ - 1;
    oversample_block(phases, ch.work.data(), windows, coeffs_.data(), out.data());
    // Most blocks do not beat the peak so far: their largest value decides
    // that, and only a block that does is searched for where it lies.
    if (!(block_max(out.data(), windows) > ch.best)) return;
    const auto top = std::max_element(out.begin(), out.end());
    // The first window with the block's largest value, and the phase it came from.
    const std::size_t j = static_cast<std::size_t>(top - out.begin());
    const float* w = ch.work.data() + j;
    int best_r = 0;
    double best_v = std::fabs(w[HALF - 1]);
    for (int r = 0; r < phases; ++r) {
        double a = 0.0;
        for (int k = 0; k < TAPS; ++k) a += static_cast<double>(coeffs_[static_cast<std::size_t>(r * TAPS + k)]) * w[k];
        if (std::fabs(a) > best_v) {
            best_v = std::fabs(a);
            best_r = r + 1;
        }
    }
    const std::int64_t centre = ch.base + static_cast<std::int64_t>(j) + HALF - 1;
    consider(ch, *top, static_cast<double>(centre) + static_cast<double>(best_r) / factor_);
}

double TruePeakMeter::peak() const {
    float best = 0.0f;
    for (const Channel& ch : channels_) best = std::max(best, ch.best);
    return best;
}

double TruePeakMeter::peak_dbtp() const {
    const double p = peak();
    // Silence gives NaN in place of minus infinity; a peak of 0.5 gives about -6.02.
    return p > 0.0 ? 20.0 * std::log10(p) : std::nan("");
}

double TruePeakMeter::peak_position() const {
    const Channel* at = nullptr;
    for (const Channel& ch : channels_) {
        if (!ch.has_best) continue;
        // Channels with equal peaks are settled by the earlier position, whatever their order.
        if (!at || ch.best > at->best || (ch.best == at->best && ch.best_at < at->best_at)) at = &ch;
    }
    return at ? at->best_at : 0.0;
}

} // namespace mql
