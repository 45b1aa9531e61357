/* The three envelope stages: energy periodicity, energy dips and variance
 * periodicity, each measuring one value per quarter-block (256 samples). */
#include "voxa_internal.h"

static float mean_square(const float *x) {
    float sum = 0.0f;
    for (int n = 0; n < 256; ++n) sum += x[n] * x[n];
    return sum * (1.0f / 256.0f);
}

/* ---- energy_periodicity_stage --------------------------------------------- */

void voxa_energy_periodicity_init(energy_periodicity_stage *s) {
    for (int i = 0; i < 128; ++i) {
        s->ring[i] = 0.0f;
        s->history[i] = 0.0f;
    }
    s->index = 0;
}

void voxa_energy_periodicity_push(energy_periodicity_stage *s, const float *x) {
    s->ring[s->index] = mean_square(x);
    s->index = (s->index + 1) % 128;
}

float voxa_energy_periodicity_feature(energy_periodicity_stage *s) {
    float sum = 0.0f;
    for (int i = 0; i < 128; ++i) sum += s->ring[i];
    for (int i = 0; i < 128; ++i) sum += s->history[i];
    const float mean = sum * (1.0f / 256.0f);

    /* The energies of the last 4.096 s, oldest first, then 256 zeros. */
    for (int j = 0; j < 128; ++j) s->re[j] = s->history[j] - mean;
    for (int j = 0; j < 128; ++j) s->re[128 + j] = s->ring[(s->index + j) % 128] - mean;
    for (int j = 256; j < 512; ++j) s->re[j] = 0.0f;
    for (int j = 0; j < 512; ++j) s->im[j] = 0.0f;

    /* The 32 oldest ring values are the ones the next decision period
     * overwrites: they join the history. */
    for (int j = 0; j < 96; ++j) s->history[j] = s->history[j + 32];
    for (int j = 0; j < 32; ++j) s->history[96 + j] = s->ring[(s->index + j) % 128];

    voxa_complex_fft(s->re, s->im, 512);
    for (int k = 0; k < 512; ++k) {
        s->re[k] = s->re[k] * s->re[k] + s->im[k] * s->im[k];
        s->im[k] = 0.0f;
    }
    voxa_complex_fft(s->re, s->im, 512);

    /* Strongest repetition with a period of 0.48 s to 4.08 s. */
    float best = 0.0f;
    for (int k = 30; k <= 255; ++k)
        if (s->re[k] > best) best = s->re[k];
    if (s->re[0] > 0.0f) return best / s->re[0];
    return 0.0f;
}

/* ---- energy_dip_stage ----------------------------------------------------- */

void voxa_energy_dip_init(energy_dip_stage *s) {
    for (int i = 0; i < 128; ++i) s->ring[i] = 0.0f;
    s->index = 0;
}

void voxa_energy_dip_push(energy_dip_stage *s, const float *x) {
    s->ring[s->index] = mean_square(x);
    s->index = (s->index + 1) % 128;
}

float voxa_energy_dip_feature(const energy_dip_stage *s) {
    float sum = 0.0f;
    for (int i = 0; i < 128; ++i) sum += s->ring[i];
    const float a = sum * (1.0f / 128.0f);
    /* Neighbouring array positions, in storage order (the ring index plays no
     * part): a drop from above a/4 to below a/4. */
    int count = 0;
    for (int i = 1; i < 128; ++i)
        if (a > 4.0f * s->ring[i] && 4.0f * s->ring[i - 1] > a) ++count;
    return (float)count;
}

/* ---- variance_periodicity_stage ------------------------------------------- */

void voxa_variance_periodicity_init(variance_periodicity_stage *s) {
    for (int i = 0; i < 128; ++i) {
        s->ring[i] = 0.0f;
        s->previous[i] = 0.0f;
        s->before[i] = 0.0f;
    }
    s->index = 0;
}

void voxa_variance_periodicity_push(variance_periodicity_stage *s, const float *x) {
    float sum = 0.0f;
    for (int n = 0; n < 256; ++n) sum += x[n];
    const float m = sum * (1.0f / 256.0f);
    float var = 0.0f;
    for (int n = 0; n < 256; ++n) {
        const float d = x[n] - m;
        var += d * d;
    }
    s->ring[s->index] = var * (1.0f / 256.0f);
    s->index = (s->index + 1) % 128;
}

float voxa_variance_periodicity_feature(variance_periodicity_stage *s) {
    float sum = 0.0f;
    for (int i = 0; i < 128; ++i) sum += s->ring[i];
    const float a = sum * (1.0f / 128.0f);
    if (!(a > 0.0f)) return 0.0f;

    float t = 0.0f;
    for (int i = 0; i < 128; ++i) t += s->ring[i] / a;
    const float mu = t * (1.0f / 128.0f);

    for (int j = 0; j < 128; ++j) s->re[j] = s->ring[(s->index + j) % 128] / a - mu;
    for (int j = 128; j < 256; ++j) s->re[j] = 0.0f;
    for (int j = 0; j < 256; ++j) s->im[j] = 0.0f;

    voxa_complex_fft(s->re, s->im, 256);
    for (int k = 0; k < 256; ++k) {
        s->re[k] = s->re[k] * s->re[k] + s->im[k] * s->im[k];
        s->im[k] = 0.0f;
    }
    voxa_complex_fft(s->re, s->im, 256);

    /* Smooth over the last three computations; the histories keep the raw values. */
    for (int k = 0; k < 128; ++k) {
        const float c = s->re[k];
        s->re[k] = (0.5f * s->previous[k] + c) + 0.25f * s->before[k];
        s->before[k] = s->previous[k];
        s->previous[k] = c;
    }

    /* Strongest repetition with a period of 0.16 s to 2.03 s. */
    float best = 0.0f;
    for (int k = 10; k <= 127; ++k)
        if (s->re[k] > best) best = s->re[k];
    if (s->re[0] == 0.0f) return 0.0f;
    return best / s->re[0];
}
