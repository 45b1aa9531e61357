/*
 * Applies K-weighting by two routes: one multiplies the spectrum of a whole signal by the response
 * of the cascade, the other runs the recursion sample by sample and adds up squares. The second
 * packs two to four channels into one vector where the platform allows and otherwise loops over
 * the channels. Filter state is loaded from the caller's filters and stored back, so a signal can
 * arrive in consecutive pieces.
 */
#include "loudness/k_weighting.h"

#include "loudness/fft_plans.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <complex>
#include <mutex>
#include <numbers>

namespace mql {

namespace {
using cd = std::complex<double>;

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
#define MQL_K_LANES 1
typedef double d4 __attribute__((vector_size(32)));

// Lane c belongs to channel c: two delays for the shelf, two for the high-pass, and the running
// sum of squares.
struct LaneState {
    d4 s1a, s1b, s2a, s2b, acc;
};

// The cascade of KWeightFilter::operator(), written out once more with four
// lanes; only additions, subtractions and multiplications, in the same order
// per lane (no contraction into fused multiply-adds: the wide build below
// enables AVX2 without FMA).
inline __attribute__((always_inline)) void lanes_kernel(LaneState& st, const float* const* x, std::size_t count,
                                                        std::size_t n) {
    const Biquad& s = K_WEIGHT_SHELF;
    const Biquad& h = K_WEIGHT_HIGH_PASS;
    const d4 sb0 = {s.b0, s.b0, s.b0, s.b0}, sb1 = {s.b1, s.b1, s.b1, s.b1}, sb2 = {s.b2, s.b2, s.b2, s.b2};
    const d4 sa1 = {s.a1, s.a1, s.a1, s.a1}, sa2 = {s.a2, s.a2, s.a2, s.a2};
    const d4 hb0 = {h.b0, h.b0, h.b0, h.b0}, hb1 = {h.b1, h.b1, h.b1, h.b1}, hb2 = {h.b2, h.b2, h.b2, h.b2};
    const d4 ha1 = {h.a1, h.a1, h.a1, h.a1}, ha2 = {h.a2, h.a2, h.a2, h.a2};
    static const float silence[1] = {0.0f};
    const float* p[4];
    std::size_t step[4];
    // An unused lane reads the single zero with step 0, so its index stays 0 for every i and
    // nothing is read past that array.
    for (std::size_t c = 0; c < 4; ++c) {
        p[c] = c < count ? x[c] : silence;
        step[c] = c < count ? 1 : 0;
    }
    d4 s1a = st.s1a, s1b = st.s1b, s2a = st.s2a, s2b = st.s2b, acc = st.acc;
    for (std::size_t i = 0; i < n; ++i) {
        const d4 v = {p[0][i * step[0]], p[1][i * step[1]], p[2][i * step[2]], p[3][i * step[3]]};
        const d4 y1 = sb0 * v + s1a;
        // s1a has to take the old s1b before the next line overwrites it; the high-pass delays
        // below depend on the same order.
        s1a = sb1 * v - sa1 * y1 + s1b;
        s1b = sb2 * v - sa2 * y1;
        const d4 y2 = hb0 * y1 + s2a;
        s2a = hb1 * y1 - ha1 * y2 + s2b;
        s2b = hb2 * y1 - ha2 * y2;
        acc += y2 * y2;
    }
    st = {s1a, s1b, s2a, s2b, acc};
}

void lanes_plain(LaneState& st, const float* const* x, std::size_t count, std::size_t n) {
    lanes_kernel(st, x, count, n);
}

#if defined(__x86_64__) || defined(__i386__)
// The kernel is inlined here and so compiled for AVX2. Call this only after has_avx2() returned
// true, since a CPU without it would stop on an illegal instruction.
__attribute__((target("avx2"))) void lanes_wide(LaneState& st, const float* const* x, std::size_t count,
                                                std::size_t n) {
    lanes_kernel(st, x, count, n);
}

bool has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif
#endif

// z stands for one sample of delay, e^(-jw), so its powers multiply the coefficients directly. At
// DC z is 1 and the high-pass numerator is 1 - 2 + 1 = 0, which removes any constant offset.
cd response(const Biquad& q, cd z) {
    const cd z2 = z * z;
    return (q.b0 + q.b1 * z + q.b2 * z2) / (1.0 + q.a1 * z + q.a2 * z2);
}
} // namespace

void KWeightFilter::square_sums(KWeightFilter* filters, const float* const* x, std::size_t count, std::size_t n,
                                double* acc) {
#if MQL_K_LANES
    if (count >= 2 && count <= 4) {
        // Zeroed so that lanes without a channel start silent and stay at zero.
        LaneState st{};
        for (std::size_t c = 0; c < count; ++c) {
            st.s1a[c] = filters[c].s1a_;
            st.s1b[c] = filters[c].s1b_;
            st.s2a[c] = filters[c].s2a_;
            st.s2b[c] = filters[c].s2b_;
            st.acc[c] = acc[c];
        }
#if defined(__x86_64__) || defined(__i386__)
        // The CPU is asked once per process; later calls reuse the answer.
        static const bool wide = has_avx2();
        if (wide) lanes_wide(st, x, count, n);
        else lanes_plain(st, x, count, n);
#else
        lanes_plain(st, x, count, n);
#endif
        for (std::size_t c = 0; c < count; ++c) {
            filters[c].s1a_ = st.s1a[c];
            filters[c].s1b_ = st.s1b[c];
            filters[c].s2a_ = st.s2a[c];
            filters[c].s2b_ = st.s2b[c];
            acc[c] = st.acc[c];
        }
        return;
    }
#endif
    // Takes a single channel, more than four, and every count where the lanes are not built.
    for (std::size_t c = 0; c < count; ++c) {
        KWeightFilter f = filters[c];
        double a = acc[c];
        const float* in = x[c];
        for (std::size_t i = 0; i < n; ++i) {
            const double y = f(static_cast<double>(in[i]));
            a += y * y;
        }
        filters[c] = f;
        acc[c] = a;
    }
}

std::vector<double> _k_weight(const std::vector<double>& audio) {
    if (audio.empty()) return audio;
    const std::size_t n = audio.size();
    // For 48000 samples N is 56192, which gives 28097 bins.
    const std::size_t N = n + 8192;
    const std::size_t bins = N / 2 + 1;
    FftwArray<double> buf(N);
    FftwArray<fftw_complex> spec(bins);
    fftw_plan fwd, inv;
    {
        std::lock_guard<std::mutex> lock(fftw_planner_lock());
        fwd = fftw_plan_dft_r2c_1d(static_cast<int>(N), buf.data(), spec.data(), FFTW_ESTIMATE);
        inv = fftw_plan_dft_c2r_1d(static_cast<int>(N), spec.data(), buf.data(), FFTW_ESTIMATE);
    }
    // The input is copied in after planning, because planner modes other than FFTW_ESTIMATE
    // overwrite the arrays.
    std::copy(audio.begin(), audio.end(), buf.data());
    std::fill(buf.data() + n, buf.data() + N, 0.0);
    fftw_execute(fwd);
    for (std::size_t k = 0; k < bins; ++k) {
        const cd z = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(N));
        const cd y = cd(spec[k][0], spec[k][1]) * response(K_WEIGHT_SHELF, z) * response(K_WEIGHT_HIGH_PASS, z);
        spec[k][0] = y.real();
        spec[k][1] = y.imag();
    }
    // The inverse transform destroys spec, which is not read again.
    fftw_execute(inv);
    {
        std::lock_guard<std::mutex> lock(fftw_planner_lock());
        fftw_destroy_plan(fwd);
        fftw_destroy_plan(inv);
    }
    std::vector<double> out(n);
    // FFTW leaves a forward and inverse pair scaled by N, hence the division; the padded tail is
    // dropped.
    for (std::size_t i = 0; i < n; ++i) out[i] = buf[i] / static_cast<double>(N);
    return out;
}

} // namespace mql
