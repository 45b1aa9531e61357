// File transfer on real folders: copy and move, conflicts, failures that stay
// per file, same-name clashes, verified moves across volumes, safe overwrites
// and paths that must stay inside the destination root.
#include "sorting/file_transfer.h"

#include "base/platform/file_system.h"

#include "testlib/host.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace mql;
using test::read_file;
using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;

namespace {

// Runs transfer_files on temporary folders and then reads the disk back to see where the bytes
// ended up. A plan pairs destination folders with source files; the other arguments give the
// destination root, copy (true) or move (false), and what to do about existing files. The returned
// report lists errors, skipped, renamed and refused files, which the tests compare with the
// folders' contents. TransferOptions force the copy-then-delete route or break a copy after a
// number of bytes. The last test runs the same kind of plan through FileTransferWorker on its own
// thread.
const std::string S(1, PATH_SEP);

struct Fixture {
    TempDir src;
    TempDir dest;
    std::string file(const std::string& rel, const std::string& bytes)
    {
        write_file(src.root_path() / platform::to_path(rel), bytes);
        return src.path(rel);
    }
    fs::path out(const std::string& rel) const { return dest.root_path() / platform::to_path(rel); }
};

// Names of everything inside `dir`, recursively (to catch temporary files), as
// UTF-8 with "/" between folders on every platform.
std::vector<std::string> listing(const fs::path& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out.push_back(platform::from_path(fs::relative(e.path(), dir).generic_u8string()));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Transfer, CopyKeepsSourcesPermissionsAndTimes)
{
    Fixture f;
    const std::string a = f.file("a.wav", "AAAA");
    const std::string ro = f.file("ro.wav", "RO");
    const std::string b = f.file("deep/b.wav", "BB");
    fs::permissions(a, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::permissions(ro, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::last_write_time(a, fs::file_time_type::clock::now() - std::chrono::hours(48));
    fs::last_write_time(ro, fs::file_time_type::clock::now() - std::chrono::hours(72));

    std::vector<std::string> progress;
    const TransferReport r = transfer_files({{".", {a, ro}}, {"Film" + S + "DX", {b}}}, f.dest.root(), true,
                                            ConflictPolicy::Overwrite,
                                            [&](int i, int total, const std::string& name) {
                                                progress.push_back(std::to_string(i) + "/" + std::to_string(total) +
                                                                   " " + name);
                                            });
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
    EXPECT_EQ(progress, (std::vector<std::string>{"0/3 a.wav", "1/3 ro.wav", "2/3 b.wav"}));
    EXPECT_EQ(read_file(f.out("a.wav")), "AAAA");
    EXPECT_EQ(read_file(f.out("ro.wav")), "RO");
    EXPECT_EQ(read_file(f.out("Film/DX/b.wav")), "BB");
    EXPECT_TRUE(fs::exists(a));
    const auto perms_of = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    if (!platform::WINDOWS_PATHS) {
        EXPECT_EQ(perms_of(f.out("a.wav")), fs::perms(0640));
    }
    EXPECT_NE(perms_of(f.out("a.wav")) & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(perms_of(f.out("ro.wav")) & fs::perms::owner_write, fs::perms::none);  // read-only stays so
    EXPECT_EQ(fs::last_write_time(f.out("a.wav")), fs::last_write_time(a));
    EXPECT_EQ(fs::last_write_time(f.out("ro.wav")), fs::last_write_time(ro));
    EXPECT_EQ(listing(f.dest.root_path()),
              (std::vector<std::string>{"Film", "Film/DX", "Film/DX/b.wav", "a.wav", "ro.wav"}));
    // Read-only files are left writable again, so that the folders can be removed.
    for (const fs::path& p : {fs::path(platform::to_path(ro)), f.out("ro.wav")})
        fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
}

TEST(Transfer, MoveOnOneVolumeRenames)
{
    Fixture f;
    const std::string a = f.file("a.wav", "AAAA");
    // The false makes this a move, so the source must be gone afterwards. No cross-volume option
    // is set.
    const TransferReport r = transfer_files({{"X", {a}}}, f.dest.root(), false, ConflictPolicy::Overwrite);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(read_file(f.out("X/a.wav")), "AAAA");
}

// The copy-then-delete path: forced on one volume, and for real onto a tmpfs
// when the machine has one on another device.
TEST(Transfer, MoveAcrossVolumesDeletesOnlyAfterAVerifiedCopy)
{
    std::vector<std::pair<std::string, fs::path>> targets;
    TempDir same;
    targets.emplace_back("forced", same.root_path());
    struct stat shm {}, tmp {};
    std::unique_ptr<fs::path> shm_dir;
    // /dev/shm takes part only if it exists, can be written to and reports another device number
    // than the temporary folder. On the same device it would not exercise a real move between
    // volumes.
    if (::stat("/dev/shm", &shm) == 0 && ::stat(same.root().c_str(), &tmp) == 0 && shm.st_dev != tmp.st_dev &&
        ::access("/dev/shm", W_OK) == 0) {
        // The process id keeps test runs that happen at the same time out of each other's folder.
        shm_dir = std::make_unique<fs::path>(fs::path("/dev/shm") / ("mql-transfer-" + std::to_string(::getpid())));
        fs::create_directories(*shm_dir);
        targets.emplace_back("tmpfs", *shm_dir);
    }
    for (const auto& [what, root] : targets) {
        Fixture f;
        // 3 MiB plus 17 bytes is an odd length, so a copy made in blocks of even size must also
        // handle a short last block.
        std::string big(3 * 1024 * 1024 + 17, '\0');
        // The bytes begin 7, 38, 69 and repeat only after 256, because 31 is odd. Contents shifted
        // by a byte would therefore not compare equal.
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
        const std::string a = f.file("a.wav", big);
        TransferOptions opt;
        // The tmpfs target is left unforced here, so the device difference itself has to lead to
        // the copy.
        opt.force_cross_volume = what == "forced";
        const TransferReport r = transfer_files({{"M", {a}}}, root.string(), false, ConflictPolicy::Overwrite, {}, opt);
        EXPECT_TRUE(r.errors.empty()) << what;
        EXPECT_FALSE(fs::exists(a)) << what;
        EXPECT_EQ(read_file(root / "M" / "a.wav"), big) << what;

        // A copy that fails midway keeps the source and leaves no partial file.
        const std::string b = f.file("b.wav", big);
        // Forced for both targets now, so that the broken copy below takes the copying route on
        // either of them.
        opt.force_cross_volume = true;
        // The copy breaks after 1000 of more than three million bytes, well before it could be
        // complete.
        opt.fail_after_bytes = 1000;
        const TransferReport bad = transfer_files({{"M", {b}}}, root.string(), false, ConflictPolicy::Overwrite, {}, opt);
        ASSERT_EQ(bad.errors.size(), 1u) << what;
        EXPECT_EQ(bad.errors[0].rfind("b.wav: ", 0), 0u);
        EXPECT_EQ(read_file(b), big) << what;
        // Only the file from the first, successful transfer may be there: neither a partial b.wav
        // nor a temporary file.
        EXPECT_EQ(listing(root / "M"), (std::vector<std::string>{"a.wav"})) << what;
    }
    if (shm_dir) fs::remove_all(*shm_dir);
}

// A FIFO among the sources (a link to one too) would block its open forever: it
// is left in place and listed, and the other files go on, in both modes.
TEST(Transfer, ASourceThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    if (!test::fifos_supported()) GTEST_SKIP() << "FIFOs are POSIX only";
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        Fixture f;
        const std::string fifo = f.src.path("pipe.wav");
        ASSERT_TRUE(test::make_fifo(fifo));
        const std::string link = f.src.path("link.wav");
        fs::create_symlink(fifo, link);
        const std::string a = f.file("a.wav", "AAAA");
        TransferOptions opt;
        opt.force_cross_volume = true;
        const TransferReport r =
            transfer_files({{"M", {fifo, link, a}}}, f.dest.root(), copy, ConflictPolicy::Overwrite, {}, opt);
        EXPECT_TRUE(r.errors.empty()) << r.errors[0];
        ASSERT_EQ(r.refused.size(), 2u);
        EXPECT_EQ(r.refused[0], "pipe.wav: not " + std::string(copy ? "copied" : "moved") +
                                    ": it is not a regular file (a FIFO, device, socket or folder)");
        EXPECT_EQ(read_file(f.out("M/a.wav")), "AAAA");
        EXPECT_EQ(listing(f.dest.root_path() / "M"), (std::vector<std::string>{"a.wav"}));
        EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    }
}

// Names of 241 to 255 bytes: the temporary file of a copy or a move across
// volumes stays within the file system's limit.
TEST(Transfer, LongNamesAreCopiedAndMovedAcrossVolumes)
{
    for (const std::size_t length : {std::size_t{241}, std::size_t{250}, std::size_t{255}}) {
        for (const bool copy : {true, false}) {
            SCOPED_TRACE(std::to_string(length) + (copy ? " copy" : " move"));
            Fixture f;
            // Multi-byte letters near the cut: shortening never splits one.
            std::string name = "Sc\u00e9ne_";
            while (name.size() + 2 <= length - 4) name += "\u00e9";
            while (name.size() < length - 4) name += 'x';
            name += ".wav";
            ASSERT_EQ(name.size(), length);
            const std::string a = f.file(name, "RIFF-long");
            TransferOptions opt;
            opt.force_cross_volume = true;
            const TransferReport r = transfer_files({{"M", {a}}}, f.dest.root(), copy, ConflictPolicy::Overwrite, {}, opt);
            EXPECT_TRUE(r.errors.empty()) << r.errors[0];
            EXPECT_EQ(read_file(f.out("M/" + name)), "RIFF-long");
            EXPECT_EQ(fs::exists(platform::to_path(a)), copy);
            EXPECT_EQ(listing(f.dest.root_path() / "M"), (std::vector<std::string>{name}));
        }
    }
}

// A verified copy whose source cannot be deleted is reported; both copies stay.
// An append-only folder refuses deletion even to root (where the file system allows
// the attribute).
TEST(Transfer, ASourceThatCannotBeDeletedIsReportedNotLost)
{
    Fixture f;
    const std::string a = f.file("locked/a.wav", "AAAA");
    const std::string locked = f.src.path("locked");
    // Within an append-only folder files can be added but not removed. Where the attribute cannot
    // be set, deletion would succeed and the test would prove nothing, so it is skipped.
    if (test::run_program("chattr", {"+a", locked}) != 0) GTEST_SKIP() << "no append-only attribute here";
    TransferOptions opt;
    opt.force_cross_volume = true;
    const TransferReport r = transfer_files({{"D", {a}}}, f.dest.root(), false, ConflictPolicy::Overwrite, {}, opt);
    // Lifted before the assertions, because a failing ASSERT leaves the test at once and the
    // temporary folder could then not be deleted.
    test::run_program("chattr", {"-a", locked});
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("the source could not be deleted"), std::string::npos) << r.errors[0];
    EXPECT_EQ(read_file(a), "AAAA");
    EXPECT_EQ(read_file(f.out("D/a.wav")), "AAAA");
}

TEST(Transfer, OverwriteReplacesWholeAndAFailedCopyLeavesTheOldFile)
{
    Fixture f;
    const std::string a = f.file("a.wav", std::string(5000, 'n'));
    write_file(f.out("D/a.wav"), "old contents");
    // Counts the planned files whose destination already exists, without transferring anything.
    EXPECT_EQ(count_existing_destinations({{"D", {a}}}, f.dest.root()), 1);

    TransferOptions opt;
    // Breaks the copy at 100 of 5000 bytes. The old file must still be whole, which requires that
    // the new bytes do not go straight into it.
    opt.fail_after_bytes = 100;
    const TransferReport failed = transfer_files({{"D", {a}}}, f.dest.root(), true, ConflictPolicy::Overwrite, {}, opt);
    ASSERT_EQ(failed.errors.size(), 1u);
    EXPECT_EQ(read_file(f.out("D/a.wav")), "old contents");
    // The folder holds the old file alone, so the broken attempt has cleaned up after itself.
    EXPECT_EQ(listing(f.out("D")), (std::vector<std::string>{"a.wav"}));

    const TransferReport ok = transfer_files({{"D", {a}}}, f.dest.root(), true, ConflictPolicy::Overwrite);
    EXPECT_TRUE(ok.errors.empty());
    EXPECT_EQ(read_file(f.out("D/a.wav")), std::string(5000, 'n'));
}

TEST(Transfer, SkipAllKeepsWhatIsThere)
{
    Fixture f;
    const std::string a = f.file("a.wav", "new");
    const std::string b = f.file("b.wav", "new b");
    write_file(f.out("D/a.wav"), "kept");
    // Only a.wav meets an existing file. It lands in skipped, not in errors, and b.wav is still
    // copied.
    const TransferReport r = transfer_files({{"D", {a, b}}}, f.dest.root(), true, ConflictPolicy::Skip);
    EXPECT_EQ(r.skipped, (std::vector<std::string>{"a.wav"}));
    EXPECT_EQ(read_file(f.out("D/a.wav")), "kept");
    EXPECT_EQ(read_file(f.out("D/b.wav")), "new b");

    // Decided per file when its turn comes: a move skips both now and moves nothing.
    const TransferReport m = transfer_files({{"D", {a, b}}}, f.dest.root(), false, ConflictPolicy::Skip);
    // b.wav is a conflict now because the first run put it there. A skipped file keeps its source,
    // even in a move.
    EXPECT_EQ(m.skipped, (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
}

TEST(Transfer, AFolderThatCannotBeCreatedFailsOnlyItsFiles)
{
    Fixture f;
    const std::string a = f.file("a.wav", "A");
    const std::string b = f.file("b.wav", "B");
    const std::string c = f.file("c.wav", "C");
    write_file(f.out("Blocked"), "a file where a folder should be");
    const TransferReport r =
        transfer_files({{"Blocked" + S + "Sub", {a, b}}, {"Fine", {c}}}, f.dest.root(), false, ConflictPolicy::Overwrite);
    // The reason is the system's own ("Not a directory" on POSIX, "The directory
    // name is invalid" on Windows), as the seam gives it for the same obstacle.
    platform::Handle root, blocked;
    ASSERT_TRUE(platform::open_directory(f.dest.root(), root));
    const platform::Status why = platform::open_directory_at(root, "Blocked", blocked);
    EXPECT_EQ(why.code, platform::Errc::not_directory) << why.text;
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_EQ(r.errors[0].rfind("a.wav: " + why.text, 0), 0u) << r.errors[0];
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    EXPECT_EQ(read_file(f.out("Fine/c.wav")), "C");
}

TEST(Transfer, SameNameForOneFolderLosesNothing)
{
    for (bool copy : {true, false}) {
        Fixture f;
        const std::string one = f.file("one/x.wav", "first");
        const std::string two = f.file("two/x.wav", "second");
        const std::string three = f.file("three/x.wav", "third");
        // Occupies the first alternative name, so the numbering has to step past it. An invented
        // name must not replace a file, even under the Overwrite policy.
        write_file(f.out("D/x (2).wav"), "already there");
        // "D" and "./D" are two spellings of one folder, so all three files compete for D/x.wav.
        // The first keeps the name, "(2)" is taken on disk, and the others become "(3)" and "(4)".
        const TransferReport r =
            transfer_files({{"D", {one, two}}, {"." + S + "D", {three}}}, f.dest.root(), copy, ConflictPolicy::Overwrite);
        EXPECT_TRUE(r.errors.empty());
        EXPECT_EQ(r.renamed, (std::vector<std::string>{"x.wav \u2192 D" + S + "x (3).wav", "x.wav \u2192 D" + S + "x (4).wav"}));
        EXPECT_EQ(read_file(f.out("D/x.wav")), "first");
        EXPECT_EQ(read_file(f.out("D/x (2).wav")), "already there");
        EXPECT_EQ(read_file(f.out("D/x (3).wav")), "second");
        EXPECT_EQ(read_file(f.out("D/x (4).wav")), "third");
        // The original remains after a copy and is gone after a move.
        EXPECT_EQ(fs::exists(one), copy);
    }
}

TEST(Transfer, OneSourceInTwoFoldersReachesBothWhenMoved)
{
    Fixture f;
    const std::string a = f.file("a.wav", "A");
    // The source is listed twice for X and once for Y. The repeat within X is neither copied again
    // nor renamed, and the source may be removed only once both folders have their copy.
    const TransferReport r = transfer_files({{"X", {a, a}}, {"Y", {a}}}, f.dest.root(), false, ConflictPolicy::Overwrite);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.renamed.empty());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(read_file(f.out("X/a.wav")), "A");
    EXPECT_EQ(read_file(f.out("Y/a.wav")), "A");
    EXPECT_EQ(listing(f.out("X")), (std::vector<std::string>{"a.wav"}));
}

TEST(Transfer, PathsStayInsideTheRoot)
{
    Fixture f;
    const std::string a = f.file("a.wav", "A");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../escape", "escape"}, {"/abs/dir", "abs/dir"}, {"..", ""},
        // Drive prefixes and "\\" as a separator are Windows' alone; elsewhere they are parts of a name.
        {"..\\..\\win", platform::WINDOWS_PATHS ? "win" : "..\\..\\win"},
        {"C:\\x", platform::WINDOWS_PATHS ? "x" : "C:\\x"},
    };
    for (const auto& [sub, inside] : cases) {
        const TransferReport r = transfer_files({{sub, {a}}}, f.dest.root(), true, ConflictPolicy::Overwrite);
        EXPECT_TRUE(r.errors.empty()) << sub;
        EXPECT_EQ(read_file(f.out((inside.empty() ? "" : inside + "/") + "a.wav")), "A") << sub;
    }
    EXPECT_FALSE(fs::exists(f.dest.root_path().parent_path() / "escape"));
}

TEST(Transfer, LinksInTheDestinationAreFollowedOnlyInsideIt)
{
    if (!test::symlinks_supported()) GTEST_SKIP() << "no symbolic links can be made here";
    Fixture f;
    TempDir outside;
    const std::string a = f.file("a.wav", "A");
    // A link inside the destination that leads out of it is not followed.
    fs::create_directory_symlink(outside.root_path(), f.out("Out"));
    const TransferReport r = transfer_files({{"Out" + S + "Sub", {a}}, {"Out", {a}}}, f.dest.root(), true,
                                            ConflictPolicy::Overwrite);
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_NE(r.errors[0].find("symbolic link"), std::string::npos) << r.errors[0];
    EXPECT_TRUE(listing(outside.root_path()).empty());

    // One that stays inside is followed.
    fs::create_directories(f.out("Real"));
    fs::create_directory_symlink(f.out("Real"), f.out("Alias"));
    const TransferReport in = transfer_files({{"Alias", {a}}}, f.dest.root(), true, ConflictPolicy::Overwrite);
    EXPECT_TRUE(in.errors.empty());
    EXPECT_EQ(read_file(f.out("Real/a.wav")), "A");
}

TEST(Transfer, MissingSourceIsReportedAndTheRunGoesOn)
{
    Fixture f;
    const std::string b = f.file("b.wav", "B");
    const TransferReport r =
        transfer_files({{".", {f.src.path("gone.wav"), b}}}, f.dest.root(), false, ConflictPolicy::Overwrite);
    // The system's own reason ("No such file or directory", "The system cannot
    // find the file specified"), as the seam gives it.
    platform::Handle gone;
    const platform::Status why = platform::open_source(f.src.path("gone.wav"), gone);
    EXPECT_EQ(why.code, platform::Errc::not_found) << why.text;
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], "gone.wav: " + why.text);
    EXPECT_EQ(read_file(f.out("b.wav")), "B");
}

