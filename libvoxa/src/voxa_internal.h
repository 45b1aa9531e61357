/* Internal interfaces of libvoxa: resampler, FFT, the seven measurement stages
 * and the stump classifier. Nothing here is exported from the shared library;
 * the unit tests link the objects directly. */
#ifndef VOXA_INTERNAL_H
#define VOXA_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

/* (a Windows DLL exports only what is marked dllexport: nothing to hide there) */
#if defined(__GNUC__) && !defined(_WIN32)
#  define VOXA_HIDDEN __attribute__((visibility("hidden")))
#else
#  define VOXA_HIDDEN
#endif

/* Hot loops are built twice where the toolchain supports it: for the
 * baseline instruction set and for AVX2, chosen once when the library is
 * loaded. Both do the same float32 multiplications and additions in the same
 * order (the library is built without fused multiply-add contraction), so
 * they give the same bits. */
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(VOXA_NO_CLONES)
#  define VOXA_CLONES __attribute__((target_clones("avx2", "default")))
#else
#  define VOXA_CLONES
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- sizes of the fixed parts of an instance ---------------------------- */
#define VOXA_RATE_OUT 16000u
#define VOXA_BLOCK 1024u          /* analysis block at 16 kHz */
#define VOXA_HALF_BLOCK 512u
#define VOXA_QUARTER_BLOCK 256u
#define VOXA_RING 128u            /* quarter-blocks in a feature window */
#define VOXA_FEATURES 7u

enum {
    VOXA_F_LOG_FLUX = 0,
    VOXA_F_LOG_TILT_SKEW = 1,
    VOXA_F_ENERGY_DIP_COUNT = 2,
    VOXA_F_ZCR_SKEWNESS = 3,
    VOXA_F_ZCR_MEDIAN_RATIO = 4,
    VOXA_F_VARIANCE_PERIODICITY = 5,
    VOXA_F_ENERGY_PERIODICITY = 6
};

/* ---- polyphase resampler ------------------------------------------------ */
/* The record's fixed fields. Inside an instance it starts at an address that
 * is only 4-byte aligned, so it is always copied in and out with memcpy. */
typedef struct polyphase_resampler {
    uint32_t phases;        /* L */
    uint32_t step;          /* M */
    uint32_t out_count;
    uint32_t in_need;
    uint32_t taps;
    uint32_t history_size;
    uint32_t history_mask;
    uint32_t phase;
    uint32_t write_index;
    uint32_t pending;
    const float *coefficients;
    float *history;         /* history_size floats right behind the record */
    float held_sample;
    uint32_t primed;
} polyphase_resampler;

/* Record size in bytes (fixed fields + history) and input samples per run;
 * 0 and 0 for an unsupported conversion. */
VOXA_HIDDEN void voxa_resampler_size(uint32_t rate_in, uint32_t rate_out, uint32_t out_count,
                                     size_t *record_size, uint32_t *in_need);
/* rec points at record_size bytes, any 4-byte alignment. 0 or -1 (nothing written). */
VOXA_HIDDEN int voxa_resampler_init(void *rec, uint32_t rate_in, uint32_t rate_out, uint32_t out_count);
VOXA_HIDDEN uint32_t voxa_resampler_need(const void *rec);
/* Consumes n = voxa_resampler_need(rec) samples, writes out_count samples. */
VOXA_HIDDEN void voxa_resampler_run(void *rec, uint32_t n, const float *input, float *output);

/* ---- FFT ------------------------------------------------------------------ */
/* In-place unnormalised DFT of n complex values, n = 2, 4, ..., 1024.
 * Returns 0, or -1 for any other n (arrays untouched). */
VOXA_HIDDEN int voxa_complex_fft(float *re, float *im, uint32_t n);

/* ---- spectral stages ---------------------------------------------------- */
typedef struct tilt_stage {
    float slopes[64];
    int32_t slope_index;
    float peaks[16];
    int32_t peak_index;
    float re[512];
    float im[512];
} tilt_stage;

typedef struct flux_stage {
    float fluxes[32];
    int32_t flux_index;
    float previous[512];
    float re[1024];
    float im[1024];
} flux_stage;

