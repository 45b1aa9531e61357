// The PDF loudness report from fixed records, read back with poppler's tools:
// texts, legend and columns, links from the overview to the sections, the
// outline, graph and logo boxes, colours of the figures, and replacing the
// output file.
#include "pdf_probe.h"
#include "test_png.h"
#include "base/version.h"
#include "report/report_pdf.h"
#include "testlib/host.h"
#include "testlib/testlib.h"

#include <QDate>
#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mql {
namespace {

// The base record that the tests copy and change. Its figures pass EBU R128, Netflix, Cinema
// Trailer and the Leq(m) limit, so a test that wants a failure or a gap has to alter a field.
LoudnessResult dialogue() {
    LoudnessResult r;
    r.name = "Dialogue_01";
    r.track = "DX";
    r.file = "/media/Dialogue_01.wav";
    // Printed as "2:05": 125.7 s is two minutes and 5.7 s, and the fraction is dropped rather than
    // rounded up.
    r.duration = 125.7;
    r.sample_rate = 48000;
    r.channels = 2;
    r.bit_depth = 24;
    r.lufs = -23.0;
    r.lra = 5.0;
    r.true_peak = -2.5;
    r.leqm = 78.0;
    r.peak_time = 40.0;
    r.wf_max = {0.1f, 0.5f, 0.2f};
    r.wf_min = {-0.1f, -0.4f, -0.2f};
    r.start_tc = "01:00:10:00";
    // Two readings are enough to give the clip's graph a short-term panel; what counts is whether
    // the list is empty.
    r.st_data = {{0.0, -25.0}, {3.0, -23.0}};
    r.clip_count = 0;
    r.ch_peaks_db = {-3.0, -4.5};
    r.ch_labels = {"L", "R"};
    r.dialnorm = -23;
    r.fps = 24.0;
    r.dialog_lufs = -27.0;
    r.dialog_info = "speech in 80 % of the clip";
    return r;
}

LoudnessResult loud_music() {
    // Starting from the passing record, this sets only what has to differ: levels that fail, six
    // channels, and two kinds of absent data, the dialogue loudness and the short-term readings.
    LoudnessResult r = dialogue();
    r.name = "Music_Loud";
    r.track = "MX";
    r.file = "Music_Loud.L.wav (+5 ch files)";
    r.channels = 6;
    r.lufs = -14.0;
    // NaN stands for "not measured". The report prints a dash for it, and Netflix becomes
    // undetermined instead of failed.
    r.dialog_lufs = NaN;
    r.true_peak = -0.5;
    r.leqm = 88.0;
    // Without readings the graph has no short-term panel even when include_st is on, so this clip
    // gets the low graph box and no legend.
    r.st_data.clear();
    r.clip_count = 3;
    r.dialnorm = -14;
    r.ch_peaks_db = {-1, -1, -1, -1, -1, -1};
    r.ch_labels = {"L", "R", "C", "LFE", "Ls", "Rs"};
    return r;
}

// An error record carries no duration or format, which the section heading shows as question
// marks, and no graph is requested for it.
LoudnessResult missing_fx() {
    return LoudnessResult::make_error("Missing_FX", "FX", "", "Audio file not found on disk: Missing_FX.wav");
}

// A graph renderer standing in for the chart one: a plain picture, with the
// calls it received.
struct FakeGraphs {
    // Name and include_st of each request, in order. The list grows over all reports written in
    // one test, so a test that compares it must clear it between reports.
    std::vector<std::pair<std::string, bool>> calls;
    // The returned function captures this object, so the FakeGraphs must outlive the renderers
    // made from it. As a member of the fixture it does.
    ReportRenderers renderers() {
        ReportRenderers r;
        // Drawing has two stages: this call, and later the returned maker that yields the PNG
        // bytes. The three special names fail at different points: "Broken" in this call, "Late
        // failure" in the maker, and "Undecodable" only when its bytes are read as a picture.
        r.clip_graph = [this](const LoudnessResult& result, bool include_st) -> ReportRenderers::PngMaker {
            // Recorded before any throw, so failing clips appear in the list too.
            calls.emplace_back(result.name, include_st);
            if (result.name == "Broken") throw std::runtime_error("boom");
            if (result.name == "Undecodable") return [] { return std::string("no PNG at all"); };
            if (result.name == "Late failure") return []() -> std::string { throw std::runtime_error("late"); };
            // The report draws these two pictures at the same width but 55 and 35 mm high, a ratio
            // of 1.57 against 1.67 here. The drawn height therefore comes from the report's own
            // box, not from the picture's proportions.
            const int height = include_st && !result.st_data.empty() ? 350 : 210;
            return [height] { return test::solid_png(910, height); };
        };
        return r;
    }
};

class Report : public ::testing::Test {
protected:
    // Each call writes to the same path and so replaces the report of the previous call, while
    // graphs_ goes on collecting.
    test::PdfDump write(const std::vector<LoudnessResult>& results, const ReportOptions& opts,
                        const std::string& session = "Reel 3 Final Mix") {
        const std::string path = dir_.path("report.pdf");
        generate_report_pdf(results, path, session, opts, graphs_.renderers());
        return test::dump_pdf(path);
    }
    // The texts on the line of `anchor_text` (same page, same top), left to right.
    // With `page`, the first such text on that page.
    static std::vector<std::string> row_of(const test::PdfDump& d, const std::string& anchor_text, int page = 0) {
        // The first match wins. A clip name occurs in the overview and again as its section
        // heading, so without a page number the overview row is the one found.
        const test::PdfText* a = nullptr;
        for (const auto& t : d.texts)
            if (t.text == anchor_text && (page == 0 || t.page == page)) {
                a = &t;
                break;
            }
        if (!a) return {};
        std::vector<const test::PdfText*> row;
        // Vertical centres are compared, not tops, so that texts of different height on one row
        // still match. A text at top 100 with height 12 and one at top 102 with height 8 both
        // centre on 106. The tolerance is under 3 points.
        for (const auto& t : d.texts)
            if (t.page == a->page && std::abs((t.top + t.height / 2) - (a->top + a->height / 2)) < 3) row.push_back(&t);
        // Sorted by position because the tests index the result as columns and should not depend
        // on the order in which the tool lists the texts.
        std::sort(row.begin(), row.end(), [](auto* x, auto* y) { return x->left < y->left; });
        std::vector<std::string> out;
        for (auto* t : row) out.push_back(t->text);
        return out;
    }
    static std::string joined(const std::vector<std::string>& texts) {
        std::string out;
        // The space goes before every text but the first. Comparing joined rows hides where
        // poppler merged neighbouring headings, which a comparison of the vectors would not.
        for (const auto& t : texts) out += (out.empty() ? "" : " ") + t;
        return out;
    }
    // The colours of the texts on that line, left to right.
    static std::vector<std::string> colours_of(const test::PdfDump& d, const std::string& anchor_text) {
        const auto* a = d.find(anchor_text);
        if (!a) return {};
        // Selects and sorts exactly as row_of does without a page, so index k here is the colour
        // of the text at index k there. A change to the row rule has to be made in both.
        std::vector<const test::PdfText*> row;
        for (const auto& t : d.texts)
            if (t.page == a->page && std::abs((t.top + t.height / 2) - (a->top + a->height / 2)) < 3) row.push_back(&t);
        std::sort(row.begin(), row.end(), [](auto* x, auto* y) { return x->left < y->left; });
        std::vector<std::string> out;
        for (auto* t : row) out.push_back(t->color);
        return out;
    }
    static bool contains(const std::string& haystack, const std::string& needle) {
        return haystack.find(needle) != std::string::npos;
    }

