// Where a program run from the build tree finds its resources.
#include "base/app_paths.h"
#include "base/build_paths.h"

#include "testlib/testlib.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace mql;


TEST(BuildTreeRun, ResourcesComeFromTheBuildTree)
{
    EXPECT_TRUE(_running_from_build_tree());
    EXPECT_EQ(QFileInfo(resource_dir()).canonicalFilePath(),
              QFileInfo(QString::fromUtf8(MQL_BUILD_RESOURCE_DIR)).canonicalFilePath());
}
