/* Polyphase FIR resampler from 32000, 44100 or 48000 Hz to 16000 Hz.
 *
 * Each run produces out_count samples. The reference formulation walks the
 * history ring backwards for every output; here the ring and the run's input
 * are first laid out as one linear stretch on the stack so that the dot
 * products can be computed for several outputs at once. Every output is
 * still accumulated in float32 in exactly the reference order (newest sample
 * with coefficient `phase`, then phase + L, ...), and the ring, indices and
 * held sample end up exactly as the reference leaves them. */
#include "voxa_internal.h"
#include "voxa_tables.h"

#include <string.h>

typedef struct rate_row {
    uint32_t rate_in, rate_out, phases, step, taps;
    const float *coefficients;
} rate_row;

static const rate_row rate_table[] = {
    {32000u, 16000u, 1u, 2u, VOXA_TAPS_32000, voxa_coef_32000},
    {44100u, 16000u, 160u, 441u, VOXA_TAPS_44100, voxa_coef_44100},
    {48000u, 16000u, 1u, 3u, VOXA_TAPS_48000, voxa_coef_48000},
};

/* Upper bounds over the rate table, for the stack work areas. */
#define MAX_HISTORY 256u
#define MAX_IN 3072u
#define MAX_OUT 1024u
#define MAX_PHASE_TAPS 193u

static const rate_row *find_row(uint32_t rate_in, uint32_t rate_out) {
    for (size_t i = 0; i < sizeof rate_table / sizeof rate_table[0]; ++i)
        if (rate_table[i].rate_in == rate_in && rate_table[i].rate_out == rate_out) return &rate_table[i];
    return NULL;
}

static uint32_t history_size_for(const rate_row *row) {
    const uint32_t per_phase = row->taps / row->phases + (row->taps % row->phases != 0u);
    uint32_t size = 1u;
    while (size < per_phase) size <<= 1;
    return size;
}

static uint32_t in_need_for(const rate_row *row, uint32_t out_count) {
    const uint64_t whole = (uint64_t)out_count * row->step / row->phases;
    return (uint32_t)whole + (row->step % row->phases != 0u);
}

/* The work areas are sized for one analysis block of the supported rates. */
static int supported(const rate_row *row, uint32_t out_count) {
    return row && out_count >= 1u && out_count <= MAX_OUT && in_need_for(row, out_count) <= MAX_IN &&
           history_size_for(row) <= MAX_HISTORY;
}

void voxa_resampler_size(uint32_t rate_in, uint32_t rate_out, uint32_t out_count, size_t *record_size,
                         uint32_t *in_need) {
    const rate_row *row = find_row(rate_in, rate_out);
    if (!supported(row, out_count)) {
        *record_size = 0;
        *in_need = 0;
        return;
    }
    *record_size = sizeof(polyphase_resampler) + 4u * (size_t)history_size_for(row);
    *in_need = in_need_for(row, out_count);
}

int voxa_resampler_init(void *rec, uint32_t rate_in, uint32_t rate_out, uint32_t out_count) {
    const rate_row *row = find_row(rate_in, rate_out);
    if (!supported(row, out_count)) return -1;
    polyphase_resampler r;
    memset(&r, 0, sizeof r);
    r.phases = row->phases;
    r.step = row->step;
    r.out_count = out_count;
    r.in_need = in_need_for(row, out_count);
    r.taps = row->taps;
    r.history_size = history_size_for(row);
    r.history_mask = r.history_size - 1u;
    r.phase = 0;
    r.write_index = 0;
    r.pending = 0;
    r.coefficients = row->coefficients;
    r.history = (float *)((unsigned char *)rec + sizeof(polyphase_resampler));
    r.held_sample = 0.0f;
    r.primed = 0;
    for (uint32_t i = 0; i < r.history_size; ++i) r.history[i] = 0.0f;
    memcpy(rec, &r, sizeof r);
    return 0;
}

