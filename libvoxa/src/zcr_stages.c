/* The two zero-crossing stages: sign changes per quarter-block, turned into
 * the median-to-mean ratio and the skewness of the last 128 counts. */
#include "voxa_internal.h"

#include <math.h>

/* Counts the sign changes of 256 samples; zeros change nothing. */
static float count_sign_changes(int32_t *sign_state, const float *x) {
    /* State 0 means the last non-zero sample was positive, or that none was seen yet; 1 means it
       was negative. It carries over between calls, so a change at a block boundary is counted too:
       from state 0, the samples -1, 0, 2 give 2. */
    int32_t state = *sign_state;
    int count = 0;
    for (int n = 0; n < 256; ++n) {
        if (state == 1 && x[n] > 0.0f) {
            state = 0;
            ++count;
        } else if (state == 0 && x[n] < 0.0f) {
            state = 1;
            ++count;
        }
    }
    *sign_state = state;
    return (float)count;
}

void voxa_zcr_median_init(zcr_median_stage *s) {
    /* Slots not pushed yet hold 0 and enter the feature like real counts, since the sums run over
       all 128 slots. */
    for (int i = 0; i < 128; ++i) s->counts[i] = 0.0f;
    s->index = 0;
    s->sign_state = 0;
}

void voxa_zcr_median_push(zcr_median_stage *s, const float *x) {
    s->counts[s->index] = count_sign_changes(&s->sign_state, x);
    s->index = (s->index + 1) % 128;
}

float voxa_zcr_median_feature(zcr_median_stage *s) {
    float sum = 0.0f;
    for (int i = 0; i < 128; ++i) {
        s->sorted[i] = s->counts[i];
        sum += s->counts[i];
    }
    const float mean = sum * (1.0f / 128.0f);

    /* Selection sort, descending; the first of equal values wins. */
    for (int i = 0; i < 127; ++i) {
        float largest = -1e36f;
        int where = i;
        for (int j = i; j < 128; ++j) {
            if (s->sorted[j] > largest) {
                largest = s->sorted[j];
                where = j;
            }
        }
        s->sorted[where] = s->sorted[i];
        s->sorted[i] = largest;
    }

    if (mean == 0.0f) return 0.0f;
    /* In descending order the two middle values are at 63 and 64: with 64 counts of 10 and 64 of 0
       the median is 5, the mean 5 and the result 1. */
    return (s->sorted[64] + s->sorted[63]) * 0.5f / mean;
}

void voxa_zcr_skew_init(zcr_skew_stage *s) {
    for (int i = 0; i < 128; ++i) s->counts[i] = 0.0f;
    s->index = 0;
    s->sign_state = 0;
}

void voxa_zcr_skew_push(zcr_skew_stage *s, const float *x) {
    s->counts[s->index] = count_sign_changes(&s->sign_state, x);
    s->index = (s->index + 1) % 128;
}

float voxa_zcr_skew_feature(const zcr_skew_stage *s) {
    float sum = 0.0f;
    for (int i = 0; i < 128; ++i) sum += s->counts[i];
    const float mean = sum * (1.0f / 128.0f);
    float m2 = 0.0f, m3 = 0.0f;
    for (int i = 0; i < 128; ++i) {
        const float d = s->counts[i] - mean;
        m2 += d * d;
        m3 += d * d * d;
    }
    m3 = m3 * (1.0f / 128.0f);
    const float sign = m3 < 0.0f ? -1.0f : 1.0f;
    const float a = fabsf(m3);
    if (!(a > 0.0f)) return 0.0f;
    m2 = m2 * (1.0f / 128.0f);
    if (!(m2 > 0.0f)) return 0.0f;
    /* m2 * sqrt(m2) is m2 to the power 1.5. One count of 128 among zeros gives mean 1, m2 127, m3
       16002 and a skewness of about 11.18. */
    return (sign * a) / ((float)sqrt((double)m2) * m2);
}
