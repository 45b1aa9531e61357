// The analysis options: deriving them from the ticked standards, the parallelism
// bounds, the saved file and the rules that restore the ticks from it.
#include "loudness/analysis_options.h"
#include "testlib/host.h"
#include "testlib/testlib.h"

#include <QDir>

#include <gtest/gtest.h>


namespace mql {
namespace {

using Names = std::vector<std::string>;

// The order matters: known_standards is compared with it element by element, and the restored
// ticks below follow the same positions, so a new standard also changes each seven-element tick
// list.
const Names ALL = {"EBU R128", "Netflix", "Amazon", "Broadcast US", "YouTube", "Theatrical", "Cinema Trailer"};

// The limit is the processor count capped at 8, and the default is that limit capped at 4: 6
// processors give 6 and 4, 64 give 8 and 4. An unknown count and a count of 0 both give 4 and 4.
TEST(AnalysisOptions, ParallelismFollowsTheProcessorCount) {
    struct Case {
        std::optional<int> cpus;
        int limit, fallback;
    } cases[] = {{std::nullopt, 4, 4}, {0, 4, 4}, {1, 1, 1}, {2, 2, 2}, {6, 6, 4}, {8, 8, 4}, {64, 8, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpus ? std::to_string(*c.cpus) : "unknown");
        EXPECT_EQ(max_workers_limit(c.cpus), c.limit);
        EXPECT_EQ(default_max_workers(c.cpus), c.fallback);
    }
    // Without an argument the result depends on the machine running the test, so only the relation
    // between the two can be checked.
    EXPECT_LE(default_max_workers(), max_workers_limit());
}

// Amazon alone switches run_voxa on and Cinema Trailer alone switches run_leqm on. In the last
// case run_voxa comes from Netflix, since the other two known names leave it off when ticked
// alone. The ticked order does not survive: the result follows the table.
TEST(AnalysisOptions, DerivedFromTheTickedStandards) {
    struct Case {
        const char* what;
        Names ticked;
        Names enabled;
        bool voxa, leqm;
    } cases[] = {
        {"only EBU R128", {"EBU R128"}, {"EBU R128"}, false, false},
        {"only Amazon", {"Amazon"}, {"Amazon"}, true, false},
        {"only Cinema Trailer", {"Cinema Trailer"}, {"Cinema Trailer"}, false, true},
        {"nothing", {}, {}, false, false},
        {"table order, unknown names dropped",
         {"Cinema Trailer", "Custom", "Netflix", "EBU R128"},
         {"EBU R128", "Netflix", "Cinema Trailer"},
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AnalysisOptions o = derive_analysis_options(c.ticked, 3);
        EXPECT_EQ(o.enabled_standards, c.enabled);
        EXPECT_EQ(o.known_standards, ALL);
        EXPECT_EQ(o.run_voxa, c.voxa);
        EXPECT_EQ(o.run_leqm, c.leqm);
        EXPECT_EQ(o.max_workers, 3);
    }
}

// A standard starts ticked when it is enabled or when the file did not know it. In the case with
// "Retired", Amazon is enabled, Cinema Trailer is unknown to the file, and the other five are
// known but not enabled, so positions 2 and 6 are true; the name no longer in the table is
// ignored. A missing enabled list ticks everything, but one of the wrong type rejects the whole
// file.
TEST(AnalysisOptions, RestoreRules) {
    const std::vector<bool> all(7, true);
    const std::vector<bool> ebu_only = {true, false, false, false, false, false, false};
    struct Case {
        const char* what;
        std::string text;
        std::optional<RestoredTicks> expected; // spin box maximum 6, default 4
    } cases[] = {
        {"enabled within all known",
         R"({"enabled_standards": ["EBU R128"], "known_standards": )"
         R"(["EBU R128", "Netflix", "Amazon", "Broadcast US", "YouTube", "Theatrical", "Cinema Trailer"]})",
         RestoredTicks{ebu_only, 4}},
        {"no known_standards: the enabled ones stand for them, the rest start ticked",
         R"({"enabled_standards": ["EBU R128"], "max_workers": 2})", RestoredTicks{all, 2}},
        {"a standard added since the file was written starts ticked",
         R"({"enabled_standards": ["Amazon"], "known_standards": )"
         R"(["EBU R128", "Netflix", "Amazon", "Broadcast US", "YouTube", "Theatrical", "Retired"]})",
         RestoredTicks{{false, false, true, false, false, false, true}, 4}},
        {"nothing ticked", R"({"enabled_standards": [], "known_standards": ["EBU R128", "Netflix", "Amazon",)"
                           R"( "Broadcast US", "YouTube", "Theatrical", "Cinema Trailer"], "max_workers": 1})",
         RestoredTicks{std::vector<bool>(7, false), 1}},
        {"known but no enabled list: all enabled", R"({"known_standards": ["EBU R128"]})", RestoredTicks{all, 4}},
        {"empty object", "{}", RestoredTicks{all, 4}},
        {"run flags are never read", R"({"enabled_standards": ["EBU R128"], "known_standards": ["EBU R128"],)"
                                     R"( "run_voxa": "yes", "run_leqm": 3})",
         RestoredTicks{all, 4}},
        {"max_workers above the machine", R"({"max_workers": 12})", RestoredTicks{all, 6}},
        {"max_workers far above", R"({"max_workers": 18446744073709551615})", RestoredTicks{all, 6}},
        {"max_workers 0", R"({"max_workers": 0})", RestoredTicks{all, 1}},
        {"max_workers negative", R"({"max_workers": -3})", RestoredTicks{all, 1}},
        {"empty text", "", std::nullopt},
        {"not JSON", R"({"enabled_standards": ["EBU R128")", std::nullopt},
        {"not an object", R"(["EBU R128"])", std::nullopt},
        {"enabled as text", R"({"enabled_standards": "EBU R128"})", std::nullopt},
        {"enabled null", R"({"enabled_standards": null})", std::nullopt},
        {"known holds a number", R"({"enabled_standards": ["EBU R128"], "known_standards": ["EBU R128", 7]})",
         std::nullopt},
        {"max_workers as text", R"({"enabled_standards": ["EBU R128"], "max_workers": "4"})", std::nullopt},
        {"max_workers fractional", R"({"max_workers": 2.5})", std::nullopt},
        {"max_workers boolean", R"({"max_workers": true})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With a maximum of 6 and a default of 4, a missing max_workers gives 4 and whole numbers
        // are clamped to 1 to 6, even one too large for a signed 64-bit integer. Text, fractions
        // and booleans give nullopt instead of a default.
        EXPECT_EQ(restore_analysis_opts(c.text, 6, 4), c.expected);
    }
}

TEST(AnalysisOptions, FileHoldsTheFiveKeysAndIsReplacedWhole) {
    test::TempDir dir;
    const QString path = dir.qpath(QStringLiteral("data/analysis_opts.json"));
    // A missing file gives the same nullopt as unreadable text, so the caller needs one fallback
    // for both.
    EXPECT_EQ(load_analysis_opts(path, 6, 4), std::nullopt); // no file yet

    const AnalysisOptions first = derive_analysis_options({"Netflix", "Cinema Trailer"}, 2);
    ASSERT_TRUE(save_analysis_opts(first, path)); // creates the folder
    // The whole text is compared, so key order, two-space indentation and the absence of a final
    // newline are all fixed. Both run flags are true because Netflix needs the first and Cinema
    // Trailer the second.
    EXPECT_EQ(test::read_file(path.toStdString()),
              "{\n"
              "  \"enabled_standards\": [\n"
              "    \"Netflix\",\n"
              "    \"Cinema Trailer\"\n"
              "  ],\n"
              "  \"known_standards\": [\n"
              "    \"EBU R128\",\n"
              "    \"Netflix\",\n"
              "    \"Amazon\",\n"
              "    \"Broadcast US\",\n"
              "    \"YouTube\",\n"
              "    \"Theatrical\",\n"
              "    \"Cinema Trailer\"\n"
              "  ],\n"
              "  \"run_voxa\": true,\n"
              "  \"run_leqm\": true,\n"
              "  \"max_workers\": 2\n"
              "}");
    // The first 28 characters reach just past the comma after the list, which shows that an empty
    // list stays on one line.
    EXPECT_EQ(analysis_opts_json(derive_analysis_options({}, 1)).substr(0, 28), "{\n  \"enabled_standards\": [],");
    const auto restored = load_analysis_opts(path, 6, 4);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->ticked, (std::vector<bool>{false, true, false, false, false, false, true}));

    // The file system refuses the next write part-way (a file-size limit binds
    // root too): the old file stays whole and no temporary file is left beside it.
    const std::string before = test::read_file(path.toStdString());
    // Starts as true so that the check below passes only if the save really reported failure.
    bool written = true;
    {
        // 64 bytes are far fewer than the options with all seven standards take, so the write must
        // break off. The inner block ends the limit's lifetime before the results are inspected,
        // and where no limit can be set the rest of the test is skipped.
        test::FileSizeLimit limit(64);
        if (!limit.active()) GTEST_SKIP() << limit.why_not();
        written = save_analysis_opts(derive_analysis_options(ALL, 4), path);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(test::read_file(path.toStdString()), before);
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // also show up.
    EXPECT_EQ(QDir(dir.qpath(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("analysis_opts.json")});

    // Only the file name is checked; the folder in front of it is left open.
    EXPECT_TRUE(analysis_opts_path().endsWith(QStringLiteral("/analysis_opts.json")));
}

} // namespace
} // namespace mql
