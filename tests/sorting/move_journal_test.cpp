// The move journal: a move killed at any moment loses no recording, leaves none
// twice and no temporary file behind, and the next start tells of it once.
#include "sorting/move_journal.h"

#include "base/diagnostics_log.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <thread>

using namespace mql;
using test::read_file;
using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;

namespace {

int lines_of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return static_cast<int>(f.readAll().count('\n'));
}

// Every regular file below `dir`, by the take it holds (its last bytes).
void contents(const fs::path& dir, std::map<std::string, int>& seen, std::vector<std::string>& names)
{
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const std::string bytes = read_file(e.path());
        ++seen[bytes.size() > 16 ? bytes.substr(bytes.size() - 16) : bytes];
        names.push_back(e.path().filename().string());
    }
}

} // namespace

TEST(MoveJournal, AMoveKilledAtRandomPointsLosesNothingAndIsToldOnce)
{
    constexpr int FILES = 6;
    std::mt19937 rng(std::random_device{}());
    int told = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir src, dest, data;
        const QString journal = QDir(QString::fromStdString(data.root())).filePath(QStringLiteral("move_journal.jsonl"));
        QStringList args{journal, QString::fromStdString(dest.root())};
        std::map<std::string, int> originals;
        for (int i = 0; i < FILES; ++i) {
            std::string bytes(3 * 1024 * 1024, static_cast<char>('a' + i));
            bytes += "take " + std::to_string(i);
            write_file(src.root_path() / ("Take_" + std::to_string(i) + ".wav"), bytes);
            originals[bytes.substr(bytes.size() - 16)] = 1;
            args << QString::fromStdString(src.path("Take_" + std::to_string(i) + ".wav"));
        }
        // Killed after a random number of journal lines and a random moment more.
        const int after_lines = std::uniform_int_distribution<int>(1, FILES * 2)(rng);
        const int extra_ms = std::uniform_int_distribution<int>(0, 25)(rng);
        QProcess probe;
        probe.start(QStringLiteral(MQL_MOVE_PROBE), args);
        ASSERT_TRUE(probe.waitForStarted(10000));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (probe.state() != QProcess::NotRunning && lines_of(journal) < after_lines &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(extra_ms));
        // Another instance starting meanwhile leaves the running move alone.
        EXPECT_FALSE(recover_interrupted_move(journal));
        probe.kill();
        probe.waitForFinished(10000);
        const bool finished = probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;

        const std::optional<InterruptedMove> move = recover_interrupted_move(journal);
        std::map<std::string, int> seen;
        std::vector<std::string> names;
        contents(src.root_path(), seen, names);
        contents(dest.root_path(), seen, names);
        EXPECT_EQ(seen, originals);  // every recording exactly once
        for (const std::string& n : names) EXPECT_EQ(n.find(".part-"), std::string::npos) << n;
        int in_dest = 0;
        for (const auto& e : fs::recursive_directory_iterator(dest.root_path())) in_dest += e.is_regular_file() ? 1 : 0;
        // A kill that comes after the journal was closed, as the probe ends, finds
        // a completed move: nothing to tell, and every file in place.
        if (finished || !move) {
            EXPECT_FALSE(move);
            EXPECT_EQ(in_dest, FILES);
            continue;
        }
        ASSERT_TRUE(move);
        ++told;
        EXPECT_EQ(move->total, FILES);
        EXPECT_EQ(move->moved, in_dest);
        const auto native = [](const std::string& p) {  // the paths as the system writes them
            return QDir::toNativeSeparators(QString::fromStdString(p)).toStdString();
        };
        EXPECT_EQ(move->message.toStdString(),
                  "A move into " + native(dest.root()) + " was interrupted: " + std::to_string(in_dest) +
                      " of 6 files were moved; the list is in the diagnostics log; reopen the session in Pro Tools\n\n" +
                      native("/Sessions/Reel 1.ptx"));
        EXPECT_FALSE(recover_interrupted_move(journal));  // told once
    }
    EXPECT_GT(told, 0);
    const QString log = read_log_text();
    EXPECT_TRUE(log.contains(QStringLiteral("File move started: 6 file(s) into ")));
    EXPECT_TRUE(log.contains(QStringLiteral("A move into ")));
}

