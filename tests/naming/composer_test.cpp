// Name composition: element values, the composed name and its segments, and the
// date, clip-type, reel-order and index rules; the registry's colour helpers.
#include "naming/composer.h"
#include "naming/element_defs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace mql;

namespace {

// Starting point of the tests: all built-in elements active and both dates fixed, so names do not
// depend on the day of the run. The two dates differ in day, month and year, so a mix-up of date
// or field order shows in the digits.
NamingInputs base_inputs()
{
    NamingInputs in;
    in.active_elements = BUILTIN_ELEMENT_IDS;
    in.today = QDate(2026, 1, 31);
    in.selected_date = QDate(2025, 12, 24);
    return in;
}

// One row of the table below. `setup` changes the base inputs, and the length of `expected` sets
// how many clips the track has.
struct NameCase {
    std::string label;
    std::function<void(NamingInputs&)> setup;
    std::string track;
    std::vector<std::string> expected;  // clips 1, 2, ... of the track
};

// Found by GoogleTest through the type's namespace; a failure then shows the label instead of the
// raw bytes of the record.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

// Runs once for each row of the table, so a wrong name in one row does not stop the others.
class ComposedNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ComposedNames, PerClip)
{
    const NameCase& c = GetParam();
    NamingInputs in = base_inputs();
    c.setup(in);
    // Clip indices count from 1, the vector from 0.
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i + 1);
        const std::string name = build_clip_name(in, c.track, index, static_cast<std::int64_t>(c.expected.size()));
        EXPECT_EQ(name, c.expected[i]) << c.label << ", clip " << index;
        // The segments compose to the same name and never hold an empty value.
        const NameSegments segments = build_clip_segments(in, c.track, index);
        // Names and segments come from two separate calls; joining the segments has to give the
        // same text, so that a view built from segments cannot differ from the real name.
        EXPECT_EQ(join_segments(segments), name);
        for (const auto& [id, value] : segments) EXPECT_FALSE(value.empty()) << id;
    }
}

// Replaces the whole list of active elements; their order here is their order in the name.
void order(NamingInputs& in, std::vector<std::string> ids) { in.active_elements = std::move(ids); }

