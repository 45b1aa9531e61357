#include "loudness/leqm.h"

#include "base/numeric.h"
#include "loudness/fft_plans.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace mql {

std::size_t leqm_block_length(int sample_rate) {
    // A block length of 0 turns the meter off: pushes do nothing and the result is NaN. A rate of
    // 1 also gives 0, because 0.85 is truncated.
    if (sample_rate <= 0) return 0;
    return static_cast<std::size_t>(LEQM_BLOCK_SECONDS * static_cast<double>(sample_rate));
}

std::vector<double> _m_weighting_gain(const std::vector<double>& freqs) {
    std::vector<double> gains;
    gains.reserve(freqs.size());
    for (double f : freqs) {
        // This floor and the one on r keep the logarithm finite. The 0 Hz bin ends with a gain of
        // about 1e-13, practically nothing.
        f = std::max(f, 1e-10);
        const double f2 = f * f, f3 = f2 * f, f4 = f2 * f2, f5 = f4 * f, f6 = f3 * f3;
        // h1 collects the even powers of f and h2 the odd ones: the real and imaginary parts of
        // the denominator, whose magnitude is the square root below.
        const double h1 = -4.737338981378384e-24 * f6 + 2.043828333606125e-15 * f4 -
                          1.363894795463638e-07 * f2 + 1.0;
        const double h2 = 1.306612257412824e-19 * f5 - 2.118150887518656e-11 * f3 +
                          0.0005559488023498642 * f;
        const double r = 0.0001246332637532143 * f / std::sqrt(h1 * h1 + h2 * h2);
        const double level = 18.2 + 20.0 * std::log10(std::max(r, 1e-100));
        gains.push_back(std::pow(10.0, level / 20.0));
    }
    return gains;
}

namespace {

// Per bin of a block's half spectrum: the squared M-weighting gain, counted
// twice for the bins that stand for a conjugate pair as well. The same for
// every meter at one rate, so made once per rate and shared (read-only).
std::shared_ptr<const std::vector<double>> bin_weights(int sample_rate, std::size_t block) {
    static std::mutex lock;
    static std::map<int, std::shared_ptr<const std::vector<double>>> cache;
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = cache.find(sample_rate); it != cache.end()) return it->second;
    std::vector<double> freqs(block / 2 + 1);
    for (std::size_t k = 0; k < freqs.size(); ++k)
        freqs[k] = static_cast<double>(k) * sample_rate / static_cast<double>(block);
    std::vector<double> w = _m_weighting_gain(freqs);
    for (std::size_t k = 0; k < w.size(); ++k) {
        const bool paired = k != 0 && 2 * k != block; // DC and, for an even block, the Nyquist bin stand alone
        w[k] = w[k] * w[k] * (paired ? 2.0 : 1.0);
    }
    auto shared = std::make_shared<const std::vector<double>>(std::move(w));
    cache.emplace(sample_rate, shared);
    return shared;
}

} // namespace

struct LeqmMeter::Impl {
    explicit Impl(std::size_t n) : block(n), buf(n ? n : 1), spec(n / 2 + 1) {}
    std::size_t block;
    fftw_plan plan = nullptr;
    std::shared_ptr<const std::vector<double>> weights;
    FftwArray<double> buf;
    FftwArray<fftw_complex> spec;
    std::size_t fill = 0;
    double energy_sum = 0.0;
    std::size_t kept = 0;
};

LeqmMeter::LeqmMeter(int sample_rate) : d_(new Impl(leqm_block_length(sample_rate))) {
    if (d_->block == 0) return;
    d_->plan = cached_real_forward_plan(d_->block);
    d_->weights = bin_weights(sample_rate, d_->block);
}

LeqmMeter::~LeqmMeter() { delete d_; }

void LeqmMeter::push(const double* samples, std::size_t n) {
    if (d_->block == 0) return;
    while (n > 0) {
        // With 40000 of 40800 samples waiting, a push of 1000 completes the block with 800 and
        // starts the next with 200.
        const std::size_t take = std::min(n, d_->block - d_->fill);
        std::copy(samples, samples + take, d_->buf.data() + d_->fill);
        d_->fill += take;
        samples += take;
        n -= take;
        if (d_->fill == d_->block) process_block();
    }
}

void LeqmMeter::push(const float* samples, std::size_t n) {
    if (d_->block == 0) return;
    while (n > 0) {
        const std::size_t take = std::min(n, d_->block - d_->fill);
        for (std::size_t i = 0; i < take; ++i) d_->buf[d_->fill + i] = samples[i];
        d_->fill += take;
        samples += take;
        n -= take;
        if (d_->fill == d_->block) process_block();
    }
}

void LeqmMeter::process_block() {
    Impl& d = *d_;
    d.fill = 0;
    // The block is weighted circularly, w = IDFT(G . DFT(x)), and only its mean
    // square is kept: by Parseval that is the weighted energy of the spectrum,
    // sum |G_k X_k|^2 / N^2 over all N bins, so no inverse transform is needed.
    fftw_execute_dft_r2c(d.plan, d.buf.data(), d.spec.data());
    const double* w = d.weights->data();
    const std::size_t bins = d.weights->size();
    double sum = 0.0;
    for (std::size_t k = 0; k < bins; ++k) sum += w[k] * (d.spec[k][0] * d.spec[k][0] + d.spec[k][1] * d.spec[k][1]);
    const double n = static_cast<double>(d.block);
    const double energy = sum / (n * n);
    if (energy > 0.0) {
        d.energy_sum += energy;
        ++d.kept;
    }
}

double LeqmMeter::result() const {
    if (d_->kept == 0) return NaN;
    // Energies are averaged before the logarithm, not levels: a mean of 0.01 gives -20 + 105 = 85
    // dB.
    return 10.0 * std::log10(d_->energy_sum / static_cast<double>(d_->kept)) + LEQM_CALIBRATION_DB;
}

double _measure_leqm(const float* samples, std::size_t n, int sample_rate) {
    LeqmMeter meter(sample_rate);
    meter.push(samples, n);
    return meter.result();
}

double _measure_leqm(const std::vector<float>& samples, int sample_rate) {
    return _measure_leqm(samples.data(), samples.size(), sample_rate);
}

} // namespace mql
