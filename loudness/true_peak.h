#pragma once
// True peak (dBTP) following ITU-R BS.1770-4 Annex 2: every channel is
// oversampled by a polyphase FIR interpolator (4× at 44.1 and 48 kHz, 4× at
// 88.2 and 96 kHz, 2× at 176.4 and 192 kHz, none above 352.8 kHz) and the
// largest magnitude of the oversampled signal is the true peak. Fed block by
// block, so memory stays bounded whatever the clip's length.
//
// The interpolator is a Kaiser-windowed sinc (cut-off at the input's Nyquist
// frequency, TRUE_PEAK_TAPS input samples long, β = TRUE_PEAK_KAISER_BETA),
// computed once at start-up. Its phase 0 is the input itself, so the true peak is
// never below the sample peak; every other phase is normalised to unit gain at
// 0 Hz, so a constant reads exactly. Within 0-18 kHz at 48 kHz its gain is flat
// to about ±0.01 dB and its images lie about 60 dB down, so a sine of known peak
// reads within a few hundredths of a dB plus the oversampling grid's own error
// (at most -0.17 dB at fs/4 with 4×).
//
// An interpolated value needs TRUE_PEAK_TAPS samples around it: the first 7 and
// the last 8 samples of a channel count with their own values only, so nothing
// is invented beyond the signal's ends and a cut's edges do not read as
// overshoot.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mql {

inline constexpr int TRUE_PEAK_TAPS = 16;           // input samples per interpolated value
inline constexpr double TRUE_PEAK_KAISER_BETA = 5.65; // about 60 dB of stop-band attenuation

// Oversampling factor for a sample rate: the smallest factor reaching 176.4 kHz
// for rates up to 48 kHz, 352.8 kHz above; from 1 to 8.
int true_peak_factor(int sample_rate);

class TruePeakMeter {
public:
    TruePeakMeter(std::size_t channels, int sample_rate);

    // The next n samples of channel `channel`, `stride` floats apart (the channel
    // count for interleaved frames, 1 for one channel's own samples).
    void push(std::size_t channel, const float* x, std::size_t n, std::size_t stride = 1);
    // Ends every channel; call once, after the last push.
    void finish();

    int factor() const { return factor_; }
    // Largest oversampled magnitude over every channel (linear); 0 for silence.
    double peak() const;
    // 20·log10 of the peak in dBTP; NaN when every sample was 0 (no peak).
    double peak_dbtp() const;
    // Position of the first true peak of largest magnitude in input samples
    // from the start (fractional where it falls between samples, within the
    // signal's length); 0 when there is no peak.
    double peak_position() const;

private:
    struct Channel {
        std::vector<float> work;   // samples not yet the last of a full window
        std::int64_t base = 0;     // input index of work[0]
        std::int64_t head = 0;     // leading samples counted with their own values
        std::int64_t pushed = 0;   // samples pushed
        float best = 0.0f;
        double best_at = 0.0;
        bool has_best = false;
    };
    static void consider(Channel& ch, float value, double at);
    void run(Channel& ch, std::size_t windows);

    int factor_ = 1;
    std::vector<float> coeffs_; // (factor-1) phases × TAPS, phase-major
    std::vector<Channel> channels_;
    std::int64_t length_ = 0; // longest channel, in samples
    std::vector<float> oversampled_; // run()'s output block, kept between blocks
};

} // namespace mql