// A clip past the end of a reel order takes its own position: with 2,3,5 the fourth clip is R04,
// not R02 as it would be if the list started over. An order that cannot be read counts as none, so
// numbering runs from R01. Numbers have at least two digits, and 105 keeps its three.
INSTANTIATE_TEST_SUITE_P(
    Composer, ComposedNames,
    ::testing::Values(
        NameCase{"reels, today",
                 [](NamingInputs& in) {
                     // Today's date is used and the format is left at its default, so 31 January
                     // 2026 becomes 260131.
                     order(in, {"date", "project", "clip_type", "track"});
                     in.project = "MyFilm";
                     in.clip_type = "Reels";
                 },
                 "Dialog", {"260131_MyFilm_R01_Dialog", "260131_MyFilm_R02_Dialog"}},
        NameCase{"DDMMYY", [](NamingInputs& in) { order(in, {"date"}); in.date_format = "DDMMYY"; }, "T", {"310126"}},
        NameCase{"MMDDYY", [](NamingInputs& in) { order(in, {"date"}); in.date_format = "MMDDYY"; }, "T", {"013126"}},
        NameCase{"unknown format", [](NamingInputs& in) { order(in, {"date"}); in.date_format = "X"; }, "T", {"260131"}},
        NameCase{"selected date",
                 [](NamingInputs& in) { order(in, {"date"}); in.use_today = false; in.date_format = "DDMMYY"; },
                 "T", {"241225"}},
        NameCase{"all built-ins with defaults", [](NamingInputs&) {}, "Dialog",
                 {"260131_Project_V1_LP_Theatrical_Dialog_OV_EN_24fps_24bit_48khz",
                  "260131_Project_V1_LP_Theatrical_Dialog_OV_EN_24fps_24bit_48khz"}},
        NameCase{"M&E drops OV/DUB and language",
                 [](NamingInputs& in) { order(in, {"project", "ov_dub", "language", "track", "fps"}); in.language = "DE"; },
                 "MnE Stems", {"Project_MnE Stems_24fps"}},
        NameCase{"M&E in any case, elements at the ends",
                 [](NamingInputs& in) { order(in, {"ov_dub", "track", "language"}); },
                 "FULL MNE", {"FULL MNE"}},
        NameCase{"reel range 4-6",
                 [](NamingInputs& in) { order(in, {"clip_type"}); in.clip_type = "Reels"; in.reel_order = "4-6"; },
                 "T", {"R04", "R05", "R06", "R04"}},
        NameCase{"reel list 2,3,5",
                 [](NamingInputs& in) { order(in, {"clip_type"}); in.clip_type = "Reels"; in.reel_order = " 2, 3,,5 "; },
                 "T", {"R02", "R03", "R05", "R04"}},
        NameCase{"reel -3 is no list",
                 [](NamingInputs& in) { order(in, {"clip_type"}); in.clip_type = "Reels"; in.reel_order = "-3"; },
                 "T", {"R01", "R02"}},
        NameCase{"reel 1-3,5 is no list",
                 [](NamingInputs& in) { order(in, {"clip_type"}); in.clip_type = "Reels"; in.reel_order = "1-3,5"; },
                 "T", {"R01", "R02"}},
        NameCase{"three-digit reels",
                 [](NamingInputs& in) { order(in, {"clip_type"}); in.clip_type = "Reels"; in.reel_order = "105"; },
                 "T", {"R105", "R02"}},
        NameCase{"LP has no number",
                 [](NamingInputs& in) { order(in, {"clip_type"}); in.reel_order = "4-6"; }, "T", {"LP", "LP"}},
        NameCase{"S_Ep empty season",
                 [](NamingInputs& in) { order(in, {"clip_type"}); in.clip_type = "S_Ep"; }, "T", {"s1e01", "s1e02"}},
        NameCase{"S_Ep season 2 with order",
                 [](NamingInputs& in) {
                     order(in, {"clip_type", "track"});
                     in.clip_type = "S_Ep";
                     in.season = "2";
                     // Two entries for three clips: the first two become episodes 07 and 09, the
                     // third has no entry and takes its position, 03.
                     in.reel_order = "7,9";
                 },
                 "VO", {"s2e07_VO", "s2e09_VO", "s2e03_VO"}},
        NameCase{"rates and depths",
                 [](NamingInputs& in) {
                     order(in, {"sample_rate", "bit_depth", "fps", "format", "ov_dub"});
                     // Sample rate and bit depth are stored as bare numbers and get their unit in
                     // the name, 44.1khz and 32bit, while the frame rate below already carries its
                     // own.
                     in.sample_rate = "44.1";
                     in.bit_depth = "32";
                     in.fps = "23.976fps";
                     in.format = "NF";
                     in.ov_dub = "DUB";
                 },
                 "T", {"44.1khz_32bit_23.976fps_NF_DUB"}},
        NameCase{"values as entered",
                 [](NamingInputs& in) {
                     order(in, {"project", "version", "language"});
                     // Outer spaces and the slash stay in the name: composing neither trims nor
                     // replaces characters.
                     in.project = " My Film/Cut ";
                     in.version = "v2.1";
                     in.language = "EN, DE";
                 },
                 "T", {" My Film/Cut _v2.1_EN, DE"}},
        NameCase{"empty bar", [](NamingInputs& in) { order(in, {}); }, "T", {""}},
        NameCase{"unknown ids give nothing",
                 [](NamingInputs& in) { order(in, {"nope", "custom_9", "track", "iter_9"}); }, "T", {"T"}},
        NameCase{"custom fields",
                 [](NamingInputs& in) {
                     order(in, {"custom_1", "track", "custom_2"});
                     // An empty field drops out together with its separator, so the name is
                     // T_FINAL and not _T_FINAL.
                     in.custom_values.insert_or_assign("custom_1", "");
                     in.custom_values.insert_or_assign("custom_2", "FINAL");
                 },
                 "T", {"T_FINAL"}},
        NameCase{"iterator letters from 0 on the first clip give nothing",
                 [](NamingInputs& in) {
                     order(in, {"track", "iter_1"});
                     // The settings are prefix, number format, start and whether the count
                     // restarts in each track. The number is start + index - 1, here 0 for the
                     // first clip; letters have no zero, so the element vanishes and A comes with
                     // the second clip.
                     in.iterators.insert_or_assign("iter_1", IteratorSettings{"", "A", "0", true});
                 },
                 "T", {"T", "T_A", "T_B"}},
        NameCase{"iterator T001 from 5",
                 [](NamingInputs& in) {
                     order(in, {"iter_2", "track"});
                     // 5 + 1 - 1 = 5, padded to the three digits of the format and put after the
                     // prefix: T005.
                     in.iterators.insert_or_assign("iter_2", IteratorSettings{"T", "001", "5", true});
                 },
                 "VO", {"T005_VO", "T006_VO"}},
        NameCase{"iterator letters with a letter start count from 1",
                 [](NamingInputs& in) {
                     order(in, {"iter_3"});
                     // A start that is not a number counts as 1, even in a letter format, so C
                     // does not begin the count at c.
                     in.iterators.insert_or_assign("iter_3", IteratorSettings{"x", "a", "C", true});
                 },
                 "T", {"xa", "xb"}}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return "case" + std::to_string(info.index); });