    test::TempDir dir_;
    FakeGraphs graphs_;
};

TEST_F(Report, TitleOverviewAndSectionsCarryTheirTexts) {
    ReportOptions o;
    o.author_name = "Ann Example";
    o.company = "Example Post";
    o.address = "1 Mix Lane";
    o.contact = "qc@example.com";
    // One clip that passes, one that fails and one error record, so a single report shows ticks,
    // crosses, dashes and ERR.
    const auto d = write({dialogue(), loud_music(), missing_fx()}, o);
    const std::string all = d.text();

    for (const char* s : {"LOUDNESS REPORT", "Reel 3 Final Mix", "Prepared by:  Ann Example", "Example Post",
                          "1 Mix Lane", "qc@example.com", "COMPLIANCE OVERVIEW"})
        EXPECT_NE(d.find(s), nullptr) << s;
    const std::string today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    EXPECT_NE(d.find(today + "  \u00b7  Generated by Marquell v" + APP_VERSION), nullptr) << all;
    for (const char* s : {"EBU = EBU R128", "NFLX = Netflix", "AMZN = Amazon (preset)",
                          "USB = US Broadcast / ATSC A/85", "YT = YouTube (reference)",
                          "THEA = Theatrical (reference)", "TRLR = Cinema Trailer"})
        EXPECT_TRUE(contains(all, s)) << s;
    // (poppler joins the neighbouring "Leq(m) dB" and "DIALNORM" into one text)
    EXPECT_EQ(joined(row_of(d, "Clip")), "Clip EBU NFLX AMZN USB YT THEA TRLR LUFS I DG LUFS Leq(m) dB DIALNORM");
    // Overview rows: verdicts, key figures, and ERR across an error record.
    // The units stand in the headings; every figure column has the text colour.
    EXPECT_EQ(row_of(d, "Dialogue_01").size(), 12u);
    // Columns are the name at 0, the seven standards at 1 to 7 in heading order, then LUFS,
    // dialogue LUFS, Leq(m) and dialnorm at 8 to 11. An error row fills all eleven columns after
    // the name with ERR.
    EXPECT_EQ(row_of(d, "Dialogue_01")[1], "\u2713");
    EXPECT_EQ(row_of(d, "Dialogue_01")[8], "-23.0");
    EXPECT_EQ(row_of(d, "Dialogue_01")[9], "-27.0");
    EXPECT_EQ(row_of(d, "Dialogue_01")[10], "78.0");
    EXPECT_EQ(row_of(d, "Dialogue_01")[11], "-23");
    const std::vector<std::string> colours = colours_of(d, "Dialogue_01");
    ASSERT_EQ(colours.size(), 12u);
    for (std::size_t k = 8; k < 12; ++k) EXPECT_EQ(colours[k], "#1a1a1a") << "column " << k;
    const auto music = row_of(d, "Music_Loud");
    EXPECT_EQ(music[1], "\u2717");      // EBU R128 fails
    EXPECT_EQ(music[2], "\u2014");      // Netflix undetermined without dialogue loudness
    EXPECT_EQ(music[9], "\u2014");
    EXPECT_EQ(row_of(d, "Missing_FX"), (std::vector<std::string>{"Missing_FX", "ERR", "ERR", "ERR", "ERR", "ERR",
                                                                 "ERR", "ERR", "ERR", "ERR", "ERR", "ERR"}));

    // Sections.
    for (const char* s : {"Track: DX  \u00b7  01:00:10:00  \u00b7  Dur: 2:05  \u00b7  48000Hz/24bit/2 ch",
                          "/media/Dialogue_01.wav", "Channel peaks:  L: -3.0  R: -4.5",
                          "Track: FX  \u00b7  Dur: ?  \u00b7  ?Hz/?bit/? ch",
                          "Analysis failed: Audio file not found on disk: Missing_FX.wav",
                          "Music_Loud.L.wav (+5 ch files)"})
        EXPECT_NE(d.find(s), nullptr) << s << "\n" << all;
    // Searched for in the whole text rather than as separate elements, because neighbouring badges
    // may be read back as one text.
    for (const char* s : {"EBU R128: PASS", "Netflix: PASS", "Cinema Trailer: PASS", "Leq(m): PASS",
                          "EBU R128: FAIL", "Netflix: \u2014", "Leq(m): FAIL", "  |  "})
        EXPECT_TRUE(contains(all, s)) << s;
    EXPECT_EQ(row_of(d, "INT LUFS"), (std::vector<std::string>{"INT LUFS", "DG LUFS", "SPEECH %", "dBTP", "LRA LU",
                                                              "Leq(m) dB SPL", "DIALNORM", "DIGITAL CLIPS"}));
    // Page 2 is named because "-23.0" also stands in the overview on page 1, which would be found
    // first. SPEECH % is a dash although the record's dialog_info mentions 80 %: that sentence is
    // not the source of the figure.
    EXPECT_EQ(row_of(d, "-23.0", 2),
              (std::vector<std::string>{"-23.0", "-27.0", "\u2014", "-2.5", "5.0", "78.0", "-23", "0"}));
    EXPECT_EQ(d.images.size(), 2u);          // no graph for the error record
}

TEST_F(Report, DocumentEntriesShortClipsAndTheGraphLegend) {
    // A copy of the dialogue record, so it keeps its short-term readings and still gets a legend.
    LoudnessResult blip = dialogue();
    blip.name = "Blip";
    blip.duration = 0.9;  // reads as a second, not as nothing
    blip.lufs = NaN;      // no integrated line: the legend leaves it out
    // The author entry is the author's name, else the company, else nothing; one case for each
    // step of that fallback.
    struct Case {
        std::string author, company, want_author;
    } cases[] = {{"Ann Example", "Example Post", "Ann Example"}, {"", "Example Post", "Example Post"}, {"", "", ""}};
    for (const auto& c : cases) {
        ReportOptions o;
        o.author_name = c.author;
        o.company = c.company;
        const auto d = write({dialogue(), blip, loud_music()}, o);
        EXPECT_EQ(d.info.at("Title"), "Loudness Report \u2014 Reel 3 Final Mix");
        // A PDF without an author may have no such entry at all, and at() would throw on the
        // absent key, so absence is read as an empty string.
        EXPECT_EQ(d.info.count("Author") ? d.info.at("Author") : "", c.want_author);
        EXPECT_TRUE(contains(d.info.at("Creator"), std::string("Marquell v") + APP_VERSION)) << d.info.at("Creator");
        const std::string all = d.text();
        EXPECT_TRUE(contains(all, "Dur: 0:01")) << all;
        // One legend per graph with a short-term panel (the music has no readings).
        int legends = 0, integrated = 0;
        for (const auto& t : d.texts) {
            // The figures' minus signs come from another font, so they stand apart.
            legends += contains(t.text, "Target");
            integrated += contains(t.text, "Integrated");
        }
        // The dialogue clip and the blip each contribute one "Target". Only the dialogue clip has
        // an integrated loudness, hence a single "Integrated".
        EXPECT_EQ(legends, 2) << all;
        EXPECT_EQ(integrated, 1) << all;
        EXPECT_TRUE(contains(all, "Short-term loudness (3 s)"));
    }
}

TEST_F(Report, ChosenStandardsAndMeasurementsDecideTheColumns) {
    // Without voxa the dialogue column goes from the overview, and both DG LUFS and SPEECH % go
    // from the sections. Without leqm the Leq(m) columns go from both places. Dialnorm stays in
    // either case.
    struct Case {
        bool voxa, leqm;
        std::vector<std::string> heading, labels;
    } cases[] = {
        {true, true, {"Clip", "NFLX", "TRLR", "LUFS I", "DG LUFS", "Leq(m) dB", "DIALNORM"},  // joined below
         {"INT LUFS", "DG LUFS", "SPEECH %", "dBTP", "LRA LU", "Leq(m) dB SPL", "DIALNORM", "DIGITAL CLIPS"}},
        {false, false, {"Clip", "NFLX", "TRLR", "LUFS I", "DIALNORM"},
         {"INT LUFS", "dBTP", "LRA LU", "DIALNORM", "DIGITAL CLIPS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voxa);
        ReportOptions o;
        // Given in the reverse of the order expected below: the list chooses which standards
        // appear, while the report keeps its own column order.
        o.enabled_standards = std::vector<std::string>{"Cinema Trailer", "Netflix"};
        o.run_voxa = c.voxa;
        o.run_leqm = c.leqm;
        const auto d = write({dialogue(), loud_music()}, o);
        EXPECT_NE(d.find("NFLX = Netflix   TRLR = Cinema Trailer"), nullptr) << d.text(1);
        EXPECT_EQ(joined(row_of(d, "Clip")), joined(c.heading));
        EXPECT_EQ(row_of(d, "INT LUFS"), c.labels);
        const std::string all = d.text();
        // Covers the abbreviation line, the column headings and the badges at once, since a
        // deselected standard must vanish from all three.
        EXPECT_FALSE(contains(all, "EBU"));
        // Accepts the two badges either as one text with the separator between them or as separate
        // texts, which d.text() puts on different lines.
        EXPECT_TRUE(contains(all, "Netflix: PASS  |  Cinema Trailer: PASS") ||
                    (contains(all, "Netflix: PASS") && contains(all, "Cinema Trailer: PASS")));
        // The loud clip measures 88.0, so its badge would read FAIL. With leqm switched off the
        // value is still in the record but must not show.
        EXPECT_EQ(contains(all, "Leq(m): FAIL"), c.leqm); // the Leq(m) badge only when measured
    }
    // An empty list shows every standard.
    ReportOptions all;
    all.enabled_standards = std::vector<std::string>{};
    EXPECT_EQ(_report_standards(all).size(), 7u);
}

TEST_F(Report, OverviewNamesLinkToTheirSectionsAndTheOutlineListsEveryClip) {
    std::vector<LoudnessResult> results;
    // Sixty rows do not fit on one overview page. Every seventh clip from index 3 on, nine in all,
    // is an error record, which shows that failed clips get a link, a section and an outline entry
    // as well.
    for (int i = 0; i < 60; ++i) {
        LoudnessResult r = i % 7 == 3 ? missing_fx() : dialogue();
        char name[32];
        std::snprintf(name, sizeof name, "Clip %02d", i);
        // Names must be unique because the checks below match texts by name; both record makers
        // return the same name each time.
        r.name = name;
        results.push_back(r);
    }
    const auto d = write(results, ReportOptions{});
    ASSERT_EQ(d.outline.size(), results.size());
    ASSERT_EQ(d.destinations.size(), results.size());
    int overview_pages = 0;
    for (int p = 1; p <= d.pages; ++p) {
        bool heading = false;
        // Whole texts are compared, so "Clip 05" does not count as the heading "Clip". The flag
        // makes a page count once however many matches it holds.
        for (const auto& t : d.texts)
            if (t.page == p && t.text == "Clip") heading = true;
        overview_pages += heading;
    }
    EXPECT_EQ(overview_pages, 2); // the heading row repeats on the overview's second page
    for (std::size_t i = 0; i < results.size(); ++i) {
        const std::string& name = results[i].name;
        // Destinations are numbered by the clip's zero-based place in the results, not by its
        // name, so clips with equal names would still have separate targets. A missing one makes
        // at() throw, which fails the test.
        const int section_page = d.destinations.at("clip_" + std::to_string(i));
        EXPECT_GT(section_page, 2) << "sections follow the overview";
        EXPECT_EQ(d.outline[i].title, name);
        EXPECT_EQ(d.outline[i].page, section_page);
        // Two texts with the clip name: the linked one in the overview, the
        // heading of its section on the destination's page.
        int links = 0, headings = 0;
        for (const auto& t : d.texts) {
            if (t.text != name) continue;
            // A link_page of 0 means no link surrounds the text, which is what tells the overview
            // entry from the section heading.
            if (t.link_page) {
                ++links;
                EXPECT_EQ(t.link_page, section_page) << name;
                EXPECT_LE(t.page, 2);
            } else {
                ++headings;
                EXPECT_EQ(t.page, section_page) << name;
            }
        }
        EXPECT_EQ(links, 1) << name;
        EXPECT_EQ(headings, 1) << name;
    }
}

TEST_F(Report, AnAnalysisWithoutClipsStillMakesAReport) {
    // An empty result list is valid input: it gives a title and an empty table on one page, not an
    // error.
    const auto d = write({}, ReportOptions{});
    EXPECT_EQ(d.pages, 1);
    EXPECT_NE(d.find("LOUDNESS REPORT"), nullptr);
    EXPECT_NE(d.find("Clip"), nullptr); // the overview's heading row alone
    EXPECT_TRUE(d.outline.empty());
}

TEST_F(Report, WithoutTheMatrixTheFirstSectionFollowsTheTitle) {
    ReportOptions o;
    o.include_matrix = false;
    const auto d = write({dialogue(), missing_fx()}, o);
    EXPECT_EQ(d.find("COMPLIANCE OVERVIEW"), nullptr);
    // With the overview left out, nothing forces the sections onto a new page, and both of them,
    // the error record's included, fit below the title.
    EXPECT_EQ(d.destinations.at("clip_0"), 1);
    EXPECT_EQ(d.pages, 1);
    // Tops grow downwards, so the larger value is the lower text. No overview exists here, so the
    // name found is the section heading.
    EXPECT_GT(d.find("Dialogue_01")->top, d.find("LOUDNESS REPORT")->top);
}

TEST_F(Report, GraphBoxesFollowTheOptionsAndTheReadings) {
    // The width in points that a graph is expected to fill, whatever the pixel width of its
    // picture.
    const double inner = pdf::PageSetup{}.frame_width() - 16;
    // Graphs that fail while drawn, while encoded, or as data that is no PNG.
    std::vector<LoudnessResult> failing;
    for (const char* name : {"Broken", "Late failure", "Undecodable"}) {
        failing.push_back(dialogue());
        failing.back().name = name;
    }
    struct Case {
        const char* what;
        bool graphs, st;
        // Two heights for five requested graphs, because the three failing clips leave a text
        // instead of an image. The second is 35 even with short-term on, since that clip has no
        // readings.
        std::vector<double> heights; // per measured record, in mm
        std::vector<std::pair<std::string, bool>> calls;
    } cases[] = {
        {"graphs with short-term", true, true, {55, 35},
         {{"Dialogue_01", true}, {"Music_Loud", true}, {"Broken", true}, {"Late failure", true},
          {"Undecodable", true}}},
        {"graphs without short-term", true, false, {35, 35},
         {{"Dialogue_01", false}, {"Music_Loud", false}, {"Broken", false}, {"Late failure", false},
          {"Undecodable", false}}},
        {"no graphs", false, true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture keeps one FakeGraphs for the whole test, so the requests of the previous
        // case would otherwise be counted again.
        graphs_.calls.clear();
        ReportOptions o;
        o.include_graphs = c.graphs;
        o.include_st = c.st;
        o.include_matrix = false;
        const auto d = write({dialogue(), loud_music(), missing_fx(), failing[0], failing[1], failing[2]}, o);
        // The error record does not appear in the expected calls: the renderer is asked only about
        // measured clips. With graphs off it is not asked at all.
        EXPECT_EQ(graphs_.calls, c.calls);
        // Must stop the test on a mismatch, because the loop below indexes the images by the
        // expected heights.
        ASSERT_EQ(d.images.size(), c.heights.size());
        for (std::size_t i = 0; i < c.heights.size(); ++i) {
            EXPECT_NEAR(d.images[i].width, inner, 1.0);
            EXPECT_NEAR(d.images[i].height, c.heights[i] * pdf::MM, 1.0);
        }
        // A failed graph costs only its own picture: the reason is printed in its place and the
        // rest of the report is still written, whichever stage failed.
        for (const char* text : {"(graph unavailable: boom)", "(graph unavailable: late)",
                                 "(graph unavailable: not PNG image data)"})
            EXPECT_EQ(d.find(text) != nullptr, c.graphs) << text;
    }
}

TEST_F(Report, LogoSitsBesideTheTitleInItsBox) {
    struct Case {
        // Logos shrink to fit 141.7 by 85.0 points (50 by 30 mm), keep their proportions and are
        // not enlarged. 600x200 is limited by width, giving 141.7 by 141.7 / 3 = 47.2; 200x600 by
        // height, giving 85.0 / 3 = 28.3 by 85.0; 40x40 fits and stays at one point per pixel.
        int px_w, px_h;
        double w, h;
    } cases[] = {{600, 200, 141.7, 47.2}, {40, 40, 40, 40}, {200, 600, 28.3, 85.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.px_w) + "x" + std::to_string(c.px_h));
        const std::string logo = dir_.path("logo.png");
        test::write_file(logo, test::solid_png(c.px_w, c.px_h));
        const auto [w, h] = _logo_box(c.px_w, c.px_h);
        EXPECT_NEAR(w, c.w, 0.05);
        EXPECT_NEAR(h, c.h, 0.05);
        ReportOptions o;
        o.logo_path = logo;
        // With graphs off the logo is the only image in the document, so images[0] is certain to
        // be it.
        o.include_graphs = false;
        const auto d = write({dialogue()}, o);
        ASSERT_EQ(d.images.size(), 1u);
        const auto& img = d.images[0];
        EXPECT_EQ(img.page, 1);
        EXPECT_NEAR(img.left, 15 * pdf::MM, 1.0);
        EXPECT_NEAR(img.top, 15 * pdf::MM, 1.0);
        EXPECT_NEAR(img.width, c.w, 1.0);
        EXPECT_NEAR(img.height, c.h, 1.0);
        // The title lines stand right of the logo, 6 mm away, from the top.
        EXPECT_NEAR(d.find("LOUDNESS REPORT")->left, 15 * pdf::MM + c.w + 6 * pdf::MM, 1.5);
        EXPECT_LT(d.find("LOUDNESS REPORT")->top, 15 * pdf::MM + 10);
    }

    // A logo path whose file no longer exists is skipped, and the title moves back to the left
    // margin. A file that exists but cannot be read is an error instead, as the next test shows.
    ReportOptions gone;
    gone.logo_path = dir_.path("removed.png");
    gone.include_graphs = false;
    const auto d = write({dialogue()}, gone);
    EXPECT_TRUE(d.images.empty());
    EXPECT_NEAR(d.find("LOUDNESS REPORT")->left, 15 * pdf::MM, 1.0);
}

TEST_F(Report, ReplacesTheOutputOnlyWithACompleteReport) {
    // A folder of its own, so that counting its entries later shows whether a temporary file was
    // left behind.
    const std::string out = dir_.path("out/report.pdf");
    test::write_file(out, "earlier report");
    ReportOptions bad_logo;
    bad_logo.logo_path = dir_.path("logo.png");
    test::write_file(bad_logo.logo_path, "this is no PNG");
    try {
        generate_report_pdf({dialogue()}, out, "S", bad_logo);
        FAIL() << "an unreadable logo must fail the report";
    } catch (const ReportError& e) {
        // The logo's path as the system writes paths (backslashes on Windows).
        EXPECT_TRUE(contains(e.what(), QDir::toNativeSeparators(QString::fromStdString(bad_logo.logo_path)).toStdString()))
            << e.what();
    }
    // The failure must come before the old file is touched, so an earlier report survives a failed
    // attempt.
    EXPECT_EQ(test::read_file(out), "earlier report");

    generate_report_pdf({dialogue()}, out, "S", ReportOptions{});
    EXPECT_EQ(test::read_file(out).substr(0, 5), "%PDF-");
    // Counted after one failed and one successful run, so neither may leave anything beside the
    // report.
    EXPECT_EQ(std::distance(test::fs::directory_iterator(dir_.path("out")), test::fs::directory_iterator{}), 1);

    // A plain file where the folder should be makes the output impossible to create. That has to
    // surface as ReportError, the same type as a bad logo, so callers need to catch only one.
    test::write_file(dir_.path("plain"), "a file, not a folder");
    EXPECT_THROW(generate_report_pdf({dialogue()}, dir_.path("plain/report.pdf"), "S", ReportOptions{}), ReportError);
}

// Pixels of a rendered page near `rgb` (0xRRGGBB).
int pixels_near(const std::string& png_path, unsigned rgb) {
    // Cairo returns a surface object even when reading fails, so the status has to be checked
    // instead of a null pointer, and the surface is destroyed on that path too.
    cairo_surface_t* s = cairo_image_surface_create_from_png(png_path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        ADD_FAILURE() << "cannot read " << png_path;
        cairo_surface_destroy(s);
        return 0;
    }
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // A row may be longer in memory than its width times four bytes, so rows are found by stride
    // in bytes and only then read as 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int n = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            // Drops the top byte, which holds alpha or nothing, and leaves 0xRRGGBB to compare
            // with rgb.
            const std::uint32_t p = row[x] & 0xffffff;
            // Each channel may differ by up to 8: for 0x1a that accepts 0x12 to 0x22. All three
            // must match for the pixel to count.
            auto near = [&](int shift) { return std::abs(int((p >> shift) & 0xff) - int((rgb >> shift) & 0xff)) <= 8; };
            n += near(16) && near(8) && near(0);
        }
    }
    cairo_surface_destroy(s);
    return n;
}

TEST_F(Report, MetricFiguresTakeTheirColours) {
    // Only the figures named in each case are measured; everything else is
    // NaN, so the pass and fail colours on the page come from those figures.
    struct Case {
        const char* what;
        std::int64_t clips;
        double leqm;
        // Clip count and Leq(m) are coloured independently. In the third case one clip is red
        // while 85.0, exactly at the limit, is green, so both colours are expected; at 85.1 both
        // figures are red and no green remains.
        bool pass_colour, fail_colour;
        const char* badge; // expected Leq(m) badge, or none
    } cases[] = {
        {"no digital clips", 0, NaN, true, false, nullptr},
        {"one digital clip", 1, NaN, false, true, nullptr},
        {"Leq(m) at the limit", 1, 85.0, true, true, "Leq(m): PASS"},
        {"Leq(m) above it", 1, 85.1, false, true, "Leq(m): FAIL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoudnessResult r = dialogue();
        r.lufs = r.dialog_lufs = r.true_peak = r.lra = NaN;
        // Dialnorm is optional rather than a number that could be NaN, so it is emptied instead.
        r.dialnorm.reset();
        r.leqm = c.leqm;
        r.clip_count = c.clips;
        ReportOptions o;
        // The overview and graphs would add colours of their own. The one enabled standard has no
        // loudness to judge, so its badge shows neither the pass nor the fail colour.
        o.include_matrix = false;
        o.include_graphs = false;
        o.enabled_standards = std::vector<std::string>{"EBU R128"};
        const std::string path = dir_.path("colours.pdf");
        generate_report_pdf({r}, path, "S", o);
        const std::string png = dir_.path("colours");
        // With -singlefile the tool adds just ".png" to the given name, without a page number,
        // which is the name read below.
        ASSERT_EQ(test::run_host_tool("pdftoppm", {"-png", "-r", "100", "-singlefile", test::host_path(path),
                                                  test::host_path(png)}),
                  0);
        // More than 20 matching pixels are required, so a few stray ones at the edges of other
        // text do not count as a coloured figure.
        EXPECT_EQ(pixels_near(png + ".png", 0x1a6a1a) > 20, c.pass_colour);
        EXPECT_EQ(pixels_near(png + ".png", 0x8a1a1a) > 20, c.fail_colour);
        const std::string all = test::dump_pdf(path).text();
        EXPECT_EQ(contains(all, "Leq(m): "), c.badge != nullptr);
        if (c.badge) {
            EXPECT_TRUE(contains(all, c.badge));
        }
    }
}

} // namespace
} // namespace mql
