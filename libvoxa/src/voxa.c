/* The library interface: instance layout, initialisation and the process loop.
 *
 * An instance is one caller-owned block holding, in this order and without
 * padding: the voxa_state header, the seven stage records and the classifier
 * record, the resampler record with its history, the scaled-input area, the
 * resampler input, the analysis block and the sample FIFO. The resampler
 * record and the FIFO head hold pointers but start at addresses that are only
 * 4-byte aligned, so they (and the header) are always read and written with
 * memcpy; the stage records consist of 4-byte words only. */
#include "voxa.h"
#include "voxa_internal.h"

#include <math.h>
#include <string.h>

#define STAGES_BYTES                                                                                        \
    (sizeof(tilt_stage) + sizeof(stump_classifier) + sizeof(energy_periodicity_stage) +                    \
     sizeof(energy_dip_stage) + sizeof(variance_periodicity_stage) + sizeof(flux_stage) +                  \
     sizeof(zcr_median_stage) + sizeof(zcr_skew_stage))

typedef struct layout {
    size_t tilt, classifier, energy_periodicity, energy_dip, variance_periodicity, flux, zcr_median,
        zcr_skew, resampler, scaled_input, resampler_input, block, fifo, total;
    uint32_t in_need, capacity;
} layout;

/* Offsets of every part for this rate and frame size. Returns 0 when the
 * sizes do not fit the types that hold them (absurd frame sizes). */
static int compute_layout(uint32_t sample_rate, uint32_t frame_size, layout *out) {
    size_t resampler_bytes = 0;
    uint32_t in_need = 0;
    voxa_resampler_size(sample_rate, VOXA_RATE_OUT, VOXA_BLOCK, &resampler_bytes, &in_need);
    const uint32_t larger = in_need > frame_size ? in_need : frame_size;
    if (larger > UINT32_MAX / 2u) return 0;
    const uint32_t capacity = 2u * larger;
    /* The whole block must be addressable (matters for 32-bit builds only). */
    const uint64_t whole = (uint64_t)sizeof(voxa_state) + STAGES_BYTES + resampler_bytes +
                           4u * (uint64_t)frame_size + 4u * (uint64_t)in_need + 4u * (uint64_t)VOXA_BLOCK +
                           sizeof(sample_fifo) + 4u * (uint64_t)capacity;
    if (whole > (uint64_t)SIZE_MAX) return 0;

    size_t at = sizeof(voxa_state);
    out->tilt = at;
    at += sizeof(tilt_stage);
    out->classifier = at;
    at += sizeof(stump_classifier);
    out->energy_periodicity = at;
    at += sizeof(energy_periodicity_stage);
    out->energy_dip = at;
    at += sizeof(energy_dip_stage);
    out->variance_periodicity = at;
    at += sizeof(variance_periodicity_stage);
    out->flux = at;
    at += sizeof(flux_stage);
    out->zcr_median = at;
    at += sizeof(zcr_median_stage);
    out->zcr_skew = at;
    at += sizeof(zcr_skew_stage);
    out->resampler = at;
    at += resampler_bytes;
    out->scaled_input = at;
    at += 4u * (size_t)frame_size;
    out->resampler_input = at;
    at += 4u * (size_t)in_need;
    out->block = at;
    at += 4u * (size_t)VOXA_BLOCK;
    out->fifo = at;
    at += sizeof(sample_fifo) + 4u * (size_t)capacity;
    out->total = at;
    out->in_need = in_need;
    out->capacity = capacity;
    return 1;
}

size_t voxa_query_mem_size(uint32_t sample_rate, uint32_t frame_size) {
    layout lay;
    if (!compute_layout(sample_rate, frame_size, &lay)) return 0;
    return lay.total;
}

int voxa_init(void *mem, size_t mem_size, uint32_t sample_rate, uint32_t frame_size) {
    layout lay;
    if (!mem || ((uintptr_t)mem & 3u) != 0u) return -1;
    if (!compute_layout(sample_rate, frame_size, &lay)) return -1;
    if (lay.in_need == 0u) return -1; /* unsupported rate: nothing is written */
    if (mem_size < lay.total) return -1;

    unsigned char *const base = (unsigned char *)mem;
    voxa_state st;
    memset(&st, 0, sizeof st);
    st.tilt = (tilt_stage *)(base + lay.tilt);
    st.energy_periodicity = (energy_periodicity_stage *)(base + lay.energy_periodicity);
    st.energy_dip = (energy_dip_stage *)(base + lay.energy_dip);
    st.variance_periodicity = (variance_periodicity_stage *)(base + lay.variance_periodicity);
    st.flux = (flux_stage *)(base + lay.flux);
    st.zcr_median = (zcr_median_stage *)(base + lay.zcr_median);
    st.zcr_skew = (zcr_skew_stage *)(base + lay.zcr_skew);
    st.fifo = base + lay.fifo;
    st.classifier = (stump_classifier *)(base + lay.classifier);
    st.resampler = base + lay.resampler;
    for (unsigned i = 0; i < VOXA_FEATURES; ++i) st.feature_vector[i] = 0.0f;
    st.resampler_input = (float *)(base + lay.resampler_input);
    st.block = (float *)(base + lay.block);
    st.scaled_input = (float *)(base + lay.scaled_input);

    voxa_tilt_init(st.tilt);
    voxa_energy_periodicity_init(st.energy_periodicity);
    voxa_energy_dip_init(st.energy_dip);
    voxa_variance_periodicity_init(st.variance_periodicity);
    voxa_flux_init(st.flux);
    voxa_zcr_median_init(st.zcr_median);
    voxa_zcr_skew_init(st.zcr_skew);
    voxa_classifier_init(st.classifier);
    if (voxa_resampler_init(st.resampler, sample_rate, VOXA_RATE_OUT, VOXA_BLOCK) != 0) return -1;

    sample_fifo fifo;
    fifo.slots = (float *)(base + lay.fifo + sizeof(sample_fifo));
    fifo.capacity = lay.capacity;
    fifo.write_index = 0;
    fifo.read_index = 0;
    for (uint32_t i = 0; i < fifo.capacity; ++i) fifo.slots[i] = 0.0f;
    memcpy(st.fifo, &fifo, sizeof fifo);

    st.block_counter = -24;
    st.decision = -1;
    memcpy(mem, &st, sizeof st);
    return 0;
}

