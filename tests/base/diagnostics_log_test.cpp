// Diagnostics log, crash hook, folders and start-up environment.
#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "base/diagnostics_log.h"
#include "base/startup_env.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace mql {
namespace {

// Pins down the diagnostics log's line format, trimming, behaviour on failure and use from several
// threads, then the crash hook, the data and resource folders, atomic file writes and the gRPC
// defaults. The fixture gives each log test a fresh data home, so log() and read_log_text() work
// on a file no other test has touched. A typical test prepares a log with write_all, calls log()
// and compares the bytes from read_all or the text from read_log_text. The data home and
// environment variables belong to the whole process, so these tests cannot share it in parallel.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Neither xdg nor data exists yet, which lets a test see the log create its own folders.
        data_home_ = dir_.filePath(QStringLiteral("xdg/data"));
        test::set_data_home(data_home_);
    }
    // A file that is missing or cannot be opened reads as empty, so callers notice it through
    // their size or content checks.
    static QByteArray read_all(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write_all(const QString& path, const QByteArray& bytes)
    {
        // QFile creates no folders, and the log's folder does not exist before the first write.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failure here is recorded but ends only this helper; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir_;
    QString data_home_;
};

// Matches only the prefix of an entry. The second line of a message with a line feed has no prefix
// and does not match.
const QRegularExpression ENTRY_RE(
    QStringLiteral(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[(INFO|WARNING|ERROR)\] )"));

TEST_F(LogTest, FirstWriteCreatesTheFolderAndStartsWithTheLaunchLine)
{
    EXPECT_EQ(log_file_path(), data_home_ + QStringLiteral("/Marquell/diagnostics.log"));
    // Asking for the path must not create the folder, so this check has to come before the first
    // write.
    EXPECT_FALSE(QFileInfo::exists(app_data_dir()));
    log_startup(QStringLiteral("1.0.0"));
    log(QStringLiteral("Waiting for Pro Tools..."), QStringLiteral("warning"));
    log(QStringLiteral("boom"), QStringLiteral("error"));
    // No level given means INFO. The line feed is written as it is, so four entries make five
    // lines.
    log(QStringLiteral("two\nlines"));

    const QStringList lines = QString::fromUtf8(read_all(log_file_path())).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 6);  // five lines plus the empty piece after the last line feed
    EXPECT_TRUE(ENTRY_RE.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] [INFO] === Marquell v1.0.0 launched ===")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] [WARNING] Waiting for Pro Tools...")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("] [ERROR] boom")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("] [INFO] two")));
    EXPECT_EQ(lines[4], QStringLiteral("lines"));
    EXPECT_EQ(lines[5], QString());
}

struct TrimCase {
    const char* name;
    qint64 bytes;       // size of the existing log
    int lines;          // its line count
    int expect_lines;   // lines after one more entry
    bool trimmed;
};

// Each case is a test of its own with a new fixture, so no case sees the log another one left.
class LogTrim : public LogTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(LogTrim, SizeTriggersAndLineCountDecides)
{
    const TrimCase& c = GetParam();
    // Numbered lines padded so the file has exactly c.bytes bytes.
    QByteArray existing;
    const qint64 per_line = c.bytes / c.lines;
    qint64 extra = c.bytes - per_line * c.lines;
    for (int i = 0; i < c.lines; ++i) {
        QByteArray line = QByteArray::number(i) + ' ';
        qint64 want = per_line + (extra > 0 ? 1 : 0);
        if (extra > 0) --extra;
        // The padding leaves room for the number, the space and the line feed. A case must allow
        // enough bytes per line for that: 100,000 bytes in 5000 lines give 20, of which "4999 "
        // and the line feed take 6.
        line += QByteArray(want - line.size() - 1, 'x');
        line += '\n';
        existing += line;
    }
    ASSERT_EQ(existing.size(), c.bytes);
    write_all(log_file_path(), existing);

    log(QStringLiteral("after"));
    const QByteArray now = read_all(log_file_path());
    const QList<QByteArray> lines = now.split('\n');
    // split() adds an empty piece after the last line feed, hence one more than the lines
    // expected.
    ASSERT_EQ(lines.size(), c.expect_lines + 1);
    EXPECT_TRUE(lines[c.expect_lines - 1].endsWith("] [INFO] after"));
    if (c.trimmed) {
        // Numbering starts at 0, so of 2500 lines the first one kept is 500. The space stops 500
        // from matching 5000.
        EXPECT_TRUE(lines[0].startsWith(QByteArray::number(c.lines - 2000) + ' '));
    } else {
        // Without a trim the old bytes stay exactly as they were and the entry is only appended.
        EXPECT_TRUE(now.startsWith(existing));
    }
}