VOXA_HIDDEN void voxa_tilt_init(tilt_stage *s);
VOXA_HIDDEN void voxa_tilt_push(tilt_stage *s, const float *x);      /* 512 samples */
VOXA_HIDDEN float voxa_tilt_feature(const tilt_stage *s);           /* log_tilt_skew */
VOXA_HIDDEN void voxa_flux_init(flux_stage *s);
VOXA_HIDDEN void voxa_flux_push(flux_stage *s, const float *x);      /* 1024 samples */
VOXA_HIDDEN float voxa_flux_feature(const flux_stage *s);           /* log_flux */

/* ---- envelope stages ---------------------------------------------------- */
typedef struct energy_periodicity_stage {
    float ring[128];
    int32_t index;
    float history[128];
    float re[512];
    float im[512];
} energy_periodicity_stage;

typedef struct energy_dip_stage {
    float ring[128];
    int32_t index;
} energy_dip_stage;

typedef struct variance_periodicity_stage {
    float ring[128];
    int32_t index;
    float previous[128];
    float before[128];
    float re[256];
    float im[256];
} variance_periodicity_stage;

VOXA_HIDDEN void voxa_energy_periodicity_init(energy_periodicity_stage *s);
VOXA_HIDDEN void voxa_energy_periodicity_push(energy_periodicity_stage *s, const float *x);
VOXA_HIDDEN float voxa_energy_periodicity_feature(energy_periodicity_stage *s);
VOXA_HIDDEN void voxa_energy_dip_init(energy_dip_stage *s);
VOXA_HIDDEN void voxa_energy_dip_push(energy_dip_stage *s, const float *x);
VOXA_HIDDEN float voxa_energy_dip_feature(const energy_dip_stage *s);
VOXA_HIDDEN void voxa_variance_periodicity_init(variance_periodicity_stage *s);
VOXA_HIDDEN void voxa_variance_periodicity_push(variance_periodicity_stage *s, const float *x);
VOXA_HIDDEN float voxa_variance_periodicity_feature(variance_periodicity_stage *s);

/* ---- zero-crossing stages ----------------------------------------------- */
typedef struct zcr_median_stage {
    float counts[128];
    int32_t index;
    int32_t sign_state;
    float sorted[128];
} zcr_median_stage;

typedef struct zcr_skew_stage {
    float counts[128];
    int32_t index;
    int32_t sign_state;
} zcr_skew_stage;

VOXA_HIDDEN void voxa_zcr_median_init(zcr_median_stage *s);
VOXA_HIDDEN void voxa_zcr_median_push(zcr_median_stage *s, const float *x);
VOXA_HIDDEN float voxa_zcr_median_feature(zcr_median_stage *s);
VOXA_HIDDEN void voxa_zcr_skew_init(zcr_skew_stage *s);
VOXA_HIDDEN void voxa_zcr_skew_push(zcr_skew_stage *s, const float *x);
VOXA_HIDDEN float voxa_zcr_skew_feature(const zcr_skew_stage *s);

/* ---- stump classifier ---------------------------------------------------- */
typedef struct stump_classifier {
    float score_ring[4];
    int32_t index;
} stump_classifier;

typedef struct voxa_stump {
    int32_t feature;
    float threshold;
    float polarity;
    float weight;
} voxa_stump;

#define VOXA_STUMPS 20
VOXA_HIDDEN extern const voxa_stump voxa_stump_table[VOXA_STUMPS];

VOXA_HIDDEN void voxa_classifier_init(stump_classifier *c);
VOXA_HIDDEN float voxa_classifier_score(const float *features);     /* one period's score */
VOXA_HIDDEN int32_t voxa_classify(stump_classifier *c, const float *features);

/* ---- layout of an instance ------------------------------------------------ */
typedef struct sample_fifo {
    float *slots;
    uint32_t capacity;
    uint32_t write_index;
    uint32_t read_index;
} sample_fifo;

/* The header at the start of the caller's block. */
typedef struct voxa_state {
    tilt_stage *tilt;
    energy_periodicity_stage *energy_periodicity;
    energy_dip_stage *energy_dip;
    variance_periodicity_stage *variance_periodicity;
    flux_stage *flux;
    zcr_median_stage *zcr_median;
    zcr_skew_stage *zcr_skew;
    void *fifo;                 /* sample_fifo head, 4-byte aligned only */
    stump_classifier *classifier;
    void *resampler;            /* polyphase_resampler record, 4-byte aligned only */
    float feature_vector[VOXA_FEATURES];
    float *resampler_input;
    float *block;
    int32_t block_counter;
    float *scaled_input;
    int32_t decision;
} voxa_state;

#ifdef __cplusplus
}
#endif

#endif