TEST(Composer, GlobalIndicesDriveIteratorsThatRunAcrossTracks)
{
    NamingInputs in = base_inputs();
    in.active_elements = {"iter_1", "iter_2"};
    in.iterators.insert_or_assign("iter_1", IteratorSettings{"G", "01", "1", false});
    in.iterators.insert_or_assign("iter_2", IteratorSettings{"P", "1", "1", true});
    // Only iter_1 runs across tracks, so only it takes its number from this map: 7 gives G07,
    // while iter_2 still counts the clip's position and gives P2.
    const GlobalIndices globals{{"iter_1", 7}};
    EXPECT_EQ(build_clip_name(in, "T", 2, 3, globals), "G07_P2");
    EXPECT_EQ(build_clip_name(in, "T", 2), "G02_P2");  // without the map: position in the track
    // The sample stands for a first clip: both iterators show their start value.
    EXPECT_EQ(sample_clip_name(in), "G01_P1");
}

TEST(Composer, ElementValues)
{
    NamingInputs in = base_inputs();
    EXPECT_EQ(get_element_value(in, "project", "T", 1), "Project");
    EXPECT_EQ(get_element_value(in, "version", "T", 1), "V1");
    EXPECT_EQ(get_element_value(in, "language", "T", 1), "EN");
    EXPECT_EQ(get_element_value(in, "track", "Dialog (x)", 1), "Dialog (x)");
    // M&E tracks have neither a version mark nor a language. The letters "mne" are found in any
    // case, alone or as part of a longer track name.
    EXPECT_EQ(get_element_value(in, "ov_dub", "Summer MNE", 1), std::nullopt);
    EXPECT_EQ(get_element_value(in, "language", "mne", 1), std::nullopt);
    EXPECT_EQ(get_element_value(in, "unknown", "T", 1), std::nullopt);
    in.custom_values.insert_or_assign("custom_1", "");
    // An empty value is reported as no value, which keeps empty segments out of the name.
    EXPECT_EQ(get_element_value(in, "custom_1", "T", 1), std::nullopt);
}

