// Where a program run from the build tree finds its resources, and where an
// installed one on Windows finds them and keeps its data.
#include "base/app_paths.h"
#include "base/build_paths.h"

#include "testlib/testlib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <map>

using namespace mql;


TEST(BuildTreeRun, ResourcesComeFromTheBuildTree)
{
    EXPECT_TRUE(_running_from_build_tree());
    // Canonical paths are compared, so symbolic links or different spellings of the same folder do
    // not matter.
    EXPECT_EQ(QFileInfo(resource_dir()).canonicalFilePath(),
              QFileInfo(QString::fromUtf8(MQL_BUILD_RESOURCE_DIR)).canonicalFilePath());
}

// The ZIP's layout: Marquell.exe with resources\ beside it, the data folder in the
// roaming application data that APPDATA names. A program copied into such a
// folder (names with spaces and letters beyond ASCII) reports what it sees.
TEST(InstalledLayout, OnWindowsTheResourcesSitBesideTheProgramAndTheDataUnderAppData)
{
    if (QSysInfo::productType() != QLatin1String("windows"))
        GTEST_SKIP() << "the Windows layout; the Linux package's is checked by package_scratch_root";
    test::TempDir dir;
    const QString app = dir.qpath(QStringLiteral("Program Files/Marquell Ü"));
    const QString roaming = dir.qpath(QStringLiteral("Users/Zoë Hill/AppData/Roaming"));
    ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("/resources")) && QDir().mkpath(roaming));
    const QString probe = app + QStringLiteral("/mql_paths_probe.exe");
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(MQL_PATHS_PROBE), probe));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(MQL_VOXA_LIBRARY), app + QStringLiteral("/resources/libvoxa.dll")));

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), QDir::toNativeSeparators(roaming));
    run.setProcessEnvironment(env);
    run.start(probe, {});
    ASSERT_TRUE(run.waitForFinished(60000)) << run.errorString().toStdString();
    std::map<QString, QString> seen;
    for (const QString& line : QString::fromUtf8(run.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const auto eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) seen[line.left(eq)] = line.mid(eq + 1).trimmed();
    }
    const auto same = [](const QString& a, const QString& b) {
        return QDir::cleanPath(QDir::fromNativeSeparators(a)).compare(QDir::cleanPath(QDir::fromNativeSeparators(b)),
                                                                      Qt::CaseInsensitive) == 0;
    };
    EXPECT_EQ(seen[QStringLiteral("build_tree")], QStringLiteral("0"));
    EXPECT_TRUE(same(seen[QStringLiteral("resource_dir")], app + QStringLiteral("/resources")))
        << seen[QStringLiteral("resource_dir")].toStdString();
    EXPECT_TRUE(same(seen[QStringLiteral("libvoxa")], app + QStringLiteral("/resources/libvoxa.dll")))
        << seen[QStringLiteral("libvoxa")].toStdString();
    EXPECT_TRUE(same(seen[QStringLiteral("data_dir")], roaming + QStringLiteral("/Marquell")))
        << seen[QStringLiteral("data_dir")].toStdString();
}