// What a journal cut short leaves is put right: a source set aside gets its name
// back, a verified copy whose source is still there (read-only here) completes
// the move, a torn last line is ignored.
TEST(MoveJournal, RecoveryFinishesWhatIsSafeToFinish)
{
    TempDir src, dest, data;
    const QString journal = QDir(QString::fromStdString(data.root())).filePath(QStringLiteral("move_journal.jsonl"));
    write_file(src.root_path() / ".A.wav.moving-abcdefgh", "AAAA");
    write_file(src.root_path() / "B.wav", "BBBB");
    // Read-only (Windows refuses to delete such a file unless asked to clear the mark).
    fs::permissions(src.root_path() / "B.wav", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    write_file(dest.root_path() / "M" / "B.wav", "BBBB");
    write_file(dest.root_path() / "M" / ".C.wav.part-0123abcd", "CC");
    write_file(src.root_path() / "C.wav", "CCCC");
    {
        // The move's process ends without finishing (its journal is closed as the
        // system closes a killed process's files, and left in place) ...
        MoveJournal j(journal);
        ASSERT_TRUE(j.begin(dest.root(), 3, "", {dest.path("M")}));
        j.record(TransferStep::Parked, src.path("A.wav"), src.path(".A.wav.moving-abcdefgh"));
        j.record(TransferStep::Placing, src.path("B.wav"), dest.path("M/B.wav"));
    }
    {
        // ... in the middle of writing a line.
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("{\"moved\": {\"from\": \"/x/C.wav\", \"to\"");  // cut short by a power cut
    }
    const std::optional<InterruptedMove> move = recover_interrupted_move(journal);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->moved, 1);
    EXPECT_EQ(move->leftovers_removed, 1);
    EXPECT_EQ(read_file(src.root_path() / "A.wav"), "AAAA");
    EXPECT_FALSE(fs::exists(src.root_path() / "B.wav"));
    EXPECT_EQ(read_file(dest.root_path() / "M" / "B.wav"), "BBBB");
    EXPECT_EQ(read_file(src.root_path() / "C.wav"), "CCCC");
    EXPECT_FALSE(fs::exists(dest.root_path() / "M" / ".C.wav.part-0123abcd"));
    EXPECT_FALSE(QFile::exists(journal));
}

// A move still running in another instance of the program is not taken for an
// interrupted one (its temporary copy is not removed under it), and no second
// move starts over its journal; once its process is gone, it is told.
TEST(MoveJournal, AMoveStillRunningIsLeftAlone)
{
    TempDir dest, data;
    const QString journal = QDir(QString::fromStdString(data.root())).filePath(QStringLiteral("move_journal.jsonl"));
    write_file(dest.root_path() / "M" / ".C.wav.part-0123abcd", "CC");  // its copy under way
    auto running = std::make_unique<MoveJournal>(journal);
    ASSERT_TRUE(running->begin(dest.root(), 2, "", {dest.path("M")}));
    EXPECT_FALSE(recover_interrupted_move(journal));
    EXPECT_TRUE(QFile::exists(journal));
    EXPECT_TRUE(fs::exists(dest.root_path() / "M" / ".C.wav.part-0123abcd"));
    {
        MoveJournal second(journal);
        EXPECT_FALSE(second.begin(dest.root(), 1, "", {}));
        second.finish();  // never begun: the running move's journal stays
    }
    EXPECT_TRUE(QFile::exists(journal));
    running->record(TransferStep::Placing, "/x/C.wav", dest.path("M/C.wav"));
    EXPECT_EQ(lines_of(journal), 2);

    running.reset();  // its process ends without finishing
    const std::optional<InterruptedMove> move = recover_interrupted_move(journal);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->total, 2);
    EXPECT_EQ(move->leftovers_removed, 1);
    EXPECT_FALSE(QFile::exists(journal));
}