uint32_t voxa_resampler_need(const void *rec) {
    polyphase_resampler r;
    memcpy(&r, rec, sizeof r);
    return r.in_need - r.pending;
}

/* The coefficients that meet the samples of one output, newest sample first:
 * c[0], c[stride], ... (count values) for phase `phase`. */
typedef struct coef_run {
    const float *c;
    uint32_t stride;
    uint32_t count;
} coef_run;

static coef_run coefficients_for(const polyphase_resampler *r, uint32_t phase) {
    coef_run run;
    const uint32_t L = r->phases;
    if (r->coefficients == voxa_coef_44100 && L == VOXA_PHASES_44100) {
        /* Phase L starts at coefficient L, the second entry of row 0. */
        const uint32_t row = phase % L, skip = phase / L;
        run.c = &voxa_coef_44100_by_phase[row][skip];
        run.stride = 1;
        run.count = (r->taps - row + L - 1u) / L - skip;
    } else {
        run.c = r->coefficients + phase;
        run.stride = L;
        run.count = phase < r->taps ? (r->taps - phase + L - 1u) / L : 0u;
    }
    return run;
}

#if defined(__GNUC__)
typedef float v8f __attribute__((vector_size(32)));
/* Unaligned vector access through memcpy (macros, so that no function takes
 * or returns a vector type in the baseline build). */
#  define LOAD8(v, p) memcpy(&(v), (p), sizeof(v8f))
#  define STORE8(p, v) memcpy((p), &(v), sizeof(v8f))
#endif

/* Outputs j0 .. out_count-1 of an integer-step conversion (L = 1) in phase 1:
 * out[j] = sum over m of c[1 + m] * lin[pos0 + M (j - j0) - m]. The linear
 * stretch is split into its M residue streams so that consecutive outputs
 * read consecutive floats; each lane keeps its own accumulator in m order. */
VOXA_CLONES
static void integer_step_kernel(const float *c, uint32_t count, const float *streams, const uint32_t *off,
                                uint32_t n_out, float *out) {
    uint32_t d = 0;
#if defined(__GNUC__)
    for (; d + 32u <= n_out; d += 32u) {
        v8f a0 = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, a1 = a0, a2 = a0, a3 = a0;
        for (uint32_t m = 0; m < count; ++m) {
            const float *p = streams + off[m] + d;
            const float cm = c[m];
            const v8f cv = {cm, cm, cm, cm, cm, cm, cm, cm};
            v8f x0, x1, x2, x3;
            LOAD8(x0, p);
            LOAD8(x1, p + 8);
            LOAD8(x2, p + 16);
            LOAD8(x3, p + 24);
            a0 = a0 + cv * x0;
            a1 = a1 + cv * x1;
            a2 = a2 + cv * x2;
            a3 = a3 + cv * x3;
        }
        STORE8(out + d, a0);
        STORE8(out + d + 8, a1);
        STORE8(out + d + 16, a2);
        STORE8(out + d + 24, a3);
    }
    for (; d + 8u <= n_out; d += 8u) {
        v8f a0 = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        for (uint32_t m = 0; m < count; ++m) {
            const float cm = c[m];
            const v8f cv = {cm, cm, cm, cm, cm, cm, cm, cm};
            v8f x0;
            LOAD8(x0, streams + off[m] + d);
            a0 = a0 + cv * x0;
        }
        STORE8(out + d, a0);
    }
#endif
    for (; d < n_out; ++d) {
        float acc = 0.0f;
        for (uint32_t m = 0; m < count; ++m) acc += c[m] * streams[off[m] + d];
        out[d] = acc;
    }
}

