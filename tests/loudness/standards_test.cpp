/*
 * Pins the delivery standards: their limits, the verdicts these give on a measured clip, and the
 * names and codes shown for them. A verdict is true, false, or nullopt when a value it depends on
 * was not measured. One set of rows probes chosen boundaries, and another test starts from a
 * passing clip and moves one field at a time. The limits are written out again here, so a change
 * to a standard has to be made in both places. The share of speech can switch the loudness that is
 * judged, and verdict_basis has to name the one used.
 */
#include "loudness/standards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace mql {
namespace {

// NaN in a figure means not measured. There is no speech share here, so the Netflix rows are
// judged on dialog_lufs, as happens when the share is unknown.
struct VerdictCase {
    const char* standard;
    double lufs, true_peak, lra, leqm, dialog_lufs;
    std::optional<bool> expected;
};

LoudnessResult measured(const VerdictCase& c) {
    LoudnessResult r;
    r.lufs = c.lufs;
    r.true_peak = c.true_peak;
    r.lra = c.lra;
    r.leqm = c.leqm;
    r.dialog_lufs = c.dialog_lufs;
    return r;
}

class Verdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdict, FollowsTheLimitsInOrder) {
    const VerdictCase& c = GetParam();
    EXPECT_EQ(_passes_standard(measured(c), DELIVERY_STANDARDS.at(c.standard)), c.expected);
}

constexpr double N = NaN;
// The checks run in order and the first that fails or lacks its value decides. With loudness -30
// the missing peak no longer matters and the verdict is false; with -23 the peak is reached and
// its NaN gives nullopt. A missing loudness range is passed over instead. Amazon at -27 is within
// its range but fails on a peak of -1.5 against -2.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Verdict,
    ::testing::Values(
        VerdictCase{"EBU R128", -22.0, -3.0, 5.0, N, N, true},      // upper end passes
        VerdictCase{"EBU R128", -21.95, -3.0, 5.0, N, N, false},
        VerdictCase{"EBU R128", -21.96, -3.0, 5.0, N, N, false},    // judged unrounded: -21.96 is above -22.0
        VerdictCase{"EBU R128", -22.004, -3.0, 5.0, N, N, true},
        VerdictCase{"EBU R128", -24.0, -3.0, 5.0, N, N, true},      // lower end passes
        VerdictCase{"EBU R128", -24.05, -3.0, 5.0, N, N, false},
        VerdictCase{"EBU R128", -23.0, -1.0, 5.0, N, N, true},      // true peak at the limit
        VerdictCase{"EBU R128", -23.0, -0.95, 5.0, N, N, false},
        VerdictCase{"EBU R128", -23.0, -2.0, N, N, N, true},        // unmeasured range: no effect
        VerdictCase{"EBU R128", -23.0, -2.0, 20.5, N, N, false},
        VerdictCase{"EBU R128", N, -2.0, 5.0, N, N, std::nullopt},
        VerdictCase{"EBU R128", -30.0, N, 5.0, N, N, false},        // loudness decides before the peak
        VerdictCase{"EBU R128", -23.0, N, 5.0, N, N, std::nullopt},
        VerdictCase{"YouTube", -60.0, -3.0, N, N, N, true},         // no lower end
        VerdictCase{"YouTube", -13.9, -3.0, N, N, N, false},
        VerdictCase{"Netflix", -27.0, 0.0, N, N, N, std::nullopt},  // gated: dialog_lufs NaN
        VerdictCase{"Netflix", -10.0, -3.0, N, N, -27.0, true},     // integrated loudness ignored
        VerdictCase{"Amazon", -27.0, -1.5, N, N, -27.0, false},
        VerdictCase{"Cinema Trailer", N, N, N, N, N, std::nullopt},
        VerdictCase{"Cinema Trailer", N, N, N, 85.0, N, true},
        VerdictCase{"Cinema Trailer", N, N, N, 85.1, N, false},
        VerdictCase{"Theatrical", -31.0, -2.0, N, N, N, true},
        VerdictCase{"Broadcast US", -26.1, -2.0, N, N, N, false}));

