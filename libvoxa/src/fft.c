/* Radix-2 decimation-in-frequency FFT on separate real and imaginary float32
 * arrays, in place, output in natural order.
 *
 * Stage s (span = n >> s, half = span / 2) combines x[a] and x[a + half] for
 * every a = j + k * span with the rotation w_j, where w_0 = 1 and w_(j+1) =
 * w_j * step, the step exp(-2 pi i / span). The rotations depend on the span
 * alone: the table generator advances them by one float32 complex
 * multiplication each, exactly as the textbook j-outer loop does, so the
 * butterflies of a stage read them from a table and run over contiguous j.
 * Every value is the same bits as the textbook loop's. */
#include "voxa_internal.h"
#include "voxa_tables.h"

#if defined(__GNUC__)
#  define VOXA_RESTRICT __restrict__
#else
#  define VOXA_RESTRICT
#endif

VOXA_CLONES
static void butterflies(float *VOXA_RESTRICT re, float *VOXA_RESTRICT im, uint32_t n, uint32_t span,
                        const float *VOXA_RESTRICT w_re, const float *VOXA_RESTRICT w_im) {
    const uint32_t half = span >> 1;
    for (uint32_t g = 0; g < n; g += span) {
        float *VOXA_RESTRICT ar = re + g;
        float *VOXA_RESTRICT ai = im + g;
        float *VOXA_RESTRICT br = re + g + half;
        float *VOXA_RESTRICT bi = im + g + half;
        for (uint32_t j = 0; j < half; ++j) {
            const float t_re = ar[j] - br[j];
            const float t_im = ai[j] - bi[j];
            ar[j] = ar[j] + br[j];
            ai[j] = ai[j] + bi[j];
            br[j] = t_re * w_re[j] - t_im * w_im[j];
            bi[j] = t_re * w_im[j] + t_im * w_re[j];
        }
    }
}

int voxa_complex_fft(float *re, float *im, uint32_t n) {
    uint32_t bits = 0;
    while (bits <= 10u && (1u << bits) != n) ++bits;
    if (bits < 1u || bits > 10u) return -1;

    for (uint32_t s = 0; s + 2u <= bits; ++s) {
        const uint32_t half = (n >> s) >> 1;
        butterflies(re, im, n, n >> s, voxa_fft_rotation_re + (half - 2u), voxa_fft_rotation_im + (half - 2u));
    }
    for (uint32_t j = 0; j < n; j += 2u) {
        const float a_re = re[j], a_im = im[j], b_re = re[j + 1u], b_im = im[j + 1u];
        re[j] = a_re + b_re;
        im[j] = a_im + b_im;
        re[j + 1u] = a_re - b_re;
        im[j + 1u] = a_im - b_im;
    }
    /* Bit-reversal permutation; the reversed index is carried along
     * incrementally instead of being recomputed bit by bit. */
    uint32_t r = 0;
    for (uint32_t i = 0; i + 1u < n; ++i) {
        if (i < r) {
            float t = re[i];
            re[i] = re[r];
            re[r] = t;
            t = im[i];
            im[i] = im[r];
            im[r] = t;
        }
        uint32_t bit = n >> 1;
        while (r & bit) {
            r ^= bit;
            bit >>= 1;
        }
        r |= bit;
    }
    return 0;
}
