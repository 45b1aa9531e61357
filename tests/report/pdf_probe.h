#pragma once
// What a PDF file holds, as poppler's command-line tools read it: its texts
// with their pages and links, its images with their drawn sizes, its named
// destinations and its outline.
#include <map>
#include <string>
#include <vector>

namespace mql::test {

struct PdfText {
    int page = 0;
    double top = 0, left = 0, width = 0, height = 0; // points
    std::string text;                              // tags stripped, entities decoded
    int link_page = 0;                             // target page of a link around it, else 0
    std::string color;                             // "#rrggbb" of its font
};
struct PdfImage {
    int page = 0;
    double top = 0, left = 0, width = 0, height = 0; // drawn size in points
};
struct PdfOutlineItem {
    std::string title;
    int page = 0;
};
struct PdfDump {
    int pages = 0;
    std::vector<PdfText> texts;
    std::vector<PdfImage> images;
    std::vector<PdfOutlineItem> outline;
    std::map<std::string, int> destinations; // name -> page
    std::map<std::string, std::string> info;  // pdfinfo's document entries ("Title", "Author", ...)

    // Every text of `page` (0: all pages), one line per text element.
    std::string text(int page = 0) const;
    // The first text element equal to `s`, or nullptr.
    const PdfText* find(const std::string& s) const;
    int count(const std::string& s) const;
};

// Reads `pdf` with pdftohtml -xml, pdfinfo and pdfinfo -dests; fails the test (and
// returns what it has) when they cannot run.
PdfDump dump_pdf(const std::string& pdf);

} // namespace mql::test