// Every limit of every standard, in table order, and the verdict at each end of
// each limit: the end itself passes, just beyond fails, and a quantity the
// standard has no limit for never matters.
struct Limits {
    // An empty optional means that the standard sets no such limit. dialog_gated selects the field
    // that low and high apply to: dialog_lufs when true, lufs otherwise.
    const char* name;
    std::optional<double> low, high, tp_max, lra_max, leqm_max;
    bool dialog_gated;
};
constexpr auto open = std::nullopt;
// The rows must stand in the same order as DELIVERY_STANDARDS, because the test pairs the two by
// position.
const Limits ALL_STANDARDS[] = {
    {"EBU R128", -24.0, -22.0, -1.0, 20.0, open, false},
    {"Netflix", -29.0, -25.0, -2.0, open, open, true},
    {"Amazon", -29.0, -25.0, -2.0, open, open, true},
    {"Broadcast US", -26.0, -22.0, -2.0, open, open, false},
    {"YouTube", open, -14.0, -1.0, open, open, false},
    {"Theatrical", -31.0, -23.0, -2.0, open, open, false},
    {"Cinema Trailer", open, open, open, open, 85.0, false},
};

TEST(Standards, EveryLimitOfEveryStandard) {
    // Has to stop the test on a mismatch: the loop indexes ALL_STANDARDS by a running counter and
    // would read past its end if the other table were longer.
    ASSERT_EQ(DELIVERY_STANDARDS.size(), std::size(ALL_STANDARDS));
    std::size_t i = 0;
    for (const auto& [name, spec] : DELIVERY_STANDARDS) {
        const Limits& want = ALL_STANDARDS[i++];
        SCOPED_TRACE(want.name);
        ASSERT_EQ(name, want.name);
        const bool ranged = want.low || want.high;
        // A standard without either end, such as Cinema Trailer, must have no loudness range at
        // all, not a range with two open ends. The assertion also protects the dereference that
        // follows.
        ASSERT_EQ(spec.lufs.has_value(), ranged);
        if (ranged) {
            EXPECT_EQ(spec.lufs->low, want.low);
            EXPECT_EQ(spec.lufs->high, want.high);
        }
        EXPECT_EQ(spec.tp_max, want.tp_max);
        EXPECT_EQ(spec.lra_max, want.lra_max);
        EXPECT_EQ(spec.leqm_max, want.leqm_max);
        EXPECT_EQ(spec.dialog_gated, want.dialog_gated);

        // A clip inside every limit; the loudness the standard does not judge is far off.
        const double inside = want.low && want.high ? (*want.low + *want.high) / 2 : want.high ? *want.high - 10 : -23.0;
        // Limited quantities get values within their limits: the middle of the range for EBU R128
        // is -23, and YouTube, with no lower end, gets -24. Quantities without a limit get extreme
        // ones, such as a peak of +6 or a leqm of 120, so the pass below also proves that they are
        // ignored.
        LoudnessResult clip;
        clip.lufs = want.dialog_gated ? 0.0 : inside;
        clip.dialog_lufs = want.dialog_gated ? inside : 0.0;
        clip.true_peak = want.tp_max ? *want.tp_max - 3 : 6.0;
        clip.lra = want.lra_max ? *want.lra_max - 5 : 50.0;
        clip.leqm = want.leqm_max ? *want.leqm_max - 5 : 120.0;
        EXPECT_EQ(_passes_standard(clip, spec), true);

        // Works on a copy of the passing clip, so each probe differs from it in one field and a
        // changed verdict can come from that field alone.
        auto verdict_with = [&](double LoudnessResult::*field, double value) {
            LoudnessResult changed = clip;
            changed.*field = value;
            return _passes_standard(changed, spec);
        };
        double LoudnessResult::*judged = want.dialog_gated ? &LoudnessResult::dialog_lufs : &LoudnessResult::lufs;
        const std::pair<double LoudnessResult::*, std::optional<double>> upper_ends[] = {
            {judged, want.high},
            {&LoudnessResult::true_peak, want.tp_max},
            {&LoudnessResult::lra, want.lra_max},
            {&LoudnessResult::leqm, want.leqm_max}};
        // Each upper end is inclusive: for EBU R128 a loudness of -22.0 passes and -21.95 fails.
        // Limits the standard does not set are skipped.
        for (const auto& [field, end] : upper_ends) {
            if (!end) continue;
            EXPECT_EQ(verdict_with(field, *end), true) << "at " << *end;
            EXPECT_EQ(verdict_with(field, *end + 0.05), false) << "above " << *end;
        }
        if (want.low) {
            EXPECT_EQ(verdict_with(judged, *want.low), true) << "at " << *want.low;
            EXPECT_EQ(verdict_with(judged, *want.low - 0.05), false) << "below " << *want.low;
        } else if (ranged) {
            // Only YouTube gets here, having an upper end but no lower one.
            EXPECT_EQ(verdict_with(judged, -70.0), true) << "no lower end";
        }
    }
}

