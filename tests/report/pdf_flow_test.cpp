// The PDF flow layout: page breaking of tables and keep-together groups,
// image boxes, links to named destinations, the outline and the fonts, read
// back from the written PDF with poppler's tools.
#include "pdf_probe.h"
#include "test_png.h"
#include "report/pdf_flow.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mql {
namespace {

using namespace pdf;

Cell cell(Block b) { return Cell{{std::move(b)}, std::nullopt}; }

// A leading of 0 leaves the line height to the layout. The wrapping test below pins that default
// at 1.3 × size, so text() gives lines of 13 pt. Other tests count on this 13 when they work out
// how much of a page is used.
TextStyle text(double size = 10, double leading = 0) {
    TextStyle s;
    s.size = size;
    s.leading = leading;
    return s;
}

// Renders `doc` to a file and reads it back.
test::PdfDump write_and_dump(const Document& doc, const test::TempDir& dir, LayoutResult* layout = nullptr) {
    // The document goes through a real file because the tools behind dump_pdf take a path. The
    // name is fixed, so a second call with the same directory overwrites the first PDF.
    const std::string path = dir.path("flow.pdf");
    test::write_file(path, doc.render(layout));
    return test::dump_pdf(path);
}

TEST(PdfFlow, LongTableRepeatsItsHeadingRowOnEveryPage) {
    TableSpec t;
    t.col_widths = {200, 100};
    t.repeat_rows = 1;
    t.grid = Line{0.4, rgb("#cccccc")};
    t.rows.push_back(Row{{cell(paragraph("HEADING", text())), cell(paragraph("VALUE", text()))}, {}, {}, {}});
    // At 13 pt a line, 90 rows take at least 1170 pt, which is meant to run past one page. The
    // ASSERT_GE on the page count stops the test if it does not, as the loop over the pages would
    // then prove nothing about repetition.
    for (int i = 0; i < 90; ++i)
        t.rows.push_back(Row{{cell(paragraph("row " + std::to_string(i), text())), cell(paragraph("x", text()))},
                             {}, {}, {}});
    Document doc;
    doc.add(paragraph("Before the table", text(20)));
    doc.add(table(t));

    test::TempDir dir;
    LayoutResult layout;
    const auto d = write_and_dump(doc, dir, &layout);
    ASSERT_GE(d.pages, 2);
    // Index 1 is the table, since the paragraph before it is block 0. It must start on page 1,
    // under that paragraph, and not move whole to page 2, and it must end on the last page.
    EXPECT_EQ(layout.blocks.at(1).page, 1);
    EXPECT_EQ(layout.blocks.at(1).last_page, d.pages);
    for (int page = 1; page <= d.pages; ++page) {
        int headings = 0;
        // The tops start far below any page. If the heading is missing, its top stays at 1e9 and
        // the EXPECT_LT below fails too, while a page without body rows does not fail that
        // comparison.
        double heading_top = 1e9, first_row_top = 1e9;
        for (const auto& x : d.texts) {
            if (x.page != page) continue;
            if (x.text == "HEADING") {
                ++headings;
                heading_top = x.top;
            }
            if (x.text.rfind("row ", 0) == 0) first_row_top = std::min(first_row_top, x.top);
        }
        EXPECT_EQ(headings, 1) << "page " << page;
        EXPECT_LT(heading_top, first_row_top) << "page " << page;
    }
    // Every row once, none cut between pages.
    for (int i = 0; i < 90; ++i) EXPECT_EQ(d.count("row " + std::to_string(i)), 1) << i;
}

TEST(PdfFlow, KeepTogetherGroupThatDoesNotFitMovesWhole) {
    const PageSetup page;
    // Fill the first page but for 100 pt.
    auto filled = [&](Document& doc) {
        doc.add(paragraph("top", text()));
        // The 13 is the height of the "top" paragraph: size 10 at the default 1.3 leading. Change
        // that paragraph's style and the 100 pt left over change with it.
        doc.add(spacer(page.frame_height() - 13 - 100));
    };
    auto group_blocks = [] {
        // The group needs 20 + 150 + 13 = 183 pt, more than the 100 pt left on page 1, while its
        // 20 pt heading alone would fit there. That gap is what makes the two cases below differ.
        return std::vector<Block>{anchor("group"), paragraph("group heading", text(10, 20)), spacer(150),
                                  paragraph("group end", text())};
    };
    struct Case {
        const char* what;
        bool together;
        // Kept together, the whole group goes to page 2. Loose, the heading takes 20 of the 100 pt
        // on page 1, the 150 pt spacer no longer fits in the other 80, and the last paragraph
        // lands on page 2.
        int heading_page, end_page;
    } cases[] = {{"kept together", true, 2, 2}, {"loose", false, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        filled(doc);
        if (c.together) doc.add(keep_together(group_blocks()));
        else
            for (auto& b : group_blocks()) doc.add(b);
        test::TempDir dir;
        LayoutResult layout;
        const auto d = write_and_dump(doc, dir, &layout);
        ASSERT_NE(d.find("group heading"), nullptr);
        EXPECT_EQ(d.find("group heading")->page, c.heading_page);
        EXPECT_EQ(d.find("group end")->page, c.end_page);
        // The anchor comes just before the heading and has to share its page in both cases. An
        // anchor left behind on page 1 when the group moves would send links to the wrong page.
        EXPECT_EQ(d.destinations.at("group"), c.heading_page);
        if (c.together) {
            ASSERT_EQ(layout.anchors.size(), 1u);
            EXPECT_NEAR(layout.anchors[0].y, page.margin_top, 1e-6); // at the top of its new page
        }
    }
}

TEST(PdfFlow, GroupTallerThanAPageFlowsWithoutALeadingBlankPage) {
    const PageSetup page;
    Document doc;
    doc.add(paragraph("first", text()));
    // The spacer alone is 1.2 frames high, so no page can hold the group and moving it to a fresh
    // one gains nothing. It must flow from where it stands, with its start still on page 1 under
    // "first".
    doc.add(keep_together({paragraph("tall start", text()), spacer(page.frame_height() * 1.2),
                           paragraph("tall end", text())}));
    test::TempDir dir;
    const auto d = write_and_dump(doc, dir);
    EXPECT_EQ(d.find("tall start")->page, 1);
    EXPECT_EQ(d.find("tall end")->page, 2);
}

TEST(PdfFlow, SpacersAndPageBreaksLeaveNoEmptyPagesOrGaps) {
    const PageSetup page;
    Document doc;
    doc.add(paragraph("one", text()));
    doc.add(page_break());
    doc.add(page_break()); // nothing placed since the last break: no empty page
    doc.add(spacer(40));   // at the top of a page: dropped
    doc.add(paragraph("two", text()));
    doc.add(page_break()); // at the end: no empty last page
    test::TempDir dir;
    LayoutResult layout;
    const auto d = write_and_dump(doc, dir, &layout);
    // If each break simply opened a page, the three breaks would make four pages: "one", an empty
    // one, "two" and another empty one.
    EXPECT_EQ(d.pages, 2);
    EXPECT_EQ(layout.pages, 2);
    EXPECT_EQ(d.find("two")->page, 2);
    // Blocks are indexed in the order they were added, with breaks and spacers counted, so "two"
    // is block 4. Had the spacer been kept, its y would be 40 pt lower.
    EXPECT_NEAR(layout.blocks.at(4).y, page.margin_top, 1e-6);
}

TEST(PdfFlow, ImagesFillTheirBoxOrKeepTheirAspectRatioInIt) {
    // w and h are the expected drawn size. With the aspect ratio kept, the smaller of the two
    // scales wins: 300x100 in a 200x200 box takes min(200/300, 200/100) = 2/3, giving 200 x 66.7;
    // 100x300 in 200x120 takes min(2, 0.4), giving 40 x 120.
    struct Case {
        int px_w, px_h;
        double box_w, box_h;
        bool keep_aspect;
        double w, h;
    } cases[] = {
        {300, 100, 200, 200, true, 200, 200.0 / 3},   // wide: limited by the width
        {100, 300, 200, 120, true, 40, 120},          // tall: limited by the height
        {300, 100, 200, 200, false, 200, 200},        // stretched to the box
        {910, 350, 494.2, 155.9, false, 494.2, 155.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.px_w) + "x" + std::to_string(c.px_h));
        Document doc;
        doc.add(image(test::solid_png(c.px_w, c.px_h), c.box_w, c.box_h, c.keep_aspect));
        test::TempDir dir;
        LayoutResult layout;
        const auto d = write_and_dump(doc, dir, &layout);
        // The layout's own figures are held to 1e-6; the sizes read back through the tool below
        // get a tolerance of one point.
        EXPECT_NEAR(layout.blocks.at(0).width, c.w, 1e-6);
        EXPECT_NEAR(layout.blocks.at(0).height, c.h, 1e-6);
        ASSERT_EQ(d.images.size(), 1u);
        EXPECT_NEAR(d.images[0].width, c.w, 1.0);
        EXPECT_NEAR(d.images[0].height, c.h, 1.0);
    }
    // The bad data is refused when the block is made, before any document is rendered, so the
    // caller can still put something else in its place.
    EXPECT_THROW(image("GIF89a not a png", 10, 10), LayoutError);
    EXPECT_EQ(png_pixel_size(test::solid_png(600, 200)).width, 600);
}

TEST(PdfFlow, LinksJumpToTheirNamedDestinationsAndTheOutlineListsThem) {
    Document doc;
    // Links first, destinations on later pages (forward references).
    for (int i = 0; i < 3; ++i)
        doc.add(paragraph("go to section " + std::to_string(i), text(), "sec_" + std::to_string(i)));
    for (int i = 0; i < 3; ++i) {
        doc.add(page_break());
        // This spacer is dropped at the page top, so it is the filler that pushes the destination
        // down from the top of its page. Each round starts with a break after the links on page 1,
        // which puts section i on page i + 2.
        doc.add(spacer(30));
        doc.add(paragraph("filler", text()));
        doc.add(anchor("sec_" + std::to_string(i), "Section " + std::to_string(i)));
        doc.add(paragraph("section " + std::to_string(i), text()));
    }
    test::TempDir dir;
    LayoutResult layout;
    const auto d = write_and_dump(doc, dir, &layout);
    ASSERT_EQ(d.pages, 4);
    // The loop below indexes the outline without a bounds check, so a wrong size has to stop the
    // test here.
    ASSERT_EQ(d.outline.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(d.destinations.at("sec_" + n), i + 2);
        ASSERT_NE(d.find("go to section " + n), nullptr);
        EXPECT_EQ(d.find("go to section " + n)->page, 1);
        EXPECT_EQ(d.find("go to section " + n)->link_page, i + 2);
        EXPECT_EQ(d.outline[std::size_t(i)].title, "Section " + n);
        EXPECT_EQ(d.outline[std::size_t(i)].page, i + 2);
        EXPECT_EQ(layout.anchors[std::size_t(i)].page, i + 2);
    }
    EXPECT_EQ(d.find("filler")->link_page, 0);
}

TEST(PdfFlow, ParagraphsWrapWithTheirLeadingAndHeadingsShrinkToFit) {
    Document doc;
    TextStyle narrow = text(10);
    doc.add(paragraph("one line", narrow));
    doc.add(paragraph("words words words words words words words words words words words words words words "
                      "words words words words words words words words words words words words words words",
                      text(10, 12)));
    TableSpec t;
    t.col_widths = {42};
    t.padding = Padding{4, 4, 3, 3};
    TextStyle heading = text(8);
    heading.bold = true;
    heading.shrink_to_fit = true;
    t.rows.push_back(Row{{cell(paragraph("DIALNORM", heading))}, {}, {}, {}});
    doc.add(table(t));
    test::TempDir dir;
    LayoutResult layout;
    const auto d = write_and_dump(doc, dir, &layout);
    EXPECT_NEAR(layout.blocks.at(0).height, 13.0, 1e-9); // 1.3 × size
    const double h = layout.blocks.at(1).height;
    // More than 12 means the text wrapped past one line. Together with the remainder check, the
    // height must be a whole number of 12 pt lines, so the explicit leading replaces the default
    // 13.
    EXPECT_GT(h, 12.0);
    EXPECT_NEAR(std::fmod(h, 12.0), 0.0, 1e-9);
    // The bound is 8 + 10.4 = 18.4 pt. Two lines at size 8 would need 20.8 pt even without
    // padding, so a heading that wrapped instead of shrinking fails here.
    EXPECT_LT(layout.blocks.at(2).height, 8 + 8 * 1.3); // one line, set smaller
    EXPECT_EQ(d.count("DIALNORM"), 1);
}

TEST(PdfFlow, FontsShowTheReportSymbols) {
    // Regular and bold are checked apart, because a glyph in one face does not mean the other has
    // it. The symbols are the verdict marks, the dash for an undetermined verdict and the
    // separator dot that the report prints.
    for (bool bold : {false, true}) {
        TextStyle s;
        s.bold = bold;
        EXPECT_EQ(missing_glyphs("\u2713 \u2717 \u2014 \u00b7 LUFS", s), 0) << "bold " << bold;
    }
}

} // namespace
} // namespace mql