// A trim needs both more than 1,000,000 bytes and more than 2000 lines, and the new entry comes on
// top of the 2000 kept. The case names become part of the test names, so they may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogTrim,
    ::testing::Values(TrimCase{"over_size_and_over_lines_keeps_last_2000", 1'000'001, 2500, 2001, true},
                      TrimCase{"over_size_with_1500_long_lines_unchanged", 1'200'000, 1500, 1501, false},
                      TrimCase{"exactly_the_size_limit_is_not_trimmed", 1'000'000, 2500, 2501, false},
                      TrimCase{"under_size_with_many_lines_is_not_trimmed", 100'000, 5000, 5001, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogTest, TrimReplacesUndecodableBytes)
{
    QByteArray existing;
    // 2100 lines of 502 bytes are 1,054,200 bytes, over both limits. The byte 0xFF never occurs in
    // valid UTF-8.
    for (int i = 0; i < 2100; ++i) existing += QByteArray(500, 'a') + "\xff\n";
    write_all(log_file_path(), existing);
    log(QStringLiteral("after"));
    const QString text = QString::fromUtf8(read_all(log_file_path()));
    EXPECT_EQ(text.count(QLatin1Char('\n')), 2001);
    EXPECT_TRUE(text.contains(QChar(0xFFFD)));
}

TEST_F(LogTest, UnwritableDataFolderIsSilentAndReadsAsNothingRecorded)
{
    // A plain file where the data home's parent folder should be: nothing can be created.
    const QString blocker = dir_.filePath(QStringLiteral("blocker"));
    write_all(blocker, "x");
    test::set_data_home(blocker + QStringLiteral("/data"));
    log(QStringLiteral("lost"));
    log_startup(QStringLiteral("1.0.0"));
    EXPECT_FALSE(QFileInfo::exists(log_file_path()));
    // A log that does not exist reads as this sentence, not as an empty text.
    EXPECT_EQ(read_log_text(), QStringLiteral("(no diagnostics recorded yet)"));
}

TEST_F(LogTest, ConcurrentWritersNeverInterleaveEvenWhileTrimming)
{
    // A log over both limits whose last 2000 lines alone stay over the size limit,
    // so that every write below trims before appending.
    QByteArray filler;
    // Each line has 808 bytes: 2,020,000 in all, and still 1,616,000 in the last 2000 lines.
    for (int i = 0; i < 2500; ++i) filler += "filler " + QByteArray(800, 'f') + '\n';
    write_all(log_file_path(), filler);

    const QString payload(300, QLatin1Char('p'));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // `t` is captured by value because the loop changes it while the threads already run.
            for (int i = 0; i < 25; ++i) log(QStringLiteral("t%1 i%2 ").arg(t).arg(i) + payload);
        });
    for (auto& th : threads) th.join();

    const QStringList lines = read_log_text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Whatever the order of the writers, the last write keeps 2000 lines and adds its own.
    EXPECT_EQ(lines.size(), 2001);
    int entries = 0;
    for (const QString& line : lines) {
        // Trims drop the oldest lines, which are filler: 100 writes cannot use up 2500 of them, so
        // no entry may be missing. A torn entry would fail the prefix or the payload check.
        if (line.startsWith(QStringLiteral("filler "))) continue;
        ASSERT_TRUE(ENTRY_RE.match(line).hasMatch()) << line.left(80).toStdString();
        ASSERT_TRUE(line.endsWith(payload)) << line.left(80).toStdString();
        ++entries;
    }
    EXPECT_EQ(entries, 100);
}

TEST_F(LogTest, ReadLogTextReplacesUndecodableBytes)
{
    // 0xC3 opens a two-byte character, but 0x28 is a plain bracket and cannot complete it.
    write_all(log_file_path(), "ok \xc3\x28 end\n");
    const QString text = read_log_text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("ok ")));
    EXPECT_TRUE(text.contains(QChar(0xFFFD)));
}

// ---- crash hook ------------------------------------------------------------------

[[noreturn]] void previous_handler()
{
    // EXPECT_DEATH looks for this text in the child's error output, which proves that the hook
    // passed control on.
    std::cerr << "previous handler ran" << std::endl;
    // A terminate handler must not return.
    std::abort();
}