// Plans that once lost or misplaced a recording. Each runs against fresh folders:
// afterwards every original recording still exists byte for byte (in the source
// folder or the destination), nothing lies above the destination root, no
// temporary file is left, and the result lists what the case says.
struct PlanCase {
    const char* what;
    bool copy;
    // Makes the files; returns the plan. `root` is the destination root.
    std::function<SortPlan(Fixture& f, const fs::path& root)> setup;
    // Paths relative to the destination root and what they hold afterwards (ABSENT: nothing).
    std::vector<std::pair<std::string, std::string>> expect;
    std::vector<std::string> renamed = {};
    std::vector<std::string> refused_prefixes = {};
    bool needs_links = false;  // left out where the test cannot make links
};
// Marks a path that must not exist. No case uses this text as file contents, so the two meanings
// cannot be confused.
const std::string ABSENT = "<absent>";

// Contents of every regular file below `dir` (links not followed), by path.
std::map<std::string, std::string> contents_below(const fs::path& dir)
{
    // Keyed by path, so two files with equal contents remain two entries. Leaving links out means
    // that a recording is not counted as kept merely because a link points to it.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && !e.is_symlink()) out[e.path().string()] = read_file(e.path());
    return out;
}

// Names a file below the root as a source, for plans that sort files already lying in the
// destination.
std::string at(const fs::path& root, const std::string& rel) { return (root / rel).string(); }

