#pragma once
// Shared FFTW plans. FFTW's planner is not thread-safe, so every plan is created
// and destroyed under one process-wide lock; executing a plan on fresh arrays
// (fftw_execute_dft_r2c / _c2r) is thread-safe and needs no lock.
#include <fftw3.h>

#include <cstddef>
#include <mutex>
#include <new>

namespace mql {

std::mutex& fftw_planner_lock();

// The real forward plan of length n (n reals -> n/2+1 complex), made once per
// length and kept for the life of the process. Use it only with arrays from
// fftw_malloc, through fftw_execute_dft_r2c.
fftw_plan cached_real_forward_plan(std::size_t n);

// fftw_malloc'ed array that frees itself.
template <typename T>
class FftwArray {
public:
    explicit FftwArray(std::size_t n) : n_(n), p_(static_cast<T*>(fftw_malloc(sizeof(T) * (n ? n : 1)))) {
        if (!p_) throw std::bad_alloc();
    }
    ~FftwArray() { fftw_free(p_); }
    FftwArray(const FftwArray&) = delete;
    FftwArray& operator=(const FftwArray&) = delete;
    T* data() { return p_; }
    const T* data() const { return p_; }
    T& operator[](std::size_t i) { return p_[i]; }
    const T& operator[](std::size_t i) const { return p_[i]; }
    std::size_t size() const { return n_; }

private:
    std::size_t n_;
    T* p_;
};

} // namespace mql
