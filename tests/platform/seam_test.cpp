// Runs the platform seam's table of cases, each in a fresh temporary folder.
#include "seam_cases.h"

#include "base/platform/file_system.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using mql::platform_cases::SeamCase;

class SeamCaseTest : public ::testing::TestWithParam<SeamCase> {};

TEST_P(SeamCaseTest, Passes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(GetParam().run(dir.path().toStdString()), "");
}

INSTANTIATE_TEST_SUITE_P(Seam, SeamCaseTest, ::testing::ValuesIn(mql::platform_cases::seam_cases()),
                         [](const ::testing::TestParamInfo<SeamCase>& info) { return std::string(info.param.name); });

// The temporary folders of this machine lie on a volume that tells case apart.
TEST(SeamOnLinux, TemporaryVolumeIsCaseSensitive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(mql::platform::names_case_insensitive(dir.path().toStdString()), std::optional<bool>(false));
}

} // namespace
