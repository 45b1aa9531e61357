/*
 * Creates a forward and inverse plan pair on the first request for a length and returns the same
 * pair afterwards, with planner and cache under one lock.
 */
#include "loudness/fft_plans.h"

#include <map>
#include <memory>
#include <new>

namespace mql {

std::mutex& fftw_planner_lock() {
    static std::mutex m;
    return m;
}

const RealFftPlans& cached_real_fft_plans(std::size_t n) {
    static std::map<std::size_t, std::unique_ptr<RealFftPlans>> cache;
    std::lock_guard<std::mutex> lock(fftw_planner_lock());
    auto it = cache.find(n);
    if (it != cache.end()) return *it->second;
    // These arrays serve planning only and are freed on return; callers execute the plans on their
    // own arrays.
    FftwArray<double> real(n);
    FftwArray<fftw_complex> spec(n / 2 + 1);
    auto plans = std::make_unique<RealFftPlans>();
    plans->n = n;
    const int len = static_cast<int>(n);
    plans->forward = fftw_plan_dft_r2c_1d(len, real.data(), spec.data(), FFTW_ESTIMATE);
    plans->inverse = fftw_plan_dft_c2r_1d(len, spec.data(), real.data(), FFTW_ESTIMATE);
    if (!plans->forward || !plans->inverse) throw std::bad_alloc();
    return *cache.emplace(n, std::move(plans)).first->second;
}

} // namespace mql