static void run_integer_step(const polyphase_resampler *r, const float *lin, uint32_t lin_len, uint32_t pos0,
                             uint32_t j0, float *output) {
    const uint32_t M = r->step, n_out = r->out_count - j0;
    const uint32_t count = r->taps - 1u;
    float streams[MAX_HISTORY + MAX_IN + 4u];
    const uint32_t qlen = (lin_len + M - 1u) / M;
    for (uint32_t q = 0; q < M; ++q) {
        float *const stream = streams + q * qlen;
        for (uint32_t i = 0, t = q; t < lin_len; ++i, t += M) stream[i] = lin[t];
    }
    uint32_t off[MAX_PHASE_TAPS];
    for (uint32_t m = 0; m < count; ++m) {
        const uint32_t t0 = pos0 - m;
        off[m] = (t0 % M) * qlen + t0 / M;
    }
    integer_step_kernel(r->coefficients + 1, count, streams, off, n_out, output + j0);
}

/* Any phase pattern: four outputs at a time, each with its own coefficients. */
static void run_general(const polyphase_resampler *r, const float *lin, const uint32_t *phase_of,
                        const uint32_t *pos_of, uint32_t j0, uint32_t j1, float *output) {
    uint32_t j = j0;
    for (; j + 4u <= j1; j += 4u) {
        coef_run k[4];
        const float *x[4];
        float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        uint32_t common = UINT32_MAX;
        int unit = 1;
        for (int q = 0; q < 4; ++q) {
            k[q] = coefficients_for(r, phase_of[j + q]);
            x[q] = lin + pos_of[j + q];
            if (k[q].count < common) common = k[q].count;
            if (k[q].stride != 1u) unit = 0;
        }
        if (unit) {
            const float *c0 = k[0].c, *c1 = k[1].c, *c2 = k[2].c, *c3 = k[3].c;
            const float *x0 = x[0], *x1 = x[1], *x2 = x[2], *x3 = x[3];
            float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
            for (uint32_t m = 0; m < common; ++m) {
                s0 += c0[m] * x0[-(ptrdiff_t)m];
                s1 += c1[m] * x1[-(ptrdiff_t)m];
                s2 += c2[m] * x2[-(ptrdiff_t)m];
                s3 += c3[m] * x3[-(ptrdiff_t)m];
            }
            acc[0] = s0;
            acc[1] = s1;
            acc[2] = s2;
            acc[3] = s3;
        } else {
            common = 0;
        }
        for (int q = 0; q < 4; ++q) {
            float s = acc[q];
            for (uint32_t m = common; m < k[q].count; ++m) s += k[q].c[(size_t)m * k[q].stride] * x[q][-(ptrdiff_t)m];
            output[j + q] = s;
        }
    }
    for (; j < j1; ++j) {
        const coef_run k = coefficients_for(r, phase_of[j]);
        const float *x = lin + pos_of[j];
        float s = 0.0f;
        for (uint32_t m = 0; m < k.count; ++m) s += k.c[(size_t)m * k.stride] * x[-(ptrdiff_t)m];
        output[j] = s;
    }
}

/* Fractional conversions (L > 1): outputs j and j + L use the same phase and
 * read samples exactly M apart (one full turn of the phase accumulator takes
 * in M samples). Eight such outputs b, b + L, ..., b + 7L form the lanes of
 * one vector, read from a copy of the linear stretch transposed so that
 * rows[k][q] = lin[k + M q]. Each lane accumulates in m order on its own. */
#define LANES 8u
#define MAX_STEP 441u
#define MAX_ROWS (MAX_HISTORY + MAX_STEP + 2u)
#define MAX_GROUPS 160u   /* the largest L of the rate table */

typedef struct lane_group {
    const float *c;
    uint32_t stride;
    uint32_t count;
    uint32_t pos;   /* row of the newest sample of lane 0 */
} lane_group;

