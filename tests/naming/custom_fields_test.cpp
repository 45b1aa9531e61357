// Field ids, the shared running number and the random field colours.
#include "naming/custom_fields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace mql;

TEST(FieldColours, HsvRuleWithTruncatedChannels)
{
    struct Case {
        FieldKind kind;
        int hue;
        const char* colour;
    };
    // Hue 30 has a fractional sector position (t = 0.52 -> 132.6 -> 0x84); 359 wraps just below red.
    const Case cases[] = {
        {FieldKind::Custom, 0, "#cc3d3d"},    {FieldKind::Custom, 30, "#cc843d"},
        {FieldKind::Custom, 60, "#cccc3d"},   {FieldKind::Custom, 200, "#3d9ccc"},
        {FieldKind::Custom, 359, "#cc3d3f"},  {FieldKind::Iterator, 0, "#bf4c4c"},
        {FieldKind::Iterator, 30, "#bf854c"}, {FieldKind::Iterator, 120, "#4cbf4c"},
        {FieldKind::Iterator, 200, "#4c99bf"}, {FieldKind::Iterator, 359, "#bf4c4e"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(field_colour_for_hue(c.kind, c.hue), c.colour) << c.hue;
    // Half of 255 is 127.5, and the expected 7f (127) pins the cut towards zero; rounding would
    // give 80. With saturation 0.0 the hue of 90 has no effect on the channels.
    EXPECT_EQ(hsv_colour(90, 0.0, 0.5), "#7f7f7f");  // no saturation: grey
}

TEST(FieldColours, SeededSourceRepeatsAndStaysOnTheHueCircle)
{
    std::set<std::string> possible;
    // Collects the colour of each whole hue from 0 to 359, so the membership check below proves
    // that a random colour came from this hue rule without knowing which hue was drawn.
    for (int h = 0; h < 360; ++h) possible.insert(field_colour_for_hue(FieldKind::Iterator, h));

    FieldColourSource a(7), b(7), other(8);
    std::vector<std::string> first, second, third;
    for (int i = 0; i < 50; ++i) {
        first.push_back(a.next(FieldKind::Iterator));
        second.push_back(b.next(FieldKind::Iterator));
        third.push_back(other.next(FieldKind::Iterator));
        EXPECT_TRUE(possible.count(first.back())) << first.back();
        EXPECT_TRUE(is_hex_colour(first.back()));
    }
    EXPECT_EQ(first, second);
    // Fifty draws are compared as a whole, because two seeds may well give the same hue at one
    // position, while a full match is very unlikely.
    EXPECT_NE(first, third);
    // Seeding again with the same number restarts the sequence, so the next colour is the first
    // one, not the fifty-first.
    a.seed(7);
    EXPECT_EQ(a.next(FieldKind::Iterator), first.front());
}

TEST(FieldIds, FormsAndColourText)
{
    EXPECT_EQ(field_id(FieldKind::Custom, 3), "custom_3");
    EXPECT_EQ(field_id(FieldKind::Iterator, 12), "iter_12");
    EXPECT_EQ(default_field_label(FieldKind::Custom, 1), "Custom 1");
    EXPECT_EQ(default_field_label(FieldKind::Iterator, 2), "Iter 2");

    struct Case {
        FieldKind kind;
        const char* id;
        bool ok;
    };
    // The id must be the prefix of its own kind in lower case, followed by at least one digit and
    // nothing else. Leading zeros pass, as in custom_007, while a sign, a space or a trailing
    // letter is refused.
    const Case ids[] = {
        {FieldKind::Custom, "custom_1", true},  {FieldKind::Custom, "custom_007", true},
        {FieldKind::Custom, "custom_", false},  {FieldKind::Custom, "custom_1a", false},
        {FieldKind::Custom, "custom_-1", false}, {FieldKind::Custom, "iter_1", false},
        {FieldKind::Custom, "Custom_1", false}, {FieldKind::Iterator, "iter_9", true},
        {FieldKind::Iterator, "iter_ 9", false}, {FieldKind::Iterator, "custom_9", false},
    };
    for (const Case& c : ids) EXPECT_EQ(is_field_id_of_kind(c.kind, c.id), c.ok) << c.id;

    for (const char* good : {"#00ff7A", "#abcdef"}) EXPECT_TRUE(is_hex_colour(good)) << good;
    for (const char* bad : {"00ff7a", "#00ff7", "#00ff7ab", "#00fg7a", "", "#"}) EXPECT_FALSE(is_hex_colour(bad)) << bad;
}

TEST(FieldIds, CounterSkipsTakenIdsAndNeverGoesBack)
{
    std::set<std::string> taken{"custom_2", "custom_3", "iter_5"};
    // Captures the set by reference, so the clear() further down changes what the counter is told.
    const auto is_taken = [&](const std::string& id) { return taken.count(id) > 0; };
    FieldCounter counter;
    EXPECT_EQ(counter.next(FieldKind::Custom, is_taken), 1);
    EXPECT_EQ(counter.next(FieldKind::Custom, is_taken), 4);  // custom_2 and custom_3 are taken
    counter.advance();                                        // a field with its own id
    EXPECT_EQ(counter.value(), 5);
    // Both kinds draw from one number: the value is 5 after advance(), so the iterator gets 6 and
    // the taken iter_5 plays no part.
    EXPECT_EQ(counter.next(FieldKind::Iterator, is_taken), 6);
    taken.clear();  // freed ids are not given out again
    EXPECT_EQ(counter.next(FieldKind::Custom, is_taken), 7);
}