TEST_F(LogTest, CrashHookLogsTheExceptionThenRunsThePreviousHandler)
{
    // "fast" forks without re-running the fixture; where there is no fork (Windows)
    // the child is the test program started again, running this test with a
    // fixture and data folder of its own: it is told this test's data folder
    // (and keeps it when it gets here itself).
    GTEST_FLAG_SET(death_test_style, "fast");
    if (!qEnvironmentVariableIsSet("MQL_CRASH_TEST_DATA_HOME")) qputenv("MQL_CRASH_TEST_DATA_HOME", data_home_.toUtf8());
    // The block runs in a child process, so its terminate handlers never reach this one; only the
    // log file carries over. The previous handler is set before the hook is installed, so that the
    // hook can find it. The exception is thrown in a thread of its own because leaving a thread's
    // function calls std::terminate, whereas the test framework could catch one thrown in the test
    // body.
    EXPECT_DEATH(
        {
            test::set_data_home(qEnvironmentVariable("MQL_CRASH_TEST_DATA_HOME"));
            std::set_terminate(previous_handler);
            install_crash_handler();
            std::thread([] { throw std::runtime_error("disk on fire"); }).join();
        },
        "previous handler ran");
    qunsetenv("MQL_CRASH_TEST_DATA_HOME");
    const QString text = read_log_text();
    const auto at = text.indexOf(QStringLiteral("[ERROR] UNHANDLED EXCEPTION:\n"));
    ASSERT_GE(at, 0) << text.toStdString();
    // The checks look only at what follows the heading, so earlier log text cannot satisfy them.
    const QString entry = text.mid(at);
    EXPECT_TRUE(entry.contains(QStringLiteral("std::runtime_error: disk on fire"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("Call stack:"))) << entry.toStdString();
}

// ---- folders and files -------------------------------------------------------------

TEST_F(LogTest, RelativeDataHomeFallsBackToTheHomeFolder)
{
    if (!test::data_home_is_xdg()) GTEST_SKIP() << "XDG_DATA_HOME names the data folder's parent only on Linux";
    // The XDG rules accept only absolute paths, so a relative one counts as if the variable were
    // unset; both ways must give the same folder.
    qputenv("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ(app_data_dir(), QDir::homePath() + QStringLiteral("/.local/share/Marquell"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(app_data_dir(), QDir::homePath() + QStringLiteral("/.local/share/Marquell"));
}

TEST_F(LogTest, AtomicWriteCreatesParentsReplacesAndKeepsOldOnFailure)
{
    const QString path = dir_.filePath(QStringLiteral("a/b/settings.json"));
    ASSERT_TRUE(write_file_atomically(path, "{\"v\": 1}"));
    // The second write meets an existing file and must replace it whole.
    ASSERT_TRUE(write_file_atomically(path, "{\"v\": 2}"));
    EXPECT_EQ(read_all(path), QByteArray("{\"v\": 2}"));
    // The target is a folder: the write fails and leaves it alone.
    const QString folder = dir_.filePath(QStringLiteral("a/b"));
    EXPECT_FALSE(write_file_atomically(folder, "x"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Also shows that the earlier writes left no temporary file beside settings.json.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("settings.json")});
}

TEST_F(LogTest, ResourcePathJoinsPiecesBelowTheResourceFolder)
{
    // The expected path uses the platform's own separators, so on Windows the pieces are joined by
    // backslashes.
    EXPECT_EQ(resource_path({QStringLiteral("ffmpeg_bin"), QStringLiteral("ffmpeg")}),
              QDir::toNativeSeparators(resource_dir() + QStringLiteral("/ffmpeg_bin/ffmpeg")));
    EXPECT_TRUE(QFileInfo(resource_dir()).isDir());
}

// ---- gRPC environment ----------------------------------------------------------------

TEST(StartupEnvironment, GrpcDefaultsOnlyWhereUnset)
{
    // The two rounds swap which variables are set, so each one is seen both kept and given its
    // default.
    qputenv("GRPC_VERBOSITY", "DEBUG");
    qunsetenv("GRPC_ENABLE_FORK_SUPPORT");
    qputenv("GRPC_TRACE", "api");
    set_grpc_environment_defaults();
    EXPECT_EQ(qgetenv("GRPC_VERBOSITY"), QByteArray("DEBUG"));
    EXPECT_EQ(qgetenv("GRPC_ENABLE_FORK_SUPPORT"), QByteArray("1"));
    EXPECT_EQ(qgetenv("GRPC_TRACE"), QByteArray("api"));

    qunsetenv("GRPC_VERBOSITY");
    qunsetenv("GRPC_TRACE");
    // A value of 0 is still a value: it must not be taken for unset and replaced by 1.
    qputenv("GRPC_ENABLE_FORK_SUPPORT", "0");
    set_grpc_environment_defaults();
    EXPECT_EQ(qgetenv("GRPC_VERBOSITY"), QByteArray("NONE"));
    // Set to nothing (Windows keeps no empty variable: there it stays unset, no tracing either way).
    if (QSysInfo::productType() != QLatin1String("windows")) {
        // qgetenv() returns the same empty bytes for unset and for empty, so being set has to be
        // asked separately.
        EXPECT_TRUE(qEnvironmentVariableIsSet("GRPC_TRACE"));
    }
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("GRPC_TRACE"));
    EXPECT_EQ(qgetenv("GRPC_ENABLE_FORK_SUPPORT"), QByteArray("0"));
}

} // namespace
} // namespace mql
