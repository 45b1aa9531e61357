/*
 * Pins the JSON form of a loudness result: which keys are written and in what order, and what
 * happens to values that were not measured. An unmeasured number is written as null, while some
 * optional fields are left out until they are set, and an error record shrinks to four keys.
 */
#include "loudness/loudness_result.h"

#include <gtest/gtest.h>

namespace mql {
namespace {

// ordered_json iterates in insertion order, so comparing the returned vector also checks the order
// of the fields.
std::vector<std::string> keys(const nlohmann::ordered_json& j) {
    std::vector<std::string> k;
    for (const auto& [key, value] : j.items()) k.push_back(key);
    return k;
}

TEST(LoudnessResultJson, ErrorRecordHasExactlyFourFields) {
    const auto r = LoudnessResult::make_error("Dx_04", "DX", "/a/Dx_04.L.wav", "");
    EXPECT_TRUE(r.is_error()); // an empty message still makes an error record
    EXPECT_EQ(keys(loudness_result_to_json(r)), (std::vector<std::string>{"name", "track", "file", "error"}));
}

TEST(LoudnessResultJson, UnmeasuredValuesAndAbsentFields) {
    LoudnessResult r;
    r.name = "Clip";
    r.lra = 4.5;
    r.wf_max = {0.5f};
    r.wf_min = {-0.5f};
    // The NaN sits inside a nested pair, so the change to null has to reach into the arrays too.
    r.st_data = {{0.1, NaN}};
    const auto j = loudness_result_to_json(r);
    EXPECT_FALSE(r.is_error());
    EXPECT_TRUE(j["lufs"].is_null());
    EXPECT_EQ(j["lra"], 4.5);
    EXPECT_FALSE(j.contains("dialnorm"));
    EXPECT_FALSE(j.contains("bwf_time_ref"));
    EXPECT_FALSE(j.contains("error"));
    EXPECT_TRUE(j["st_data"][0][1].is_null());
    // Once set, both fields take their place between ch_labels and fps. The list below has neither
    // info nor error, as both are still unset.
    r.dialnorm = -24;
    r.bwf_time_ref = 172800000ull;
    const auto k = keys(loudness_result_to_json(r));
    EXPECT_EQ(k, (std::vector<std::string>{"name", "track", "file", "duration", "sample_rate", "channels",
                                           "bit_depth", "lufs", "lra", "true_peak", "leqm", "peak_time", "wf_max",
                                           "wf_min", "start_tc", "st_data", "clip_count", "ch_peaks_db", "ch_labels",
                                           "dialnorm", "bwf_time_ref", "fps", "dialog_lufs", "dialog_info",
                                           "speech_pct"}));
    EXPECT_TRUE(loudness_result_to_json(r)["speech_pct"].is_null());
    r.speech_pct = 8.0;
    r.info = "a note";
    const auto j2 = loudness_result_to_json(r);
    EXPECT_EQ(j2["speech_pct"], 8.0);
    EXPECT_EQ(j2["info"], "a note");  // only when there is something to say
}

} // namespace
} // namespace mql
