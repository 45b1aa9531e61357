/* Ensemble of twenty weighted decision stumps, smoothed over the scores of
 * the last four decision periods. */
#include "voxa_internal.h"

/* Feature index, threshold, polarity, weight. Polarity 1: at or above the
 * threshold votes for speech; -1: votes against. */
const voxa_stump voxa_stump_table[VOXA_STUMPS] = {
    {VOXA_F_LOG_FLUX, 5.694554f, 1.0f, 1.123807f},
    {VOXA_F_ZCR_SKEWNESS, 1.44407f, 1.0f, 0.765697f},
    {VOXA_F_ZCR_MEDIAN_RATIO, 0.844887f, -1.0f, 0.412701f},
    {VOXA_F_LOG_FLUX, 5.807882f, 1.0f, 0.42657f},
    {VOXA_F_ENERGY_PERIODICITY, 0.24544f, -1.0f, 0.458908f},
    {VOXA_F_VARIANCE_PERIODICITY, 0.200922f, -1.0f, 0.32631f},
    {VOXA_F_VARIANCE_PERIODICITY, 0.196127f, -1.0f, 0.292287f},
    {VOXA_F_LOG_FLUX, 5.82425f, 1.0f, 0.306604f},
    {VOXA_F_ZCR_MEDIAN_RATIO, 0.862523f, -1.0f, 0.262362f},
    {VOXA_F_LOG_TILT_SKEW, -10.885657f, 1.0f, 0.14712f},
    {VOXA_F_ENERGY_DIP_COUNT, 6.042284f, 1.0f, 0.084314f},
    {VOXA_F_LOG_FLUX, 5.820881f, 1.0f, 0.077929f},
    {VOXA_F_VARIANCE_PERIODICITY, 0.194203f, -1.0f, 0.046505f},
    {VOXA_F_ENERGY_DIP_COUNT, 5.974709f, 1.0f, 0.101153f},
    {VOXA_F_LOG_FLUX, 5.818805f, 1.0f, 0.023984f},
    {VOXA_F_VARIANCE_PERIODICITY, 0.194148f, -1.0f, 0.014321f},
    {VOXA_F_ZCR_MEDIAN_RATIO, 0.866923f, -1.0f, 0.045337f},
    {VOXA_F_VARIANCE_PERIODICITY, 0.194921f, -1.0f, 0.022334f},
    {VOXA_F_LOG_FLUX, 5.820068f, 1.0f, 0.015777f},
    {VOXA_F_ZCR_MEDIAN_RATIO, 0.868066f, -1.0f, 0.01912f},
};

void voxa_classifier_init(stump_classifier *c) {
    for (int i = 0; i < 4; ++i) c->score_ring[i] = 0.0f;
    c->index = 0;
}

float voxa_classifier_score(const float *features) {
    float score = 0.0f;
    for (int i = 0; i < VOXA_STUMPS; ++i) {
        const voxa_stump *row = &voxa_stump_table[i];
        /* A difference of exactly 0, or a NaN, votes as "above". */
        const float s = (features[row->feature] - row->threshold) < 0.0f ? -1.0f : 1.0f;
        score = score + (row->polarity * s) * row->weight;
    }
    return score;
}

int32_t voxa_classify(stump_classifier *c, const float *features) {
    c->score_ring[c->index] = voxa_classifier_score(features);
    c->index = (c->index + 1) % 4;
    const float total = 0.0f + c->score_ring[0] + c->score_ring[1] + c->score_ring[2] + c->score_ring[3];
    return total < 0.0f ? 0 : 1;
}