// Netflix judges a programme with 15 % dialogue or less by its integrated
// loudness against -24 +/- 2; Amazon keeps the dialogue-gated rule.
TEST(Standards, LittleDialogueIsJudgedOnTheProgramme) {
    struct Case {
        const char* what;
        const char* standard;
        double speech_pct, lufs, dialog_lufs;
        std::optional<bool> expected;
        const char* basis;
    };
    // The 15 % threshold is applied to the unrounded share, while the basis text rounds it. So
    // 15.0 and 15.2 both read "speech 15 %", but the first is judged on the programme and the
    // second on the dialogue. Without a share the text is plain "dialogue", and a standard that is
    // not gated has an empty basis.
    const std::vector<Case> cases = {
        {"1 % speech: programme loudness decides", "Netflix", 1.3, -24.0, -20.0, true, "programme, speech 1 %"},
        {"1 % speech, programme too loud", "Netflix", 1.3, -21.9, -27.0, false, "programme, speech 1 %"},
        {"1 % speech, programme at -26", "Netflix", 1.3, -26.0, -27.0, true, "programme, speech 1 %"},
        {"15 % is still the programme", "Netflix", 15.0, -23.0, -20.0, true, "programme, speech 15 %"},
        {"no speech at all: the programme", "Netflix", 0.0, -25.0, N, true, "programme, speech 0 %"},
        {"a dialogue clip keeps the dialogue gate", "Netflix", 42.0, -24.0, -20.0, false, "dialogue, speech 42 %"},
        {"just above 15 %", "Netflix", 15.2, -24.0, -27.0, true, "dialogue, speech 15 %"},
        {"no share measured: dialogue gate, undetermined", "Netflix", N, -24.0, N, std::nullopt, "dialogue"},
        {"Amazon keeps the dialogue gate", "Amazon", 1.3, -24.0, -20.0, false, "dialogue, speech 1 %"},
        {"programme NaN: undetermined", "Netflix", 1.3, N, -27.0, std::nullopt, "programme, speech 1 %"},
        {"not a dialogue-gated standard", "EBU R128", 1.3, -23.0, N, true, ""},
    };
    for (const Case& c : cases) {
        LoudnessResult r;
        r.speech_pct = c.speech_pct;
        r.lufs = c.lufs;
        r.dialog_lufs = c.dialog_lufs;
        // Peak and range lie within the limits of the three standards used here, which leaves the
        // loudness to decide the verdict.
        r.true_peak = -6.0;
        r.lra = 5.0;
        const StandardSpec& spec = DELIVERY_STANDARDS.at(c.standard);
        EXPECT_EQ(_passes_standard(r, spec), c.expected) << c.what;
        EXPECT_EQ(verdict_basis(r, spec), c.basis) << c.what;
    }
}

TEST(Standards, TableOrderAndLabels) {
    std::vector<std::string> names, codes, labels;
    for (const auto& [name, spec] : DELIVERY_STANDARDS) {
        names.push_back(name);
        codes.push_back(_standard_short_code(name));
        labels.push_back(_standard_display_label(name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"EBU R128", "Netflix", "Amazon", "Broadcast US", "YouTube",
                                               "Theatrical", "Cinema Trailer"}));
    EXPECT_EQ(codes, (std::vector<std::string>{"EBU", "NFLX", "AMZN", "USB", "YT", "THEA", "TRLR"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"EBU R128", "Netflix", "Amazon (preset)", "US Broadcast / ATSC A/85",
                                                "YouTube (reference)", "Theatrical (reference)", "Cinema Trailer"}));
    // A name outside the table gets its first four characters in upper case as its code, or fewer
    // if it is shorter.
    EXPECT_EQ(_standard_short_code("Custom"), "CUST");
    EXPECT_EQ(_standard_short_code("abc"), "ABC");
    // The input is four characters in six bytes. Cutting after four bytes would split the second
    // accented letter, and upper-casing byte by byte would leave both accented letters unchanged.
    EXPECT_EQ(_standard_short_code("\xc3\xa9t\xc3\xa9s"), "\xc3\x89T\xc3\x89S"); // whole characters
    EXPECT_EQ(_standard_display_label("Custom"), "Custom");
}

} // namespace
} // namespace mql
