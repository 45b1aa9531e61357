/*
 * Gathers samples into one block buffer, weights each full block in the frequency domain and
 * averages the mean squares of the blocks that are not silent. The constructor fixes the block
 * length and, from it, the plans and the gain per bin. Both push() overloads fill the same buffer
 * and call process_block() when it is full. result() only reads the running sums, so it can be
 * called between pushes.
 */
#include "loudness/leqm.h"

#include "base/numeric.h"
#include "loudness/fft_plans.h"

#include <algorithm>
#include <cmath>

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

struct LeqmMeter::Impl {
    explicit Impl(std::size_t n) : block(n), buf(n ? n : 1), spec(n / 2 + 1) {}
    std::size_t block;
    // Borrowed from the process-wide cache, so the meter must not destroy them.
    const RealFftPlans* plans = nullptr;
    std::vector<double> gains;
    FftwArray<double> buf;
    FftwArray<fftw_complex> spec;
    // Samples waiting in buf; below block between calls unless block is 0.
    std::size_t fill = 0;
    double energy_sum = 0.0;
    std::size_t kept = 0;
};

LeqmMeter::LeqmMeter(int sample_rate) : d_(new Impl(leqm_block_length(sample_rate))) {
    if (d_->block == 0) return;
    d_->plans = &cached_real_fft_plans(d_->block);
    std::vector<double> freqs(d_->block / 2 + 1);
    // At 48 kHz the bins are 48000 / 40800, about 1.18 Hz, apart, and the last one, 20400, lies at
    // 24000 Hz.
    for (std::size_t k = 0; k < freqs.size(); ++k)
        freqs[k] = static_cast<double>(k) * sample_rate / static_cast<double>(d_->block);
    d_->gains = _m_weighting_gain(freqs);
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
    fftw_execute_dft_r2c(d.plans->forward, d.buf.data(), d.spec.data());
    for (std::size_t k = 0; k < d.gains.size(); ++k) {
        d.spec[k][0] *= d.gains[k];
        d.spec[k][1] *= d.gains[k];
    }
    fftw_execute_dft_c2r(d.plans->inverse, d.spec.data(), d.buf.data());
    // The inverse is unnormalised: w = buf / block.
    const double scale = 1.0 / static_cast<double>(d.block);
    double sum = 0.0;
    for (std::size_t i = 0; i < d.block; ++i) {
        const double w = d.buf[i] * scale;
        sum += w * w;
    }
    const double energy = sum / static_cast<double>(d.block);
    // One block of energy 1.0 and one silent block average to 1.0, giving 105 dB instead of about
    // 102. A NaN energy fails this test too and drops out.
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
