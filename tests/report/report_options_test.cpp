// The report settings file: its keys, whole-file replacement, lenient reading.
#include "base/platform/file_system.h"
#include "report/report_options.h"
#include "testlib/testlib.h"

#include <QFile>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace mql {
namespace {

// Only two flags are turned off; the other fields keep the defaults of ReportOptions, which is why
// include_paths comes out as true in the JSON below.
ReportOptions sample() {
    ReportOptions o;
    o.author_name = "Ann Example";
    o.company = "Example Post";
    o.address = "1 Mix Lane";
    o.contact = "qc@example.com";
    o.logo_path = "/logos/example.png";
    o.include_matrix = false;
    o.include_ch_peaks = false;
    return o;
}

TEST(ReportSettingsFile, HoldsTheTenKeysInOrderIndentedByTwo) {
    ReportOptions o = sample();
    o.include_graphs = false; // the short-term panel is saved off with the graphs
    o.enabled_standards = std::vector<std::string>{"Netflix"}; // not a setting
    const std::string text = report_settings_json(o);
    // The comparison is exact, so it pins the order of the keys and the absence of a newline after
    // the closing brace as well as the values.
    EXPECT_EQ(text,
              "{\n"
              "  \"author_name\": \"Ann Example\",\n"
              "  \"company\": \"Example Post\",\n"
              "  \"address\": \"1 Mix Lane\",\n"
              "  \"contact\": \"qc@example.com\",\n"
              "  \"logo_path\": \"/logos/example.png\",\n"
              "  \"include_matrix\": false,\n"
              "  \"include_graphs\": false,\n"
              "  \"include_st\": false,\n"
              "  \"include_ch_peaks\": false,\n"
              "  \"include_paths\": true\n"
              "}");
}

TEST(ReportSettingsFile, RoundTripsAndReplacesTheFileWhole) {
    test::TempDir dir;
    const QString path = dir.qpath(QStringLiteral("data/report_settings.json"));
    ASSERT_TRUE(save_report_settings(ReportOptions{}, path)); // creates the folder
    // The first save only provides a file to replace. A save that wrote into that file would keep
    // its identity, so a changed identity shows that a new file took its place.
    const auto before = platform::file_identity(path.toStdString());
    ASSERT_TRUE(before);

    ASSERT_TRUE(save_report_settings(sample(), path));
    const auto after = platform::file_identity(path.toStdString());
    ASSERT_TRUE(after);
    EXPECT_NE(*before, *after) << "written in place instead of replaced";
    // One entry in the folder means the save left no temporary file beside the settings.
    EXPECT_EQ(std::distance(test::fs::directory_iterator(dir.path("data")), test::fs::directory_iterator{}), 1);
    EXPECT_EQ(load_report_settings(path), sample());
}

TEST(ReportSettingsFile, ReadsLeniently) {
    test::TempDir dir;
    const QString path = dir.qpath(QStringLiteral("report_settings.json"));
    struct Case {
        const char* what;
        const char* text; // nullptr: no file
        ReportOptions expected;
    };
    // The keys with wrong types, author_name and include_matrix, keep their defaults, while
    // include_paths is still read although a bad value precedes it in the file. The settings
    // dialog is stricter and stops at the first wrong value.
    ReportOptions partial;
    partial.company = "Kept";
    partial.include_paths = false;
    const Case cases[] = {
        {"no file", nullptr, ReportOptions{}},
        {"malformed", "{\"company\": \"Lost\", ", ReportOptions{}},
        {"not an object", "[1, 2]", ReportOptions{}},
        {"wrong types are skipped", "{\"company\": \"Kept\", \"author_name\": 7, \"include_matrix\": \"no\", "
                                    "\"include_paths\": false, \"unknown\": 1}",
         partial},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case wrote, so that the "no file" case holds wherever it stands
        // in the table.
        QFile::remove(path);
        if (c.text) test::write_file(path.toStdString(), c.text);
        EXPECT_EQ(load_report_settings(path), c.expected);
    }
}

} // namespace
} // namespace mql
