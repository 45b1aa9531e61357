/* The two spectral stages: spectral tilt (per half-block) and spectral flux
 * (per analysis block). All arithmetic is float32 in the order written. */
#include "voxa_internal.h"
#include "voxa_tables.h"

#include <math.h>

/* ---- tilt_stage ----------------------------------------------------------- */

void voxa_tilt_init(tilt_stage *s) {
    for (int i = 0; i < 64; ++i) s->slopes[i] = 0.0f;
    s->slope_index = 0;
    /* Full scale on the 16-bit range, so the norm in voxa_tilt_push stays at 32768 or above until
       sixteen loud half-blocks have replaced every slot. */
    for (int i = 0; i < 16; ++i) s->peaks[i] = 32768.0f;
    s->peak_index = 0;
}

static void store_slope(tilt_stage *s, float slope) {
    s->slopes[s->slope_index] = slope;
    s->slope_index = (s->slope_index + 1) % 64;
}

void voxa_tilt_push(tilt_stage *s, const float *x) {
    float abs_sum = 0.0f;
    for (int n = 0; n < 512; ++n) abs_sum += fabsf(x[n]);
    if (abs_sum < 5120.0f) {
        /* Mean absolute value below 10 on the 16-bit scale: too quiet for a slope. */
        store_slope(s, 0.0f);
        /* The peak ring is left alone, so quiet half-blocks do not push out the level of earlier
           loud ones. */
        return;
    }

    float sum = 0.0f;
    for (int n = 0; n < 512; ++n) sum += x[n];
    const float mean = sum * (1.0f / 512.0f);

    float peak = 1.0f;
    for (int n = 0; n < 512; ++n) {
        const float a = fabsf(x[n]);
        if (a > peak) peak = a;
    }
    s->peaks[s->peak_index] = peak;
    s->peak_index = (s->peak_index + 1) % 16;

    /* The largest of the last sixteen stored peaks, this one included, so one soft half-block
       after a loud one is not scaled up to full range. */
    float norm = 1.0f;
    for (int i = 0; i < 16; ++i)
        if (s->peaks[i] > norm) norm = s->peaks[i];

    for (int n = 0; n < 512; ++n) {
        s->re[n] = (x[n] - mean) * voxa_window_512[n] / norm;
        s->im[n] = 0.0f;
    }
    voxa_complex_fft(s->re, s->im, 512);

    /* Least-squares slope of the log power spectrum against the bin number. */
    float sum_kg = 0.0f, sum_g = 0.0f, sum_k = 0.0f;
    for (int k = 0; k < 256; ++k) {
        const float p = s->re[k] * s->re[k] + s->im[k] * s->im[k];
        /* An exactly zero power would give minus infinity and spoil the sums; -120 dB stands in
           for that case only and does not clamp small powers. */
        const float g = p > 0.0f ? (float)(10.0 * (double)log10f(p)) : -120.0f;
        sum_kg += (float)k * g;
        sum_g += g;
        sum_k += (float)k;
    }
    /* The divisor is 256 * sum(k * k) - sum(k)^2 for k = 0 .. 255: 256 * 5559680 - 32640^2 =
       357908480. It must change with the bin range. */
    const float slope = (256.0f * sum_kg - sum_g * sum_k) / 357908480.0f;
    store_slope(s, slope);
}

/* Log magnitude of the third central moment; its sign is dropped, and equal slopes give 0.
   voxa_process first asks for it after 32 blocks, when all 64 slots have been written. */
float voxa_tilt_feature(const tilt_stage *s) {
    float sum = 0.0f;
    for (int i = 0; i < 64; ++i) sum += s->slopes[i];
    const float mean = sum * (1.0f / 64.0f);
    float m3 = 0.0f;
    for (int i = 0; i < 64; ++i) {
        const float d = s->slopes[i] - mean;
        m3 += d * d * d;
    }
    m3 = m3 * (1.0f / 64.0f);
    const float a = fabsf(m3);
    if (a > 0.0f) return (float)log((double)a);
    return 0.0f;
}

/* ---- flux_stage ----------------------------------------------------------- */

void voxa_flux_init(flux_stage *s) {
    for (int i = 0; i < 32; ++i) s->fluxes[i] = 0.0f;
    s->flux_index = 0;
    for (int i = 0; i < 512; ++i) s->previous[i] = 0.0f;
}

void voxa_flux_push(flux_stage *s, const float *x) {
    /* The floor of 1 keeps an all-zero block from dividing by zero. */
    float peak = 1.0f;
    for (int n = 0; n < 1024; ++n) {
        const float a = fabsf(x[n]);
        if (a > peak) peak = a;
    }
    for (int n = 0; n < 1024; ++n) {
        s->re[n] = (x[n] / peak) * voxa_window_1024[n];
        s->im[n] = 0.0f;
    }
    voxa_complex_fft(s->re, s->im, 1024);

    /* Magnitudes of bins 0 .. 511 replace the real parts in place. */
    float *const mag = s->re;
    for (int k = 0; k < 512; ++k) {
        /* Both parts of bin k are read before mag[k] overwrites re[k]. */
        const float p = s->re[k] * s->re[k] + s->im[k] * s->im[k];
        mag[k] = p > 0.0f ? sqrtf(p) : 0.0f;
    }

    /* Mean square over both spectra, 2 * 512 values, which makes the flux independent of level.
       With a zero previous spectrum and every magnitude 2, energy is 2 and the flux is 493 * 4 / 2
       = 986. */
    float energy = 0.0f;
    for (int k = 0; k < 512; ++k) energy += s->previous[k] * s->previous[k] + mag[k] * mag[k];
    energy = energy * (1.0f / 1024.0f);
    const float norm = energy > 0.0f ? sqrtf(energy) : 1.0f;

    /* Only bins 7 .. 499 (109 Hz to 7.8 kHz) count; every bin becomes the
     * next block's previous spectrum. */
    float flux = 0.0f;
    for (int k = 0; k < 512; ++k) {
        float d = (k >= 7 && k <= 499) ? mag[k] - s->previous[k] : 0.0f;
        /* Must follow the difference above, which still needs the old value. */
        s->previous[k] = mag[k];
        d = d / norm;
        flux += d * d;
    }
    s->fluxes[s->flux_index] = flux;
    s->flux_index = (s->flux_index + 1) % 32;
}

float voxa_flux_feature(const flux_stage *s) {
    float sum = 0.0f;
    for (int i = 0; i < 32; ++i) sum += s->fluxes[i];
    const float mean = sum * 0.03125f;
    /* Zero flux in all 32 slots returns 0 instead of minus infinity. */
    if (mean > 0.0f) return (float)log((double)mean);
    return 0.0f;
}