TEST(Transfer, PlansKeepEveryRecording)
{
    const std::vector<PlanCase> cases = {
        {"move: a destination that is a source still to be sorted waits for it to leave", false,
         [](Fixture&, const fs::path& root) {
             write_file(root / "DX/a.wav", "dialogue take");
             write_file(root / "MX/a.wav", "music take");
             return SortPlan{{"DX", {at(root, "MX/a.wav")}}, {"Other", {at(root, "DX/a.wav")}}};
         },
         {{"DX/a.wav", "music take"}, {"Other/a.wav", "dialogue take"}, {"MX/a.wav", ABSENT}}},
        {"copy: a source of the plan is never written over", true,
         [](Fixture&, const fs::path& root) {
             write_file(root / "DX/a.wav", "dialogue take");
             write_file(root / "MX/a.wav", "music take");
             return SortPlan{{"DX", {at(root, "MX/a.wav")}}, {"Other", {at(root, "DX/a.wav")}}};
         },
         {{"DX/a.wav", "dialogue take"}, {"DX/a (2).wav", "music take"}, {"Other/a.wav", "dialogue take"},
          {"MX/a.wav", "music take"}},
         {"a.wav \u2192 DX" + S + "a (2).wav"}},
        {"move: two files swapping places", false,
         [](Fixture&, const fs::path& root) {
             write_file(root / "A/x.wav", "one");
             write_file(root / "B/x.wav", "two");
             return SortPlan{{"A", {at(root, "B/x.wav")}}, {"B", {at(root, "A/x.wav")}}};
         },
         {{"A/x.wav", "two"}, {"B/x.wav", "one"}}},
        {"move: a re-sort into the folders the files are in already", false,
         [](Fixture&, const fs::path& root) {
             write_file(root / "DX/a.wav", "dialogue take");
             write_file(root / "b.wav", "room tone");
             return SortPlan{{"DX", {at(root, "DX/a.wav")}}, {".", {at(root, "b.wav")}}};
         },
         {{"DX/a.wav", "dialogue take"}, {"b.wav", "room tone"}}},
        {"copy: a re-sort into the folders the files are in already", true,
         [](Fixture&, const fs::path& root) {
             write_file(root / "DX/a.wav", "dialogue take");
             return SortPlan{{"DX", {at(root, "DX/a.wav")}}};
         },
         {{"DX/a.wav", "dialogue take"}}},
        {"copy: a link to a folder inside the root is the same folder", true,
         [](Fixture& f, const fs::path& root) {
             fs::create_directories(root / "DX");
             fs::create_directory_symlink("DX", root / "Dialogue");
             return SortPlan{{"DX", {f.file("one/a.wav", "first")}}, {"Dialogue", {f.file("two/a.wav", "second")}}};
         },
         {{"DX/a.wav", "first"}, {"DX/a (2).wav", "second"}},
         {"a.wav \u2192 Dialogue" + S + "a (2).wav"},
         {},
         true},
        {"move: a link to a folder inside the root is the same folder", false,
         [](Fixture& f, const fs::path& root) {
             fs::create_directories(root / "DX");
             fs::create_directory_symlink("DX", root / "Dialogue");
             return SortPlan{{"DX", {f.file("one/a.wav", "first")}}, {"Dialogue", {f.file("two/a.wav", "second")}}};
         },
         {{"DX/a.wav", "first"}, {"DX/a (2).wav", "second"}},
         {"a.wav \u2192 Dialogue" + S + "a (2).wav"},
         {},
         true},
        {"a NUL in a folder name cannot cut it short", true,
         [](Fixture& f, const fs::path&) {
             return SortPlan{{std::string("..\0x", 4) + "/" + std::string("..\0", 3), {f.file("a.wav", "A")}}};
         },
         {{".._x/.._/a.wav", "A"}}},
        // A drive prefix is taken off a value on Windows (no name there holds a
        // colon); elsewhere it is part of an ordinary name.
        {"drive-like values", true,
         [](Fixture& f, const fs::path&) {
             return SortPlan{{"S:01", {f.file("s/a.wav", "from S")}},
                             {"E:01", {f.file("e/a.wav", "from E")}},
                             {"X:Men", {f.file("x/a.wav", "from X")}}};
         },
         platform::WINDOWS_PATHS
             ? std::vector<std::pair<std::string, std::string>>{{"01/a.wav", "from S"}, {"01/a (2).wav", "from E"},
                                                                {"Men/a.wav", "from X"}}
             : std::vector<std::pair<std::string, std::string>>{{"S:01/a.wav", "from S"}, {"E:01/a.wav", "from E"},
                                                                {"X:Men/a.wav", "from X"}},
         platform::WINDOWS_PATHS ? std::vector<std::string>{"a.wav \u2192 01" + S + "a (2).wav"}
                                 : std::vector<std::string>{}},
        {"move: a linked source is left in place", false,
         [](Fixture& f, const fs::path&) {
             f.file("real/take.wav", "take");
             fs::create_symlink("real/take.wav", f.src.root_path() / "link.wav");
             return SortPlan{{"D", {f.src.path("link.wav"), f.file("other.wav", "other")}}};
         },
         {{"D/link.wav", ABSENT}, {"D/other.wav", "other"}},
         {},
         {"link.wav: not moved: it is a symbolic link"},
         true},
        {"copy: a linked source copies the recording", true,
         [](Fixture& f, const fs::path&) {
             f.file("real/take.wav", "take");
             fs::create_symlink("real/take.wav", f.src.root_path() / "link.wav");
             return SortPlan{{"D", {f.src.path("link.wav")}}};
         },
         {{"D/link.wav", "take"}},
         {},
         {},
         true},
    };
    for (const PlanCase& c : cases) {
        if (c.needs_links && !test::symlinks_supported()) {
            std::cout << "left out (no symbolic links here): " << c.what << "\n";
            continue;
        }
        Fixture f;
        const fs::path root = f.dest.root_path() / "in" / "root";
        fs::create_directories(root);
        const SortPlan plan = c.setup(f, root);
        std::vector<std::string> originals;
        for (const fs::path& dir : {f.src.root_path(), f.dest.root_path()})
            for (const auto& [path, bytes] : contents_below(dir)) originals.push_back(bytes);

        const TransferReport r =
            transfer_files(plan, root.string(), c.copy, ConflictPolicy::Overwrite);

        EXPECT_TRUE(r.errors.empty()) << c.what << ": " << (r.errors.empty() ? "" : r.errors.front());
        EXPECT_TRUE(r.skipped.empty()) << c.what;
        EXPECT_EQ(r.renamed, c.renamed) << c.what;
        ASSERT_EQ(r.refused.size(), c.refused_prefixes.size()) << c.what;
        for (std::size_t i = 0; i < r.refused.size(); ++i)
            EXPECT_EQ(r.refused[i].rfind(c.refused_prefixes[i], 0), 0u) << c.what << ": " << r.refused[i];
        for (const auto& [rel, bytes] : c.expect) {
            if (bytes == ABSENT) EXPECT_FALSE(fs::exists(fs::symlink_status(root / rel))) << c.what << ": " << rel;
            else EXPECT_EQ(read_file(root / rel), bytes) << c.what << ": " << rel;
        }
        std::vector<std::string> after;
        for (const fs::path& dir : {f.src.root_path(), f.dest.root_path()})
            for (const auto& [path, bytes] : contents_below(dir)) {
                after.push_back(bytes);
                EXPECT_EQ(path.find(".part-"), std::string::npos) << c.what << ": " << path;
                EXPECT_EQ(path.find(".moving-"), std::string::npos) << c.what << ": " << path;
            }
        for (const std::string& bytes : originals)
            EXPECT_NE(std::find(after.begin(), after.end(), bytes), after.end()) << c.what << ": lost \"" << bytes << "\"";
        // Nothing above the root.
        const std::vector<std::string> all = listing(f.dest.root_path());
        EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& p) { return p.rfind("in/root", 0) != 0; }),
                  1)
            << c.what;  // only "in" itself
    }
}