VOXA_CLONES
static void lane_group_kernel(const float *rows, const lane_group *groups, uint32_t n_groups, float *results) {
    uint32_t g = 0;
#if defined(__GNUC__)
    for (; g + 4u <= n_groups; g += 4u) {
        const lane_group *k = groups + g;
        uint32_t common = k[0].count;
        for (int q = 1; q < 4; ++q)
            if (k[q].count < common) common = k[q].count;
        v8f a[4];
        for (int q = 0; q < 4; ++q) a[q] = (v8f){0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        const float *c0 = k[0].c, *c1 = k[1].c, *c2 = k[2].c, *c3 = k[3].c;
        const size_t s0 = k[0].stride, s1 = k[1].stride, s2 = k[2].stride, s3 = k[3].stride;
        const float *r0 = rows + (size_t)k[0].pos * LANES, *r1 = rows + (size_t)k[1].pos * LANES;
        const float *r2 = rows + (size_t)k[2].pos * LANES, *r3 = rows + (size_t)k[3].pos * LANES;
        for (uint32_t m = 0; m < common; ++m) {
            const ptrdiff_t back = -(ptrdiff_t)m * (ptrdiff_t)LANES;
            v8f x0, x1, x2, x3;
            LOAD8(x0, r0 + back);
            LOAD8(x1, r1 + back);
            LOAD8(x2, r2 + back);
            LOAD8(x3, r3 + back);
            const float e0 = c0[m * s0], e1 = c1[m * s1], e2 = c2[m * s2], e3 = c3[m * s3];
            a[0] = a[0] + (v8f){e0, e0, e0, e0, e0, e0, e0, e0} * x0;
            a[1] = a[1] + (v8f){e1, e1, e1, e1, e1, e1, e1, e1} * x1;
            a[2] = a[2] + (v8f){e2, e2, e2, e2, e2, e2, e2, e2} * x2;
            a[3] = a[3] + (v8f){e3, e3, e3, e3, e3, e3, e3, e3} * x3;
        }
        for (int q = 0; q < 4; ++q) {
            const float *r = rows + (size_t)k[q].pos * LANES;
            for (uint32_t m = common; m < k[q].count; ++m) {
                const float e = k[q].c[m * k[q].stride];
                v8f x;
                LOAD8(x, r - (ptrdiff_t)m * (ptrdiff_t)LANES);
                a[q] = a[q] + (v8f){e, e, e, e, e, e, e, e} * x;
            }
            STORE8(results + (size_t)(g + q) * LANES, a[q]);
        }
    }
#endif
    for (; g < n_groups; ++g) {
        const lane_group *k = groups + g;
        for (uint32_t q = 0; q < LANES; ++q) {
            float acc = 0.0f;
            for (uint32_t m = 0; m < k->count; ++m)
                acc += k->c[m * k->stride] * rows[(size_t)(k->pos - m) * LANES + q];
            results[(size_t)g * LANES + q] = acc;
        }
    }
}

/* Outputs j0 .. out_count-1 of a fractional conversion; 0 when the run does
 * not fit the lane layout (the caller then takes the general path). */
static int run_lanes(const polyphase_resampler *r, const float *lin, uint32_t avail, const uint32_t *phase_of,
                     const uint32_t *pos_of, uint32_t j0, float *output) {
    const uint32_t L = r->phases, M = r->step, n_out = r->out_count;
    if (M > MAX_STEP || L > MAX_GROUPS || (uint64_t)L * LANES < n_out || j0 >= n_out) return 0;
    lane_group groups[MAX_GROUPS];
    uint32_t n_groups = 0, rows_needed = 0;
    for (uint32_t b = 0; b < L && b < n_out; ++b) {
        /* The first lane that is computed here fixes the group's phase and
         * position; lane 0 may be the instance's very first output, which
         * has a phase of its own and is done elsewhere. */
        uint32_t q0 = 0;
        while (b + L * q0 < j0) ++q0;
        if (b + L * q0 >= n_out) continue;
        const uint32_t j = b + L * q0;
        const coef_run k = coefficients_for(r, phase_of[j]);
        lane_group *gr = &groups[n_groups++];
        gr->c = k.c;
        gr->stride = k.stride;
        gr->count = k.count;
        gr->pos = pos_of[j] - M * q0;
        if (gr->pos + 1u > rows_needed) rows_needed = gr->pos + 1u;
        if (k.count > gr->pos + 1u) return 0; /* would read before the stretch */
    }
    if (rows_needed > MAX_ROWS) return 0;

    float rows[MAX_ROWS * LANES];
    for (uint32_t t = 0; t < rows_needed; ++t)
        for (uint32_t q = 0; q < LANES; ++q) {
            const uint32_t at = t + M * q;
            rows[t * LANES + q] = at < avail ? lin[at] : 0.0f;
        }
    float results[MAX_GROUPS * LANES];
    lane_group_kernel(rows, groups, n_groups, results);

    uint32_t g = 0;
    for (uint32_t b = 0; b < L && b < n_out; ++b) {
        uint32_t q0 = 0;
        while (b + L * q0 < j0) ++q0;
        if (b + L * q0 >= n_out) continue;
        for (uint32_t q = q0; q < LANES && b + L * q < n_out; ++q) output[b + L * q] = results[g * LANES + q];
        ++g;
    }
    return 1;
}

void voxa_resampler_run(void *rec, uint32_t n, const float *input, float *output) {
    polyphase_resampler r;
    memcpy(&r, rec, sizeof r);
    float *const hist = r.history;
    const uint32_t size = r.history_size, mask = r.history_mask, L = r.phases, M = r.step;

    uint32_t i = 0; /* next unread input sample */
    if (!r.primed) {
        r.write_index = 0;
        hist[0] = input[0];
        r.primed = 1;
        i = 1;
    }

    /* The ring oldest to newest, then every sample that may enter it in this
     * run: the held sample first, then the unread input. */
    float lin[MAX_HISTORY + MAX_IN + 1u];
    for (uint32_t t = 0; t < size; ++t) lin[t] = hist[(r.write_index + 1u + t) & mask];
    uint32_t avail = size;
    if (r.pending) lin[avail++] = r.held_sample;
    for (uint32_t t = i; t < n; ++t) lin[avail++] = input[t];

    /* Walk the phase accumulator: which phase each output uses and how many
     * samples have entered the ring before it. */
    uint32_t phase_of[MAX_OUT], pos_of[MAX_OUT];
    uint32_t phase = r.phase, entered = 0;
    for (uint32_t j = 0; j < r.out_count; ++j) {
        phase_of[j] = phase;
        pos_of[j] = size - 1u + entered;
        phase += M;
        while (phase > L) {
            phase -= L;
            ++entered;
        }
    }

    /* A caller that passed fewer samples than the run needs gets zeros in
     * their place rather than stale stack contents. */
    while (avail < size + entered) lin[avail++] = 0.0f;

    uint32_t j0 = 0;
    if (L == 1u) {
        /* Only the very first output of an instance uses phase 0. */
        if (phase_of[0] == 0u) {
            run_general(&r, lin, phase_of, pos_of, 0, 1, output);
            j0 = 1;
        }
        const uint32_t last = pos_of[r.out_count - 1u] + 1u;
        run_integer_step(&r, lin, last, pos_of[j0], j0, output);
    } else {
        uint32_t first = 0;
        if (phase_of[0] == 0u) {  /* the instance's very first output */
            run_general(&r, lin, phase_of, pos_of, 0, 1, output);
            first = 1;
        }
        if (!run_lanes(&r, lin, avail, phase_of, pos_of, first, output))
            run_general(&r, lin, phase_of, pos_of, first, r.out_count, output);
    }

    /* Leave the ring, its index and the held sample as the sample-by-sample
     * formulation would. */
    const uint32_t from_held = (r.pending && entered > 0u) ? 1u : 0u;
    if (from_held) r.pending = 0;
    i += entered - from_held;
    r.write_index = (r.write_index + entered) & mask;
    for (uint32_t t = 0; t < size; ++t) hist[(r.write_index - t) & mask] = lin[size - 1u + entered - t];
    r.phase = phase;
    if (i < n) {
        r.held_sample = input[i];
        r.pending = 1;
    } else {
        r.pending = 0;
    }
    memcpy(rec, &r, sizeof r);
}
