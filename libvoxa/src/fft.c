/* Radix-2 decimation-in-frequency FFT on separate real and imaginary float32
 * arrays, in place, output in natural order. The rotation of each stage is
 * advanced by one complex multiplication per group with a step taken from the
 * generated table, so no trigonometric function runs at analysis time. */
#include "voxa_internal.h"
#include "voxa_tables.h"

static uint32_t bit_reverse(uint32_t i, uint32_t bits) {
    uint32_t r = 0;
    for (uint32_t b = 0; b < bits; ++b) {
        r = (r << 1) | (i & 1u);
        i >>= 1;
    }
    return r;
}

int voxa_complex_fft(float *re, float *im, uint32_t n) {
    uint32_t bits = 0;
    while (bits <= 10u && (1u << bits) != n) ++bits;
    if (bits < 1u || bits > 10u) return -1;
    const uint32_t r_index = 10u - bits;

    for (uint32_t s = 0; s + 2u <= bits; ++s) {
        const uint32_t span = n >> s, half = span >> 1;
        const float step_re = voxa_fft_step_cos[r_index][s];
        const float step_im = voxa_fft_step_sin[r_index][s];
        float w_re = 1.0f, w_im = 0.0f;
        for (uint32_t j = 0; j < half; ++j) {
            for (uint32_t a = j; a < n; a += span) {
                const uint32_t b = a + half;
                const float t_re = re[a] - re[b];
                const float t_im = im[a] - im[b];
                re[a] = re[a] + re[b];
                im[a] = im[a] + im[b];
                re[b] = t_re * w_re - t_im * w_im;
                im[b] = t_re * w_im + t_im * w_re;
            }
            const float next_re = w_re * step_re - w_im * step_im;
            const float next_im = w_re * step_im + w_im * step_re;
            w_re = next_re;
            w_im = next_im;
        }
    }
    for (uint32_t j = 0; j < n; j += 2u) {
        const float a_re = re[j], a_im = im[j], b_re = re[j + 1u], b_im = im[j + 1u];
        re[j] = a_re + b_re;
        im[j] = a_im + b_im;
        re[j + 1u] = a_re - b_re;
        im[j + 1u] = a_im - b_im;
    }
    for (uint32_t i = 0; i + 1u < n; ++i) {
        const uint32_t r = bit_reverse(i, bits);
        if (i < r) {
            float t = re[i];
            re[i] = re[r];
            re[r] = t;
            t = im[i];
            im[i] = im[r];
            im[r] = t;
        }
    }
    return 0;
}
