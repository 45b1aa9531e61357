// Preset records, the preset file and import files, without widgets.
#include "naming/presets.h"
#include "testlib/testlib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace mql;
using test::read_file;
using test::write_file;

namespace {

// Gives both field kinds values that differ from the defaults (format "001", start "5", per_track
// false), so a key lost on the way to JSON or back shows up as a difference.
PresetRecord sample_record()
{
    PresetRecord r;
    r.active = {"date", "custom_1", "track", "iter_2"};
    r.inactive = {"project"};
    r.custom.insert_or_assign("custom_1", CustomFieldEntry{"Stem", "#cc3d3d", "DX"});
    r.iterators.insert_or_assign("iter_2", IteratorFieldEntry{"Take", "#4cbf4c", IteratorSettings{"T", "001", "5", false}});
    return r;
}

// Parses text directly, without the size, depth and width limits that the file readers apply;
// malformed text throws and fails the calling test.
preset_json json_of(const std::string& text) { return preset_json::parse(text); }

} // namespace

TEST(PresetRecord, JsonKeepsKeyOrderAndReadsBack)
{
    const PresetRecord r = sample_record();
    const preset_json j = preset_record_to_json(r);
    // Comparing the dumped text rather than the parsed values makes the key order part of the
    // check.
    EXPECT_EQ(j.dump(),
              R"({"active":["date","custom_1","track","iter_2"],"inactive":["project"],)"
              R"("custom":{"custom_1":{"name":"Stem","color":"#cc3d3d","value":"DX"}},)"
              R"("iterators":{"iter_2":{"name":"Take","color":"#4cbf4c","prefix":"T","format":"001",)"
              R"("start":"5","per_track":false}}})");
    std::string problem;
    const auto back = parse_preset_record(j, &problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_EQ(*back, r);
}

TEST(PresetRecord, MissingOptionalKeysTakeTheirDefaults)
{
    // The empty iterator name is accepted because the key is present; a name left out altogether
    // is refused, as the table of refusals below shows.
    const auto r = parse_preset_record(json_of(
        R"({"custom": {"custom_4": {"name": "A", "color": "bogus"}},
            "iterators": {"iter_9": {"name": "", "color": "#123456"}}})"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->active.empty());
    EXPECT_TRUE(r->inactive.empty());
    EXPECT_EQ(r->custom.at("custom_4"), (CustomFieldEntry{"A", "bogus", ""}));  // colours are checked at load
    // Left-out iterator settings become an empty prefix, format "1", start "1" and per_track true.
    EXPECT_EQ(r->iterators.at("iter_9").settings, (IteratorSettings{"", "1", "1", true}));
    EXPECT_TRUE(parse_preset_record(json_of("{}")));
}

TEST(PresetRecord, RecordsThatCannotBeUsedAreRefusedWithTheReason)
{
    struct Case {
        const char* json;
        const char* problem;
    };
    // Each row holds a single fault, so the reason can be compared in full. The rows run from the
    // record itself through its lists and ids to the keys of one entry. A null counts as a present
    // value of the wrong type, not as a missing key, and numbers are not turned into text:
    // "start": 5 is refused where "5" is fine.
    const Case cases[] = {
        {R"([])", "the preset is a list, not an object of settings"},
        {R"("x")", "the preset is text, not an object of settings"},
        {R"({"active": "date"})", "\"active\" is text, not a list of element ids"},
        {R"({"inactive": ["date", 3]})", "\"inactive\" holds a number where an element id belongs"},
        {R"({"custom": []})", "\"custom\" is a list, not an object of custom fields"},
        {R"({"iterators": "x"})", "\"iterators\" is text, not an object of iterators"},
        {R"({"custom": {"field_1": {"name": "a", "color": "#000000"}}})",
         "\"field_1\" is not a custom field id (custom_ followed by a number)"},
        {R"({"custom": {"iter_1": {"name": "a", "color": "#000000"}}})",
         "\"iter_1\" is not a custom field id (custom_ followed by a number)"},
        {R"({"iterators": {"iter_x": {"name": "a", "color": "#000000"}}})",
         "\"iter_x\" is not an iterator id (iter_ followed by a number)"},
        {R"({"custom": {"custom_1": ["a"]}})", "custom field \"custom_1\" is a list, not an object"},
        {R"({"custom": {"custom_1": {"color": "#000000"}}})", "custom field \"custom_1\" has no \"name\""},
        {R"({"custom": {"custom_1": {"name": "a"}}})", "custom field \"custom_1\" has no \"color\""},
        {R"({"custom": {"custom_1": {"name": 5, "color": "#000000"}}})",
         "\"name\" of custom field \"custom_1\" is a number, not text"},
        {R"({"custom": {"custom_1": {"name": "a", "color": "#000000", "value": null}}})",
         "\"value\" of custom field \"custom_1\" is null, not text"},
        {R"({"iterators": {"iter_2": {"name": "a"}}})", "iterator \"iter_2\" has no \"color\""},
        {R"({"iterators": {"iter_2": {"name": "a", "color": {}}}})",
         "\"color\" of iterator \"iter_2\" is an object, not text"},
        {R"({"iterators": {"iter_2": {"name": "a", "color": "#000000", "start": 5}}})",
         "\"start\" of iterator \"iter_2\" is a number, not text"},
        {R"({"iterators": {"iter_2": {"name": "a", "color": "#000000", "per_track": "yes"}}})",
         "\"per_track\" of iterator \"iter_2\" is text, not true or false"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a reason left by one case can't satisfy the next.
        std::string problem;
        EXPECT_FALSE(parse_preset_record(json_of(c.json), &problem)) << c.json;
        EXPECT_EQ(problem, c.problem) << c.json;
    }
}

TEST(PresetFile, ReadingIsLenientAndKeepsRecordsAsStored)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presets.json"));
    EXPECT_TRUE(load_preset_file(path).empty());  // missing
    // Cut-off JSON, a list, a bare text and bytes that are not UTF-8 give the same empty result as
    // a missing file; this call does not tell them apart.
    for (const char* bad : {"{\"a\": ", "[1, 2]", "\"text\"", "\xff\xfe{}"}) {
        write_file(path.toStdString(), bad);
        EXPECT_TRUE(load_preset_file(path).empty()) << bad;
    }
    // Names in file order; a record that cannot be loaded is still kept as it is.
    write_file(path.toStdString(), R"({"Zed": {"active": ["date"]}, "Alpha": 42, "Mid": {}})");
    const PresetMap presets = load_preset_file(path);
    std::vector<std::string> names;
    for (const auto& [name, record] : presets) names.push_back(name);
    // A sorted map would give Alpha, Mid, Zed.
    EXPECT_EQ(names, (std::vector<std::string>{"Zed", "Alpha", "Mid"}));
    // A bare number is no usable record, yet the lenient reader hands it back as stored, so one
    // bad entry does not hide its neighbours.
    EXPECT_EQ(presets.at("Alpha"), preset_json(42));
}

TEST(PresetFile, WrittenAsIndentedAsciiAndReplacedWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/presets.json"));
    PresetRecord r;
    r.active = {"custom_1"};
    r.custom.insert_or_assign("custom_1", CustomFieldEntry{"Bühne ✓ 🎬", "#cc3d3d", "Ä\"\\/\t"});
    PresetMap presets;
    presets.insert_or_assign("Zweite", preset_record_to_json(PresetRecord{}));
    presets.insert_or_assign("Première", preset_record_to_json(r));
    // The return value is an optional error text, so empty means success.
    ASSERT_FALSE(save_preset_file(path, presets));  // the folder is made
    // The whole text is compared: two-space indent, keys in insertion order, empty lists and
    // objects on one line, and no newline after the last brace.
    EXPECT_EQ(read_file(path.toStdString()),
              "{\n"
              "  \"Zweite\": {\n"
              "    \"active\": [],\n"
              "    \"inactive\": [],\n"
              "    \"custom\": {},\n"
              "    \"iterators\": {}\n"
              "  },\n"
              "  \"Premi\\u00e8re\": {\n"
              "    \"active\": [\n"
              "      \"custom_1\"\n"
              "    ],\n"
              "    \"inactive\": [],\n"
              "    \"custom\": {\n"
              "      \"custom_1\": {\n"
              "        \"name\": \"B\\u00fchne \\u2713 \\ud83c\\udfac\",\n"
              "        \"color\": \"#cc3d3d\",\n"
              "        \"value\": \"\\u00c4\\\"\\\\/\\t\"\n"
              "      }\n"
              "    },\n"
              "    \"iterators\": {}\n"
              "  }\n"
              "}");
    EXPECT_EQ(load_preset_file(path), presets);

    // A folder standing where the file goes: the write fails with its reason.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    const auto error = save_preset_file(blocked, presets);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "could not write the presets to " + blocked.toStdString());
}

TEST(PresetImport, UnusableFilesAreRefusedWithTheirReason)
{
    QTemporaryDir dir;
    // The field bad_preset names the preset whose record is at fault and stays empty when the file
    // as a whole is unusable.
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;       // start of the error text
        std::string bad_preset;  // for record problems
    };
    const std::string good = R"({"active": ["date"]})";
    const Case cases[] = {
        {"truncated JSON", R"({"A": {"active": ["date")", "parse error at line 1, column", ""},
        {"empty file", "", "parse error at line 1, column", ""},
        {"list at the top", "[" + good + "]", "the file holds a list, not an object of presets", ""},
        {"text at the top", R"("A")", "the file holds text, not an object of presets", ""},
        {"invalid UTF-8", "{\"Caf\xe9\": " + good + "}", "the file is not UTF-8 text", ""},
        {"a record of the wrong type", R"({"A": )" + good + R"(, "B": [1]})",
         "the preset is a list, not an object of settings", "B"},
        {"a missing name", R"({"A": {"custom": {"custom_1": {"color": "#000000"}}}})",
         "custom field \"custom_1\" has no \"name\"", "A"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".mqlpreset"));
        write_file(path.toStdString(), c.bytes);
        const PresetImport imported = read_preset_import(path);
        EXPECT_FALSE(imported.ok()) << c.name;
        // Compares the start alone, because the text after "column" is the JSON parser's own
        // position and wording.
        EXPECT_EQ(imported.error.substr(0, c.error.size()), c.error) << c.name << ": " << imported.error;
        EXPECT_EQ(imported.bad_preset, c.bad_preset) << c.name;
        // An import is all or nothing: in the case where B is a list, the usable preset A is not
        // handed out either.
        EXPECT_TRUE(imported.presets.empty()) << c.name;
    }

    const PresetImport missing = read_preset_import(dir.filePath(QStringLiteral("none.mqlpreset")));
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error.empty());

    // Larger than the limit: refused before it is parsed (it is not even JSON).
    const QString big = dir.filePath(QStringLiteral("big.mqlpreset"));
    write_file(big.toStdString(), std::string(MAX_PRESET_IMPORT_BYTES + 1, ' '));
    EXPECT_EQ(read_preset_import(big).error, "the file is larger than 4 MB");
    // Two bytes of JSON plus MAX_PRESET_IMPORT_BYTES - 2 spaces make a file of exactly the limit,
    // which is still accepted; the padding is plain whitespace after the object and does not upset
    // the parser.
    write_file(big.toStdString(), "{}" + std::string(MAX_PRESET_IMPORT_BYTES - 2, ' '));
    EXPECT_TRUE(read_preset_import(big).ok());
}

