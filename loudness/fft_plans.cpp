/*
 * Makes each real forward FFT plan on first request and hands out the cached one afterwards.
 */
#include "loudness/fft_plans.h"

#include <map>
#include <new>

namespace mql {

std::mutex& fftw_planner_lock() {
    static std::mutex m;
    return m;
}

fftw_plan cached_real_forward_plan(std::size_t n) {
    static std::map<std::size_t, fftw_plan> cache;
    std::lock_guard<std::mutex> lock(fftw_planner_lock());
    auto it = cache.find(n);
    if (it != cache.end()) return it->second;
    // Needed only while planning and freed on return, so the plan must never run on its own
    // arrays.
    FftwArray<double> real(n);
    FftwArray<fftw_complex> spec(n / 2 + 1);
    const fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), real.data(), spec.data(), FFTW_ESTIMATE);
    if (!plan) throw std::bad_alloc();
    return cache.emplace(n, plan).first->second;
}

} // namespace mql