// The spellings a path has on Windows (drive letters in either case, "\" and "/"
// mixed, as Pro Tools and Qt's pickers give them) reach the same folders through
// the plan and the transfer; elsewhere "\" and "C:" are parts of names.
TEST(Transfer, PathSpellingsReachTheSameFolders)
{
    const bool win = platform::WINDOWS_PATHS;
    // The root as written: Qt's "/" form, the native "\" form, with a trailing
    // separator, with the drive letter in the other case.
    const auto native = [](std::string p) {
        std::replace(p.begin(), p.end(), '/', PATH_SEP);
        return p;
    };
    const auto other_drive_case = [](std::string p) {
        if (p.size() > 1 && p[1] == ':') p[0] = static_cast<char>(p[0] ^ 0x20);
        return p;
    };
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> root;  // from the root as TempDir names it
        std::string sub;
        std::string lands;  // where the file lands, relative to the root ("/" between folders)
    };
    const std::vector<Case> cases = {
        {"root as named, nested by /", [](const std::string& r) { return r; }, "A/B", "A/B"},
        {"root in the native form", native, "A", "A"},
        {"root with a trailing separator", [&](const std::string& r) { return native(r) + PATH_SEP; }, ".", ""},
        {"root with the drive letter in the other case", other_drive_case, "A", "A"},
        {"nested by \\", native, "A\\B", win ? "A/B" : "A\\B"},
        {"a drive prefix in a value", native, "C:\\A", win ? "A" : "C:\\A"},
        {"a drive-relative value", native, "d:A/B", win ? "A/B" : "d:A/B"},
    };
    for (const Case& c : cases) {
        for (const bool copy : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (copy ? ", copy" : ", move"));
            Fixture f;
            const std::string a = f.file("in/take.wav", "take");
            // The source as Pro Tools names it on Windows: backslashes throughout.
            const std::string source = native(a);
            const std::string root = c.root(f.dest.root());
            const SortPlan plan{{c.sub, {source}}};
            EXPECT_EQ(count_existing_destinations(plan, root), 0);
            const TransferReport r = transfer_files(plan, root, copy, ConflictPolicy::Overwrite);
            EXPECT_TRUE(r.errors.empty()) << r.errors.front();
            const std::string rel = (c.lands.empty() ? "" : c.lands + "/") + "take.wav";
            EXPECT_EQ(read_file(f.out(rel)), "take") << rel;
            EXPECT_EQ(fs::exists(platform::to_path(a)), copy);
            EXPECT_EQ(count_existing_destinations(plan, root), 1);
            const std::vector<std::string> all = listing(f.dest.root_path());
            EXPECT_EQ(all.back(), rel);  // the file, and only its folders before it
            EXPECT_EQ(all.size(), static_cast<std::size_t>(std::count(rel.begin(), rel.end(), '/') + 1));
        }
    }
}