TEST(Composer, DateHelpers)
{
    NamingInputs in = base_inputs();
    // In Qt formats the month is a capital MM; a small mm would print minutes.
    EXPECT_EQ(_date_qt_format("YYMMDD"), "yyMMdd");
    EXPECT_EQ(_date_qt_format("DDMMYY"), "ddMMyy");
    EXPECT_EQ(_date_qt_format("MMDDYY"), "MMddyy");
    // A format that is not known falls back to year, month, day.
    EXPECT_EQ(_date_qt_format(""), "yyMMdd");
    EXPECT_EQ(get_date_string(in), "260131");
    // An invalid date means that none was injected, so the clock is read at the call.
    in.today = QDate();  // the current date at the call
    EXPECT_EQ(get_date_string(in), QDate::currentDate().toString("yyMMdd").toStdString());
    in.use_today = false;
    in.selected_date = QDate();  // never set: today rather than nothing
    EXPECT_EQ(get_date_string(in), QDate::currentDate().toString("yyMMdd").toStdString());
    // Only the part before the number is given: nothing follows LP, while R and s3e are completed
    // with the reel or episode number.
    EXPECT_EQ(get_clip_type_string(in), "LP");
    in.clip_type = "Reels";
    EXPECT_EQ(get_clip_type_string(in), "R");
    in.clip_type = "S_Ep";
    in.season = "3";
    EXPECT_EQ(get_clip_type_string(in), "s3e");
}

// ---- Reel order and index formats ---------------------------------------------

