#pragma once
// K-weighting: the two cascaded biquads of ITU-R BS.1770 at 48 kHz (a high
// shelf, then a high-pass), as one whole-signal transform and as a streaming
// filter that gives the same samples.
#include <cstddef>
#include <vector>

namespace mql {

// One biquad: numerator b0, b1, b2; denominator 1, a1, a2.
struct Biquad {
    double b0, b1, b2, a1, a2;
};
inline constexpr Biquad K_WEIGHT_SHELF = {1.53512485958697, -2.69169618940638, 1.19839281085285,
                                          -1.69065929318241, 0.73248077421585};
inline constexpr Biquad K_WEIGHT_HIGH_PASS = {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};

// The K-weighted signal, same length: the cascade's response in the frequency
// domain over the whole signal extended by 8192 zeros (the tail beyond that
// folds back onto the start).
std::vector<double> _k_weight(const std::vector<double>& audio);

// The same cascade as a streaming time-domain filter in double precision.
class KWeightFilter {
public:
    // Up to four filters side by side: filters[c] takes x[c][0 .. n) and adds
    // the square of each output to acc[c]. Every channel goes through exactly
    // the operations of operator() and the sum, in the same order, so the
    // results are the same to the bit as one channel at a time.
    static void square_sums(KWeightFilter* filters, const float* const* x, std::size_t count, std::size_t n,
                            double* acc);

    double operator()(double x) {
        const Biquad& s = K_WEIGHT_SHELF;
        const Biquad& h = K_WEIGHT_HIGH_PASS;
        const double y1 = s.b0 * x + s1a_;
        s1a_ = s.b1 * x - s.a1 * y1 + s1b_;
        s1b_ = s.b2 * x - s.a2 * y1;
        const double y2 = h.b0 * y1 + s2a_;
        s2a_ = h.b1 * y1 - h.a1 * y2 + s2b_;
        s2b_ = h.b2 * y1 - h.a2 * y2;
        return y2;
    }

private:
    double s1a_ = 0, s1b_ = 0, s2a_ = 0, s2b_ = 0;
};

} // namespace mql