// Two recordings whose names differ only in case, sorted into one folder, are one
// name on a volume that compares names without case (Windows' and macOS's usual
// volumes, Wine's drives): the later one gets a distinct name, in both modes, and
// an existing file of that name counts as there for "Skip All".
TEST(Transfer, NamesThatDifferOnlyInCaseNeverOverwriteEachOther)
{
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        Fixture f;
        const std::optional<bool> folded = platform::names_case_insensitive(f.dest.root());
        ASSERT_TRUE(folded.has_value());
        const std::string one = f.file("one/Take1.wav", "first");
        const std::string two = f.file("two/TAKE1.wav", "second");
        const TransferReport r = transfer_files({{"D", {one, two}}}, f.dest.root(), copy, ConflictPolicy::Overwrite);
        EXPECT_TRUE(r.errors.empty()) << r.errors.front();
        EXPECT_EQ(read_file(f.out("D/Take1.wav")), "first");
        if (*folded) {
            EXPECT_EQ(r.renamed, (std::vector<std::string>{"TAKE1.wav \u2192 D" + S + "TAKE1 (2).wav"}));
            EXPECT_EQ(read_file(f.out("D/TAKE1 (2).wav")), "second");
            EXPECT_EQ(listing(f.out("D")), (std::vector<std::string>{"TAKE1 (2).wav", "Take1.wav"}));
        } else {
            EXPECT_TRUE(r.renamed.empty());
            EXPECT_EQ(read_file(f.out("D/TAKE1.wav")), "second");
            EXPECT_EQ(listing(f.out("D")), (std::vector<std::string>{"TAKE1.wav", "Take1.wav"}));
        }
        EXPECT_EQ(fs::exists(platform::to_path(one)), copy);
        EXPECT_EQ(fs::exists(platform::to_path(two)), copy);

        // "take1.wav" at the destination is the same name there.
        Fixture g;
        write_file(g.out("D/take1.wav"), "kept");
        const std::string three = g.file("Take1.wav", "third");
        const SortPlan plan{{"D", {three}}};
        EXPECT_EQ(count_existing_destinations(plan, g.dest.root()), *folded ? 1 : 0);
        const TransferReport skip = transfer_files(plan, g.dest.root(), copy, ConflictPolicy::Skip);
        EXPECT_EQ(skip.skipped, *folded ? std::vector<std::string>{"Take1.wav"} : std::vector<std::string>{});
        EXPECT_EQ(read_file(g.out("D/take1.wav")), "kept");
        EXPECT_EQ(fs::exists(platform::to_path(three)), copy || *folded);
    }
}