TEST(Composer, ParseReelOrder)
{
    // A range needs two ends in rising order, and 5-5 is a range of one. A list skips empty
    // entries, but one bad entry such as x voids all of it. A negative number is accepted after a
    // comma but not alone, and a number too large for 64 bits gives an empty order.
    const std::vector<std::pair<std::string, std::vector<std::int64_t>>> cases = {
        {"", {}},           {"   ", {}},          {"4-6", {4, 5, 6}}, {" 4 - 6 ", {4, 5, 6}}, {"6-4", {}},
        {"5-5", {5}},       {"-3", {}},           {"3-", {}},         {"a-b", {}},            {"2,3,5", {2, 3, 5}},
        {"7", {7}},         {"1-3,5", {}},        {"2,x,5", {}},      {",,2,", {2}},          {"3,-1", {3, -1}},
        {"1.5", {}},        {"99999999999999999999", {}}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(_parse_reel_order(text).to_vector(), expected) << text;

    // A huge range is not expanded, yet reads like the list.
    const ReelOrder big = _parse_reel_order("1-9000000000000");
    // Stored as its ends, since nine trillion entries would not fit in memory. at() takes the
    // clip's index counted from 1, so 42 in a range that starts at 1 is 42.
    EXPECT_EQ(big.size(), 9000000000000);
    EXPECT_EQ(big.at(42), 42);
    // A range wider than the largest count saturates.
    EXPECT_EQ(ReelOrder::range(INT64_MIN, INT64_MAX).size(), INT64_MAX);
    // From 0 to the largest value there are 2^63 numbers, one more than the count can hold, so it
    // stays at the maximum. From 1 the count fits exactly, and so does the range from the smallest
    // value to -2 below.
    EXPECT_EQ(ReelOrder::range(0, INT64_MAX).size(), INT64_MAX);
    EXPECT_EQ(ReelOrder::range(1, INT64_MAX).size(), INT64_MAX);
    EXPECT_EQ(ReelOrder::range(2, INT64_MAX).size(), INT64_MAX - 1);
    EXPECT_EQ(ReelOrder::range(INT64_MIN, -2).size(), INT64_MAX);
    EXPECT_EQ(ReelOrder::range(INT64_MIN, INT64_MIN).size(), 1);
    NamingInputs in = base_inputs();
    in.active_elements = {"clip_type"};
    in.clip_type = "Reels";
    in.reel_order = "100-9000000000000";
    // The third clip of a range from 100 is 100 + 3 - 1 = 102.
    EXPECT_EQ(build_clip_name(in, "T", 3), "R102");
}

TEST(Composer, FormatIndex)
{
    // The expected text belongs to the number index + start - 1.
    struct Case {
        std::int64_t index;
        std::string fmt;
        std::int64_t start;
        std::string expected;
    };
    // Digit formats pad to their own length and never cut: 1000 stays whole under 001, and -4
    // becomes -004 with the sign outside the padding. Letters have no zero, so Z (26) is followed
    // by AA (27) and ZZ (702) by AAA (703), and zero or less gives an empty text. An unknown or
    // empty format prints the plain number: 5 + 10 - 1 = 14.
    const std::vector<Case> cases = {
        {1, "1", 1, "1"},    {12, "01", 1, "12"},  {3, "01", 1, "03"},   {5, "001", 1, "005"}, {1, "01", 0, "00"},
        {1, "001", -4, "-004"}, {1, "1", -4, "-4"}, {1, "A", 1, "A"},    {26, "A", 1, "Z"},    {27, "A", 1, "AA"},
        {52, "A", 1, "AZ"},  {53, "A", 1, "BA"},   {702, "A", 1, "ZZ"},  {703, "A", 1, "AAA"}, {1, "A", 3, "C"},
        {1, "A", 0, ""},     {1, "a", -5, ""},     {28, "a", 1, "ab"},   {5, "x", 1, "5"},     {5, "", 10, "14"},
        {1, "001", 1000, "1000"}};
    for (const auto& c : cases) EXPECT_EQ(_format_index(c.index, c.fmt, c.start), c.expected) << c.fmt << " " << c.index;
    // Spaces around the number are ignored and a minus sign is accepted; a letter, an empty text
    // or a fraction gives 1.
    EXPECT_EQ(iterator_start_value(" 5 "), 5);
    EXPECT_EQ(iterator_start_value("-2"), -2);
    EXPECT_EQ(iterator_start_value("C"), 1);
    EXPECT_EQ(iterator_start_value(""), 1);
    EXPECT_EQ(iterator_start_value("2.5"), 1);
    // Extreme indices and starts do not overflow: the sum is exact in every format.
    const std::vector<Case> extremes = {
        {2, "1", INT64_MAX, "9223372036854775808"},
        {INT64_MAX, "1", INT64_MAX, "18446744073709551613"},
        {INT64_MIN, "001", INT64_MIN, "-18446744073709551617"},
        {INT64_MIN, "01", 1, "-9223372036854775808"},
        {INT64_MIN + 1, "1", INT64_MIN, "-18446744073709551616"},
        {1, "01", INT64_MIN, "-9223372036854775808"},
        {INT64_MIN, "1", INT64_MAX, "-2"},
        {INT64_MAX, "A", INT64_MAX, "GKGWBYLWRXTLPM"},
        {INT64_MAX, "a", 1, "crpxnlskvljfhg"},
        {INT64_MIN, "A", INT64_MAX, ""},
        {1, "x", INT64_MIN, "-9223372036854775808"}};
    // The sums go beyond 64 bits on both sides: the largest value twice, less one, is
    // 18446744073709551613, and the smallest twice, less one, is -18446744073709551617. Wrapping
    // arithmetic would turn either into a small, plausible number.
    for (const auto& c : extremes)
        EXPECT_EQ(_format_index(c.index, c.fmt, c.start), c.expected) << c.fmt << " " << c.index << " " << c.start;
}

// ---- Registry ---------------------------------------------------------------------

TEST(ElementRegistry, BuiltinsAndColours)
{
    const ElementDefs defs = default_element_defs();
    std::vector<std::string> ids;
    for (const auto& [id, def] : defs) ids.push_back(id);
    // Walking the registry must yield the ids in the built-in order, not sorted by name.
    EXPECT_EQ(ids, BUILTIN_ELEMENT_IDS);
    EXPECT_EQ(defs.at("ov_dub"), (ElementDef{"OV/DUB", "#355559"}));
    EXPECT_EQ(defs.at("sample_rate"), (ElementDef{"Sample Rate", "#59354c"}));

    EXPECT_EQ(hex_to_rgb("#593535"), (Rgb{0x59, 0x35, 0x35}));
    // The leading # is optional and the digits may be of either case.
    EXPECT_EQ(hex_to_rgb("a0B0c0"), (Rgb{0xa0, 0xb0, 0xc0}));
    // Five digits, or a character that is not hexadecimal, throw instead of giving a partly read
    // colour.
    EXPECT_THROW(hex_to_rgb("#12345"), std::invalid_argument);
    EXPECT_THROW(hex_to_rgb("#12345g"), std::invalid_argument);

    EXPECT_EQ(element_color(defs, "date"), "#593535");
    // An id without an entry gets the neutral grey, which is 68,68,68 in decimal.
    EXPECT_EQ(element_color(defs, "custom_1"), "#444444");
    // 0x59 is 89 and 0x35 is 53. The opacity is printed in its shortest form, so a full one reads
    // 1 and not 1.0.
    EXPECT_EQ(element_rgba(defs, "date", 0.8), "rgba(89,53,53,0.8)");
    EXPECT_EQ(element_rgba(defs, "date", 1), "rgba(89,53,53,1)");
    EXPECT_EQ(element_rgba(defs, "date", 0), "rgba(89,53,53,0)");
    EXPECT_EQ(element_rgba(defs, "missing", 0.5), "rgba(68,68,68,0.5)");

    ElementDefs custom = defs;
    custom.insert_or_assign("custom_1", ElementDef{"Custom 1", "bogus"});
    // Unlike hex_to_rgb, this call does not throw on a bad colour, so one broken entry cannot stop
    // the drawing.
    EXPECT_EQ(element_rgba(custom, "custom_1", 1), "rgba(68,68,68,1)");  // malformed colour: fallback
    EXPECT_EQ(element_label(custom, "custom_1"), "Custom 1");
    // An id that is not registered serves as its own label.
    EXPECT_EQ(element_label(custom, "iter_4"), "iter_4");
    EXPECT_TRUE(is_custom_field_id("custom_12"));
    EXPECT_TRUE(is_iterator_id("iter_2"));
    EXPECT_TRUE(is_builtin_element("track"));
    EXPECT_FALSE(is_builtin_element("custom_1"));
}

// The defaults are kept twice, as positions in the item lists and as values in the inputs record.
// Reordering a list or changing one side alone breaks the match here; an index outside its list
// makes at() throw, which also fails the test.
TEST(ElementRegistry, InputDefaultsMatchTheRecord)
{
    const NamingInputs in;
    EXPECT_EQ(FORMAT_ITEMS.at(FORMAT_DEFAULT_INDEX), in.format);
    EXPECT_EQ(DATE_FORMAT_ITEMS.at(DATE_FORMAT_DEFAULT_INDEX), in.date_format);
    EXPECT_EQ(CLIP_TYPE_ITEMS.at(CLIP_TYPE_DEFAULT_INDEX), in.clip_type);
    EXPECT_EQ(OV_DUB_ITEMS.at(OV_DUB_DEFAULT_INDEX), in.ov_dub);
    EXPECT_EQ(FPS_ITEMS.at(FPS_DEFAULT_INDEX), in.fps);
    EXPECT_EQ(SAMPLE_RATE_ITEMS.at(SAMPLE_RATE_DEFAULT_INDEX), in.sample_rate);
    EXPECT_EQ(BIT_DEPTH_ITEMS.at(BIT_DEPTH_DEFAULT_INDEX), in.bit_depth);
    EXPECT_EQ(in.use_today, USE_TODAY_DEFAULT);
}

} // namespace
