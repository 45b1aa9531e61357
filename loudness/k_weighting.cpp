/*
 * Filters a whole signal by multiplying its spectrum with the responses of both biquads. Planning
 * and plan destruction take the shared planner lock, while the transforms run outside it, so long
 * signals do not block other threads.
 */
#include "loudness/k_weighting.h"

#include "loudness/fft_plans.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>
#include <numbers>

namespace mql {

namespace {
using cd = std::complex<double>;

// z stands for a delay of one sample, so b1 and a1 go with z and b2 and a2 with its square. At bin
// 0 z is 1 and the high-pass numerator is 1 - 2 + 1 = 0, which removes any constant offset.
cd response(const Biquad& q, cd z) {
    const cd z2 = z * z;
    return (q.b0 + q.b1 * z + q.b2 * z2) / (1.0 + q.a1 * z + q.a2 * z2);
}
} // namespace

std::vector<double> _k_weight(const std::vector<double>& audio) {
    if (audio.empty()) return audio;
    const std::size_t n = audio.size();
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
    // The samples go in after planning, since FFTW planning may overwrite its arrays with flags
    // other than FFTW_ESTIMATE.
    std::copy(audio.begin(), audio.end(), buf.data());
    std::fill(buf.data() + n, buf.data() + N, 0.0);
    fftw_execute(fwd);
    for (std::size_t k = 0; k < bins; ++k) {
        const cd z = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(N));
        const cd y = cd(spec[k][0], spec[k][1]) * response(K_WEIGHT_SHELF, z) * response(K_WEIGHT_HIGH_PASS, z);
        spec[k][0] = y.real();
        spec[k][1] = y.imag();
    }
    fftw_execute(inv);
    {
        std::lock_guard<std::mutex> lock(fftw_planner_lock());
        fftw_destroy_plan(fwd);
        fftw_destroy_plan(inv);
    }
    std::vector<double> out(n);
    // FFTW's inverse scales by N, hence the division; the padded tail is dropped.
    for (std::size_t i = 0; i < n; ++i) out[i] = buf[i] / static_cast<double>(N);
    return out;
}

} // namespace mql