// A recording another program holds open (Windows refuses to rename or delete it
// meanwhile), or one marked read-only: the move reports what it could not do and
// loses nothing, the other files go on; on POSIX neither stops a move.
TEST(Transfer, SourcesThatOtherProgramsHoldOrProtect)
{
    for (const bool across : {false, true}) {
        for (const bool held : {true, false}) {
            SCOPED_TRACE(std::string(held ? "held open" : "read-only") + (across ? ", across volumes" : ", one volume"));
            Fixture f;
            const std::string a = f.file("a.wav", "recording");
            const std::string b = f.file("b.wav", "other");
            std::unique_ptr<test::HeldOpen> holder;
            if (held) {
                holder = std::make_unique<test::HeldOpen>(a);
                ASSERT_TRUE(holder->is_open());
            } else {
                fs::permissions(platform::to_path(a), fs::perms::owner_read | fs::perms::group_read |
                                                        fs::perms::others_read);
            }
            TransferOptions opt;
            opt.force_cross_volume = across;
            const TransferReport r = transfer_files({{"M", {a, b}}}, f.dest.root(), false, ConflictPolicy::Overwrite, {}, opt);
            EXPECT_EQ(read_file(f.out("M/b.wav")), "other");
            const bool stays = held && test::HeldOpen::locks_the_file();
            if (!stays) {
                EXPECT_TRUE(r.errors.empty()) << r.errors.front();
                EXPECT_FALSE(fs::exists(platform::to_path(a)));
                EXPECT_EQ(read_file(f.out("M/a.wav")), "recording");
            } else {
                // Told, and the recording still where it was; across volumes the
                // verified copy is in place too, and the message says so.
                ASSERT_EQ(r.errors.size(), 1u);
                EXPECT_EQ(r.errors[0].rfind("a.wav: ", 0), 0u) << r.errors[0];
                EXPECT_EQ(read_file(platform::to_path(a)), "recording");
                if (across) {
                    EXPECT_NE(r.errors[0].find("the source could not be deleted"), std::string::npos) << r.errors[0];
                    EXPECT_EQ(read_file(f.out("M/a.wav")), "recording");
                } else {
                    EXPECT_FALSE(fs::exists(f.out("M/a.wav")));
                }
            }
            const std::vector<std::string> in_m =
                stays && !across ? std::vector<std::string>{"b.wav"} : std::vector<std::string>{"a.wav", "b.wav"};
            EXPECT_EQ(listing(f.out("M")), in_m);
            holder.reset();
            if (!held) {  // a read-only mark stays with the recording
                EXPECT_EQ(fs::status(f.out("M/a.wav")).permissions() & fs::perms::owner_write, fs::perms::none);
            }
            for (const fs::path& p : {platform::to_path(a), f.out("M/a.wav")})
                if (fs::exists(p)) fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
        }
    }
}

