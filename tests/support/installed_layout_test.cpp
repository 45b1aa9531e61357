// Where a program run from the build tree finds its resources and FFmpeg.
#include "base/app_paths.h"
#include "base/build_paths.h"

#include "testlib/testlib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace mql;
using mql::test::TempDir;

namespace {

// Writes a small script that only its owner can run. The execute permission is what makes it count
// as a program; its content is only a stub.
void make_executable(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Restores PATH and the current folder.
struct EnvGuard {
    QByteArray path = qgetenv("PATH");
    QString cwd = QDir::currentPath();
    // Running in the destructor, the restore also happens when a failed ASSERT leaves the test
    // early.
    ~EnvGuard()
    {
        qputenv("PATH", path);
        QDir::setCurrent(cwd);
    }
};

} // namespace

TEST(BuildTreeRun, ResourcesComeFromTheBuildTree)
{
    EXPECT_TRUE(_running_from_build_tree());
    // Canonical paths are compared, so symbolic links or different spellings of the same folder do
    // not matter.
    EXPECT_EQ(QFileInfo(resource_dir()).canonicalFilePath(),
              QFileInfo(QString::fromUtf8(MQL_BUILD_RESOURCE_DIR)).canonicalFilePath());
}

TEST(BuildTreeRun, FfmpegFromTheSearchPathButNeverFromTheCurrentFolder)
{
    EnvGuard guard;
    TempDir dir;
    QDir().mkpath(dir.qpath(QStringLiteral("cwd/bin")));
    QDir().mkpath(dir.qpath(QStringLiteral("tools")));
    // Two decoys are reachable only through the current folder, one directly and one under bin.
    // Only the copy in "tools" may ever be found through PATH.
    make_executable(dir.qpath(QStringLiteral("cwd/ffmpeg")));
    make_executable(dir.qpath(QStringLiteral("cwd/bin/ffmpeg")));
    make_executable(dir.qpath(QStringLiteral("tools/ffmpeg")));
    ASSERT_TRUE(QDir::setCurrent(dir.qpath(QStringLiteral("cwd"))));

    const QString bundled = _resource_path({QStringLiteral("ffmpeg_bin"), QStringLiteral("ffmpeg")});
    // A build tree may or may not hold a bundled FFmpeg. The expected result is that copy if it is
    // executable, and otherwise an empty string.
    const QString bundled_or_none = QFileInfo(bundled).isExecutable() ? bundled : QString();
    // Empty, "." and relative entries all name the current folder (or below it).
    for (const char* path : {".", "", ":", "bin", "./bin:."}) {
        qputenv("PATH", path);
        EXPECT_EQ(ffmpeg_path(), bundled_or_none) << "PATH=" << path;
    }
    qputenv("PATH", (".:" + dir.qpath(QStringLiteral("tools"))).toUtf8());
    // "." is skipped and the search goes on to the absolute entry. This is expected even when a
    // bundled copy exists, so PATH comes before the bundle.
    EXPECT_EQ(ffmpeg_path(), dir.qpath(QStringLiteral("tools/ffmpeg")));
}
