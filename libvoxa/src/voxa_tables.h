/* Read-only tables of libvoxa. The filter coefficients, windows and FFT
 * rotation steps and rotations are generated at build time by
 * tools/gen_tables.cpp. */
#ifndef VOXA_TABLES_H
#define VOXA_TABLES_H

#include "voxa_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VOXA_TAPS_32000 129
#define VOXA_TAPS_44100 28225
#define VOXA_TAPS_48000 193
#define VOXA_PHASES_44100 160
#define VOXA_PHASE_TAPS_44100 177   /* longest phase of the 44100 Hz filter */

/* Kaiser-windowed sinc low-pass filters in natural order. */
VOXA_HIDDEN extern const float voxa_coef_32000[VOXA_TAPS_32000];
VOXA_HIDDEN extern const float voxa_coef_44100[VOXA_TAPS_44100];
VOXA_HIDDEN extern const float voxa_coef_48000[VOXA_TAPS_48000];
/* The 44100 Hz filter regrouped by phase: row p holds coefficients
 * p, p + 160, p + 320, ... (the same values, contiguous for the dot product).
 * Rows p < 65 have 177 entries, the others 176 (the last slot is 0 and unused). */
VOXA_HIDDEN extern const float voxa_coef_44100_by_phase[VOXA_PHASES_44100][VOXA_PHASE_TAPS_44100];

/* Analysis windows 0.54 - 0.46 cos(2 pi (n + 0.5) / N). */
VOXA_HIDDEN extern const float voxa_window_512[512];
VOXA_HIDDEN extern const float voxa_window_1024[1024];

/* FFT rotation steps exp(-2 pi i / (N >> s)) for N = 2^(10 - r): [r][s]. */
VOXA_HIDDEN extern const float voxa_fft_step_cos[10][10];
VOXA_HIDDEN extern const float voxa_fft_step_sin[10][10];
/* The rotations of one stage, w_0 = 1, w_(j+1) = w_j * step in float32, for
 * j < span / 2 and spans 4 .. 1024: span S from entry S / 2 - 2 on. */
#define VOXA_FFT_ROTATIONS 1022
VOXA_HIDDEN extern const float voxa_fft_rotation_re[VOXA_FFT_ROTATIONS];
VOXA_HIDDEN extern const float voxa_fft_rotation_im[VOXA_FFT_ROTATIONS];

#ifdef __cplusplus
}
#endif

#endif