TEST(TransferWorker, ReportsProgressAndFinishesOnceOnItsThread)
{
    Fixture f;
    const std::string a = f.file("a.wav", "A");
    const std::string b = f.file("b.wav", "B");
    write_file(f.out("a.wav"), "kept");
    // Created without a parent, because Qt does not move an object that has one to another thread.
    auto* worker = new FileTransferWorker({{".", {a, b}}}, f.dest.root(), true, ConflictPolicy::Skip);
    QThread thread;
    worker->moveToThread(&thread);
    // The worker belongs to the new thread by now, so run executes there once the thread has
    // started.
    QObject::connect(&thread, &QThread::started, worker, &FileTransferWorker::run);
    QStringList names;
    int finished = 0;
    QStringList skipped;
    QEventLoop loop;
    // The loop serves as context object, so the lambda runs in the test's thread. The plain
    // variables it changes are therefore touched by one thread only.
    QObject::connect(worker, &FileTransferWorker::progress, &loop,
                     [&](int, int, const QString& name) { names << name; });
    QObject::connect(worker, &FileTransferWorker::finished, &loop,
                     [&](const QStringList&, const QStringList& s, const QStringList&) {
                         ++finished;
                         skipped = s;
                         // Delivery is queued, so even a very early finish is handled only once
                         // exec is running, and the quit cannot be lost.
                         loop.quit();
                     });
    thread.start();
    loop.exec();
    // quit ends the thread's event loop and wait blocks until the thread has stopped. Only then
    // can the worker be deleted from here without code still running in it.
    thread.quit();
    thread.wait();
    delete worker;
    EXPECT_EQ(finished, 1);
    // Progress is reported for a.wav too, although that file is skipped.
    EXPECT_EQ(names, (QStringList{"a.wav", "b.wav"}));
    EXPECT_EQ(skipped, (QStringList{"a.wav"}));
}

} // namespace
