// Reading decimals back: the C form only, whatever the process locale.
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

namespace mql {
namespace {

// Switches the process to a decimal-comma locale, then checks a table of texts against
// read_decimal, each with its exponent flag and the wanted value or nullopt. The locale comes
// first because with a decimal point in force a locale-bound reader would pass too.
TEST(ReadDecimal, TheCFormWhateverTheLocale)
{
    // Copied into a string because a later setlocale call may overwrite the buffer its result
    // points to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // A decimal-comma locale by the platform's name for it: POSIX's (./run
    // generates it), then Windows' C runtime's ("de-DE", "German_Germany").
    const char* german = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de-DE", "German_Germany.1252", "German_Germany"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            german = name;
            break;
        }
    }
    ASSERT_NE(german, nullptr) << "no German locale (./run generates de_DE.UTF-8)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << german;
    struct Case {
        std::string text;
        bool exponent;
        std::optional<double> want;
    };
    // The flag decides "4.8e4": 48000 with it, nullopt without. The last integer is 2^53 + 1,
    // which a double cannot hold, so it rounds to the even neighbour 9007199254740992.
    const std::vector<Case> cases = {
        {"48000.000000", false, 48000.0}, {"-23.25", false, -23.25},   {".5", false, 0.5},
        {"7.", false, 7.0},               {"4.8e4", true, 48000.0},     {"4.8E+4", true, 48000.0},
        {"-2.5e-1", true, -0.25},         {"1.e2", true, 100.0},        {"4.8e4", false, std::nullopt},
        {"1e", true, std::nullopt},       {"1e+", true, std::nullopt},  {"e5", true, std::nullopt},
        {".e5", true, std::nullopt},      {"1e5.0", true, std::nullopt}, {"1e999", true, std::nullopt},
        {"23,5", false, std::nullopt},    {"+1", false, std::nullopt},  {" 1", false, std::nullopt},
        {"nan", true, std::nullopt},      {"inf", true, std::nullopt},  {"", false, std::nullopt},
        {"0.1", false, 0.1},              {"9007199254740993", false, 9007199254740992.0}};
    for (const Case& c : cases) EXPECT_EQ(read_decimal(c.text, c.exponent), c.want) << c.text;
    // LC_NUMERIC belongs to the whole process, so later tests would otherwise inherit the comma.
    std::setlocale(LC_NUMERIC, before.c_str());
}

} // namespace
} // namespace mql
