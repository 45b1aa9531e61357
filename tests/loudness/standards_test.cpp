#include "loudness/standards.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mql {
namespace {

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
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Verdict,
    ::testing::Values(
        VerdictCase{"EBU R128", -22.0, -3.0, 5.0, N, N, true},      // upper end passes
        VerdictCase{"EBU R128", -21.95, -3.0, 5.0, N, N, false},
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
    EXPECT_EQ(_standard_short_code("Custom"), "CUST");
    EXPECT_EQ(_standard_short_code("abc"), "ABC");
    EXPECT_EQ(_standard_short_code("\xc3\xa9t\xc3\xa9s"), "\xc3\x89T\xc3\x89S"); // whole characters
    EXPECT_EQ(_standard_display_label("Custom"), "Custom");
}

} // namespace
} // namespace mql