static uint32_t fifo_fill(const sample_fifo *f) {
    return f->write_index >= f->read_index ? f->write_index - f->read_index
                                           : f->write_index + f->capacity - f->read_index;
}

/* Pushes count samples scaled to the 16-bit range. The samples are scaled
 * straight into the FIFO slots (the same single multiplication per sample);
 * the scaled-input area of the layout stays reserved, which keeps the block
 * size and the offsets of every part as published, and lets a count above
 * the frame size be handled without running past that area. */
static void fifo_push_scaled(sample_fifo *f, const float *samples, uint32_t count) {
    uint32_t w = f->write_index;
    for (uint32_t i = 0; i < count; ++i) {
        f->slots[w] = samples[i] * 32768.0f;
        if (++w == f->capacity) w = 0;
    }
    f->write_index = w;
}

static void fifo_pop(sample_fifo *f, float *out, uint32_t count) {
    const uint32_t first = f->capacity - f->read_index < count ? f->capacity - f->read_index : count;
    memcpy(out, f->slots + f->read_index, 4u * (size_t)first);
    memcpy(out + first, f->slots, 4u * (size_t)(count - first));
    f->read_index += count;
    if (f->read_index >= f->capacity) f->read_index -= f->capacity;
}

/* Resamples one group of input samples into an analysis block and feeds the
 * stages; every eighth block also computes the features and a decision. */
static void analyse_block(voxa_state *st, uint32_t need) {
    float *const in = st->resampler_input;

    /* Silence gate: a group that stays within one 16-bit step of zero
     * reaches the stages as exact zeros. */
    int quiet = need > 0u;
    for (uint32_t i = 0; i < need && quiet; ++i)
        if (!(fabsf(in[i]) < 1.0f)) quiet = 0;
    if (quiet)
        for (uint32_t i = 0; i < need; ++i) in[i] = 0.0f;

    float *const b = st->block;
    voxa_resampler_run(st->resampler, need, in, b);

    voxa_tilt_push(st->tilt, b);
    voxa_tilt_push(st->tilt, b + 512);
    for (int q = 0; q < 4; ++q) voxa_energy_periodicity_push(st->energy_periodicity, b + 256 * q);
    for (int q = 0; q < 4; ++q) voxa_energy_dip_push(st->energy_dip, b + 256 * q);
    for (int q = 0; q < 4; ++q) voxa_variance_periodicity_push(st->variance_periodicity, b + 256 * q);
    voxa_flux_push(st->flux, b);
    for (int q = 0; q < 4; ++q) voxa_zcr_median_push(st->zcr_median, b + 256 * q);
    for (int q = 0; q < 4; ++q) voxa_zcr_skew_push(st->zcr_skew, b + 256 * q);

    st->block_counter += 1;
    if (st->block_counter == 8) {
        float *const f = st->feature_vector;
        f[VOXA_F_LOG_TILT_SKEW] = voxa_tilt_feature(st->tilt);
        f[VOXA_F_ENERGY_PERIODICITY] = voxa_energy_periodicity_feature(st->energy_periodicity);
        f[VOXA_F_ENERGY_DIP_COUNT] = voxa_energy_dip_feature(st->energy_dip);
        f[VOXA_F_VARIANCE_PERIODICITY] = voxa_variance_periodicity_feature(st->variance_periodicity);
        f[VOXA_F_LOG_FLUX] = voxa_flux_feature(st->flux);
        f[VOXA_F_ZCR_MEDIAN_RATIO] = voxa_zcr_median_feature(st->zcr_median);
        f[VOXA_F_ZCR_SKEWNESS] = voxa_zcr_skew_feature(st->zcr_skew);
        st->decision = voxa_classify(st->classifier, f);
        st->block_counter = 0;
    }
}

int voxa_process(void *mem, const float *samples, uint32_t count) {
    voxa_state st;
    memcpy(&st, mem, sizeof st);
    sample_fifo fifo;
    memcpy(&fifo, st.fifo, sizeof fifo);

    uint32_t need = voxa_resampler_need(st.resampler);
    uint32_t done = 0;
    while (done < count) {
        /* Within the frame size given to voxa_init this is one piece; a larger
         * count is taken in pieces so that the FIFO never overflows. */
        const uint32_t room = fifo.capacity - 1u - fifo_fill(&fifo);
        const uint32_t piece = count - done < room ? count - done : room;
        fifo_push_scaled(&fifo, samples + done, piece);
        done += piece;
        while (need > 0u && fifo_fill(&fifo) >= need) {
            fifo_pop(&fifo, st.resampler_input, need);
            analyse_block(&st, need);
            need = voxa_resampler_need(st.resampler);
        }
    }

    memcpy(st.fifo, &fifo, sizeof fifo);
    memcpy(mem, &st, sizeof st);
    return st.decision;
}