TEST(PresetImport, ReadsEveryPresetInFileOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.json"));
    // A byte-order mark and raw UTF-8 names are accepted.
    write_file(path.toStdString(), "\xef\xbb\xbf{\"Süd\": {\"active\": [\"track\"], \"extra\": 1}, \"Nord\": {}}");
    const PresetImport imported = read_preset_import(path);
    ASSERT_TRUE(imported.ok()) << imported.error;
    std::vector<std::string> names;
    for (const auto& [name, record] : imported.presets) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Süd", "Nord"}));
    EXPECT_FALSE(imported.presets.at("Süd").contains("extra"));  // a key no record defines is dropped
}

// Files made to harm: nesting that would exhaust the stack is refused before
// anything is built, keys no record defines are dropped wherever they stand.
TEST(PresetImport, HostileFilesAreRefusedOrStrippedOfUnknownKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.mqlpreset"));
    // Builds balanced brackets, so nested(2) is [[]]; the text is valid JSON and its depth is the
    // one fault.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::string too_deep = "the file nests its contents more than 16 levels deep";

    // 60,000 levels in 120 KB; and just past the bound.
    for (int depth : {60000, 15}) {
        // The file object and the preset A take two levels, so 15 more make 17, one above the
        // bound of 16.
        write_file(path.toStdString(), R"({"A": {"active": ["date"], "x": )" + nested(depth) + "}}");
        const PresetImport imported = read_preset_import(path);
        EXPECT_EQ(imported.error, too_deep) << depth;
        EXPECT_TRUE(imported.presets.empty());
    }
    // Brackets inside texts are no nesting.
    write_file(path.toStdString(), R"({"A": {"custom": {"custom_1": {"name": ")" + std::string(100, '[') +
                                       R"(\"[{,,,", "color": "#000000"}}}})");
    // A hundred brackets would be far above 16 levels if they counted. The name also holds an
    // escaped quote with brackets and commas behind it, so a scan that took that quote for the end
    // of the text would count those as structure.
    EXPECT_TRUE(read_preset_import(path).ok()) << read_preset_import(path).error;

    // Too wide to build in reasonable time: refused.
    std::string too_wide = R"({"W": {)";
    // Twenty thousand keys plus "active" make 20001 entries in one object, against a bound of
    // 1000; the nesting is just two objects and a list, so the depth check is not what refuses it.
    for (int i = 0; i < 20000; ++i) too_wide += "\"k" + std::to_string(i) + "\": 0, ";
    write_file(path.toStdString(), too_wide + R"("active": []}})");
    EXPECT_EQ(read_preset_import(path).error, "the file holds an object of more than 1000 entries");

    // Wide: unknown keys beside the record's own, in the record and in its entries.
    std::string wide = R"({"W": {"active": ["custom_1"], )";
    // The 900 extra keys and the record's own three make 903 entries, which stays under the bound
    // of 1000, so the import goes on to strip the keys.
    for (int i = 0; i < 900; ++i) wide += "\"k" + std::to_string(i) + "\": [" + std::to_string(i) + ", 1, 2], ";
    wide += R"("custom": {"custom_1": {"name": "A", "color": "#000000", "value": "v", "junk": {"a": 1}}},)"
            R"( "iterators": {"iter_2": {"name": "I", "color": "#111111", "per_track": false, "junk": 2}}}})";
    write_file(path.toStdString(), wide);
    const PresetImport imported = read_preset_import(path);
    ASSERT_TRUE(imported.ok()) << imported.error;
    // The iterator comes back without prefix, format or start: the import removes unknown keys but
    // does not fill in defaults, which is left to parse_preset_record.
    EXPECT_EQ(imported.presets.at("W"),
              json_of(R"({"active": ["custom_1"], "custom": {"custom_1": {"name": "A", "color": "#000000", "value": "v"}},)"
                      R"( "iterators": {"iter_2": {"name": "I", "color": "#111111", "per_track": false}}})"));

    // The preset file itself is read the same way: a deep one is unreadable,
    // unknown keys are dropped.
    const QString file = dir.filePath(QStringLiteral("presets.json"));
    write_file(file.toStdString(), R"({"A": {"x": )" + nested(60000) + "}}");
    const PresetFileRead deep = read_preset_file(file);
    EXPECT_TRUE(deep.unreadable);
    EXPECT_EQ(deep.problem, too_deep);
    EXPECT_TRUE(deep.presets.empty());
    write_file(file.toStdString(), R"({"A": {"inactive": ["date"], "x": 1}})");
    // Missing keys stay missing here as well: no empty "active" list is added.
    EXPECT_EQ(load_preset_file(file).at("A"), json_of(R"({"inactive": ["date"]})"));
}

TEST(PresetFile, AnUnreadableFileIsSetAsideBeforeAChange)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presets.json"));

    // Missing: a change starts from nothing, nothing is set aside.
    PresetChangeStart start = start_preset_change(path);
    // Neither of the two is set: a missing file is a normal start, not a failure.
    EXPECT_FALSE(start.set_aside);
    EXPECT_FALSE(start.error);

    // Readable: a change starts from its presets.
    write_file(path.toStdString(), R"({"A": {}})");
    start = start_preset_change(path);
    EXPECT_FALSE(start.set_aside);
    EXPECT_TRUE(start.presets.contains("A"));

    // Damaged, twice within a second: each is kept under its own name.
    std::vector<QString> aside;
    // The first text is cut off, the second is valid JSON of the wrong kind; both count as
    // unreadable. Preset A in the first one is not rescued, so the change starts from an empty
    // set.
    for (const char* damaged : {R"({"A": {}, "B": )", "[]"}) {
        write_file(path.toStdString(), damaged);
        start = start_preset_change(path);
        ASSERT_TRUE(start.set_aside) << damaged;
        EXPECT_FALSE(start.error);
        EXPECT_TRUE(start.presets.empty());
        EXPECT_FALSE(start.problem.empty());
        EXPECT_TRUE(start.set_aside->startsWith(path + QStringLiteral(".unreadable-"))) << start.set_aside->toStdString();
        // The file is moved, not copied: nothing is left at the path, and the bytes under the new
        // name are the damaged ones unchanged, so they can still be recovered by hand.
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(read_file(start.set_aside->toStdString()), damaged);
        aside.push_back(*start.set_aside);
    }
    // If the suffix were just a time to the second, both files could get one name and the first
    // could be lost.
    EXPECT_NE(aside[0], aside[1]);
}
