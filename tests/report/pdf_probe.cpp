/*
 * Turns a PDF into plain data that tests can query, by running command-line tools and picking
 * their output apart with regular expressions. dump_pdf makes three passes: pdftohtml's XML for
 * pages, text, images and outline, then pdfinfo for metadata, then pdfinfo -dests for named
 * destinations. A tool that exits non-zero records a test failure, and the caller gets whatever
 * was gathered up to then. The PdfDump queries scan the collected texts in order.
 */
#include "pdf_probe.h"

#include "base/number_format.h"
#include "testlib/host.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>

namespace mql::test {

namespace {

// Tags go before entities are decoded, so escaped text such as "&lt;b&gt;" survives as a literal
// "<b>".
std::string decode(std::string s) {
    static const std::regex tags("<[^>]*>");
    s = std::regex_replace(s, tags, "");
    // "&amp;" must stay last: decoded first, "&amp;lt;" would become "&lt;" and then wrongly "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        // Stepping past the replacement keeps its "&" from being read again, so "&amp;amp;" yields
        // "&amp;".
        for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += std::strlen(to))
            s.replace(p, std::strlen(from), to);
    }
    return s;
}

// A missing or unreadable attribute gives 0.0, which callers can't tell from a real zero.
double attr(const std::string& line, const char* name) {
    const std::regex re(std::string(name) + "=\"(-?[0-9.]+)\"");
    std::smatch m;
    if (!std::regex_search(line, m, re)) return 0.0;
    // Read with "." whatever the locale (the report tests also run under de_DE).
    return read_decimal(std::string(m[1])).value_or(0.0);
}

} // namespace

// Page 0 selects the whole document.
std::string PdfDump::text(int page) const {
    std::string out;
    for (const auto& t : texts)
        if (page == 0 || t.page == page) out += t.text + "\n";
    return out;
}

// Needs the entire string to match and returns the first hit; the pointer refers into texts, so it
// must not outlive this dump.
const PdfText* PdfDump::find(const std::string& s) const {
    for (const auto& t : texts)
        if (t.text == s) return &t;
    return nullptr;
}

int PdfDump::count(const std::string& s) const {
    int n = 0;
    for (const auto& t : texts) n += t.text == s;
    return n;
}

PdfDump dump_pdf(const std::string& pdf) {
    PdfDump d;
    TempDir scratch;
    std::string xml, err;
    if (run_host_tool("pdftohtml", {"-xml", "-stdout", "-zoom", "1", "-q", host_path(pdf), host_path(scratch.path("page"))},
                      &xml, &err) != 0) {
        ADD_FAILURE() << "pdftohtml failed on " << pdf << ": " << err;
        return d;
    }
    static const std::regex page_re("<page number=\"([0-9]+)\"");
    static const std::regex text_re("<text [^>]*>(.*)</text>");
    static const std::regex href_re("<a href=\"[^\"#]*#([0-9]+)\"");
    static const std::regex item_re("<item page=\"([0-9]+)\">(.*)</item>");
    static const std::regex fontspec_re("<fontspec id=\"([0-9]+)\"[^>]* color=\"(#[0-9a-fA-F]{6})\"");
    static const std::regex font_re(" font=\"([0-9]+)\"");
    // Filled from fontspec lines and kept across pages, so a text line can use a font declared on
    // an earlier page.
    std::map<std::string, std::string> font_colors;
    std::istringstream in(xml);
    int page = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, fontspec_re)) {
            font_colors[m[1]] = m[2];
        } else if (std::regex_search(line, m, page_re)) {
            page = std::stoi(m[1]);
            d.pages = std::max(d.pages, page);
        } else if (line.rfind("<text ", 0) == 0 && std::regex_search(line, m, text_re)) {
            PdfText t;
            t.page = page;
            t.top = attr(line, "top");
            t.left = attr(line, "left");
            t.width = attr(line, "width");
            t.height = attr(line, "height");
            // Separate match objects leave m intact, since m[1] is still needed for the text
            // below.
            std::smatch h;
            if (std::regex_search(line, h, href_re)) t.link_page = std::stoi(h[1]);
            std::smatch f;
            if (std::regex_search(line, f, font_re)) t.color = font_colors[f[1]];
            t.text = decode(m[1]);
            d.texts.push_back(std::move(t));
        } else if (line.rfind("<image ", 0) == 0) {
            d.images.push_back({page, attr(line, "top"), attr(line, "left"), attr(line, "width"), attr(line, "height")});
        } else if (std::regex_search(line, m, item_re)) {
            d.outline.push_back({decode(m[2]), std::stoi(m[1])});
        }
    }

    std::string info;
    if (run_host_tool("pdfinfo", {host_path(pdf)}, &info, &err) != 0) {
        ADD_FAILURE() << "pdfinfo failed on " << pdf << ": " << err;
        return d;
    }
    // Keys are letters only, so "Page size:" is skipped, while "Pages:   3" gives "Pages" and "3"
    // with the padding trimmed.
    static const std::regex info_re("^([A-Za-z]+):\\s*(.*?)\\s*$");
    std::istringstream iin(info);
    for (std::string line; std::getline(iin, line);) {
        std::smatch m;
        if (std::regex_search(line, m, info_re)) d.info[m[1]] = m[2];
    }

    std::string dests;
    if (run_host_tool("pdfinfo", {"-dests", host_path(pdf)}, &dests, &err) != 0) {
        ADD_FAILURE() << "pdfinfo failed on " << pdf << ": " << err;
        return d;
    }
    // A row like 2 [ XYZ 56 700 null ] "intro" stores page 2 under "intro"; the heading row
    // doesn't match.
    static const std::regex dest_re("^\\s*([0-9]+)\\s+\\[.*\\]\\s+\"(.*)\"\\s*$");
    std::istringstream din(dests);
    for (std::string line; std::getline(din, line);) {
        std::smatch m;
        if (std::regex_match(line, m, dest_re)) d.destinations[m[2]] = std::stoi(m[1]);
    }
    return d;
}

} // namespace mql::test
