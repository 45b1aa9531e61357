/*
 * Lays out a list of blocks from top to bottom and writes the pages as PDF bytes into a string.
 * Document::render sets up the cairo surface, a Measure for text and a Canvas that the blocks draw
 * on, then gives the blocks one by one to Flow::place. Flow asks a block for its height with wrap,
 * turns the page if needed, draws it and moves its position down. Blocks keep their measurements
 * in mutable members without locking, so a block belongs to one rendering thread at a time;
 * PendingImage is the meeting point with other threads and has its own mutex.
 */
#include "report/pdf_flow.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace mql::pdf {

namespace {

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Slack for comparisons of accumulated positions.
constexpr double EPS = 1e-6;

// Pango objects are reference counted: dropping the pointer gives back one reference, and the
// object lives on while others still hold theirs.
struct GObjectDeleter {
    void operator()(void* p) const { if (p) g_object_unref(p); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter>;

// Attribute strings of cairo tags quote text in single quotes.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char ch : s) {
        // The backslash is escaped as well as the quote, or a text ending in a backslash would
        // swallow the closing quote. it's becomes 'it\'s'.
        if (ch == '\'' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "'";
}

// Numbers in tag attributes (link rectangles, destination positions), in
// thousandths with an exponent: "12345e-3". cairo 1.16 reads them with the C
// library's scanf, which takes the decimal separator from the locale (a comma
// under German rules) and then refuses the tag; digits and an exponent read the
// same under every locale, on every system, from every thread.
std::string num(double v) {
    // Rounds to the nearest thousandth of a point: 12.3456 gives 12346 and so "12346e-3", while
    // 0.0004 rounds to 0 and is written as plain "0".
    const long long thousandths = std::llround(v * 1000.0);
    return thousandths == 0 ? std::string("0") : std::to_string(thousandths) + "e-3";
}

void set_source(cairo_t* cr, const Rgb& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void stroke_line(cairo_t* cr, const Line& line, double x0, double y0, double x1, double y1) {
    // A zero-width line means no rule at all, so callers can pass a default Line without checking
    // it first.
    if (line.width <= 0) return;
    cairo_save(cr);
    set_source(cr, line.color);
    cairo_set_line_width(cr, line.width);
    // Square caps lengthen the line by half its width at both ends, so rules that meet at a corner
    // fill it without a notch.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    cairo_restore(cr);
}

std::uint32_t be32(const unsigned char* p) {
    // Most significant byte first: 00 00 01 2C gives 300. Widening before the shift keeps a high
    // first byte from being shifted into the sign bit of an int.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

} // namespace

Rgb rgb(std::string_view hex) {
    if (hex.size() != 7 || hex[0] != '#') return {};
    // Reads the two hex digits at i and scales 0..255 to 0..1: in "#ff8000", part(3) sees '8' and
    // '0', which makes 8 * 16 + 0 = 128 and returns about 0.502.
    auto part = [&](std::size_t i) {
        unsigned v = 0;
        for (std::size_t k = i; k < i + 2; ++k) {
            const char ch = hex[k];
            v *= 16;
            if (ch >= '0' && ch <= '9') v += unsigned(ch - '0');
            else if (ch >= 'a' && ch <= 'f') v += unsigned(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F') v += unsigned(ch - 'A' + 10);
        }
        return v / 255.0;
    };
    return {part(1), part(3), part(5)};
}

PixelSize png_pixel_size(std::string_view png) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The header is 8 bytes of signature, 4 of chunk length, the chunk type at 12, the width at 16
    // and the height at 20. 24 bytes are therefore the least that the reads below need.
    if (png.size() < 24 || std::memcmp(png.data(), signature, 8) != 0 || png.substr(12, 4) != "IHDR")
        throw LayoutError("not PNG image data");
    const auto* p = reinterpret_cast<const unsigned char*>(png.data());
    PixelSize s{static_cast<int>(be32(p + 16)), static_cast<int>(be32(p + 20))};
    // A size above the range of int has turned negative in the cast, so this test refuses it along
    // with zero. Image relies on that when it divides by the size.
    if (s.width <= 0 || s.height <= 0) throw LayoutError("PNG image without pixels");
    return s;
}

// ---------------------------------------------------------------------------
// Text measuring: one pango context at 72 dpi (1 pt = 1 unit), unhinted, so
// that measured and drawn text agree on any surface.

class Measure {
public:
    Measure() {
        // The new context belongs to this object; the default font map stays pango's own and must
        // not be released here.
        context_.reset(pango_font_map_create_context(pango_cairo_font_map_get_default()));
        pango_cairo_context_set_resolution(context_.get(), 72.0);
        cairo_font_options_t* fo = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context_.get(), fo);
        cairo_font_options_destroy(fo);
        // Pango rounds glyph positions to whole units by default. With one unit per point that
        // would shift letters visibly and make measured widths wrong for print.
        pango_context_set_round_glyph_positions(context_.get(), FALSE);
    }
    PangoContext* context() const { return context_.get(); }

    double waited = 0; // seconds spent waiting for pending images

private:
    GPtr<PangoContext> context_;
};

// State shared by the blocks during one render. The pointers are borrowed from Document::render,
// and `anchors` and `timings` may be null. `page` counts from 1 and moves on in Flow::new_page,
// together with cairo's page.
struct Canvas {
    cairo_t* cr = nullptr;
    cairo_surface_t* surface = nullptr;
    Measure* measure = nullptr;
    int page = 1;
    std::vector<PlacedAnchor>* anchors = nullptr;
    RenderTimings* timings = nullptr;
};

namespace {

// ---------------------------------------------------------------------------

class Paragraph final : public Flowable {
public:
    Paragraph(std::vector<Run> runs, TextStyle style, std::string link)
        : runs_(std::move(runs)), style_(style), link_(std::move(link)) {}

    // Keeps the layout of the last width asked for, so the repeated wrap calls made while drawing
    // cost nothing. A different width builds the layout again.
    double wrap(Measure& m, double width) const override {
        if (layout_ && width == width_) return height_;
        width_ = width;
        size_ = style_.size;
        leading_ = style_.effective_leading();
        // A width of -1 sets no limit, so this first layout shows how wide the text is when
        // nothing wraps.
        layout_ = make_layout(m, size_, -1);
        if (style_.shrink_to_fit) {
            PangoRectangle logical;
            pango_layout_get_extents(layout_.get(), nullptr, &logical);
            const double natural = double(logical.width) / PANGO_SCALE;
            if (natural > width && natural > 0) {
                // Text width grows in step with the font size, so one division finds the size that
                // fits. At size 10, text 80 wide in a width of 50 gets 10 * 50 / 80 * 0.999, about
                // 6.24. The last factor leaves a little room so that rounding does not wrap the
                // line after all.
                size_ = size_ * width / natural * 0.999;
                // An explicit leading stays as given; the default one follows the smaller size,
                // here about 8.1 instead of 13.
                if (style_.leading <= 0) leading_ = 1.3 * size_;
            }
        }
        layout_ = make_layout(m, size_, width);
        // The height counts lines times leading and not pango's own line heights: three lines with
        // a leading of 13 take 39 points. draw must step by the same leading.
        height_ = pango_layout_get_line_count(layout_.get()) * leading_;
        return height_;
    }

    void draw(Canvas& c, double x, double y, double width) const override {
        // Makes sure layout_, size and leading belong to this width; normally it returns the
        // cached height at once.
        wrap(*c.measure, width);
        cairo_t* cr = c.cr;
        // `line` points into layout_ and is valid as long as that layout is kept, so nothing may
        // wrap this paragraph at another width before the drawing below is done.
        struct LineAt {
            PangoLayoutLine* line;
            double x, baseline, width, top;
        };
        std::vector<LineAt> lines;
        PangoLayoutIter* it = pango_layout_get_iter(layout_.get());
        int k = 0;
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            const double ascent = double(pango_layout_iter_get_baseline(it) - logical.y) / PANGO_SCALE;
            const double h = double(logical.height) / PANGO_SCALE;
            const double top = y + k * leading_;
            // The line's own height is centred in the leading. With a leading of 13, a line height
            // of 11 and an ascent of 9, the baseline lies (13 - 11) / 2 + 9 = 10 below the line's
            // top. logical.x already holds the shift from centring or right alignment.
            lines.push_back({line, x + double(logical.x) / PANGO_SCALE, top + (leading_ - h) / 2 + ascent,
                             double(logical.width) / PANGO_SCALE, top});
            ++k;
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);

        if (!link_.empty()) {
            std::string rects;
            // One rectangle per line, as wide as its text and as high as the leading, so a wrapped
            // link is active on its lines and not on the blank space beside them. Empty lines add
            // none.
            for (const auto& l : lines) {
                if (l.width <= 0) continue;
                rects += (rects.empty() ? "" : " ") + num(l.x) + " " + num(l.top) + " " + num(l.width) + " " +
                         num(leading_);
            }
            const std::string attrs = "dest=" + quoted(link_) + (rects.empty() ? "" : " rect=[" + rects + "]");
            // This begin must be matched by the end after the text; cairo puts the context into an
            // error state when tags do not pair up.
            cairo_tag_begin(cr, CAIRO_TAG_LINK, attrs.c_str());
        }
        cairo_save(cr);
        // The paragraph's colour applies where a run has none; a run's foreground attribute takes
        // over inside its own stretch.
        set_source(cr, style_.color);
        for (const auto& l : lines) {
            cairo_move_to(cr, l.x, l.baseline);
            pango_cairo_show_layout_line(cr, l.line);
        }
        cairo_restore(cr);
        if (!link_.empty()) cairo_tag_end(cr, CAIRO_TAG_LINK);
    }

    int unknown_glyphs(Measure& m) const {
        // Wide enough that only the text's own line breaks count, yet 1e6 * PANGO_SCALE (1024) is
        // about 1.02e9 and still fits the int that pango takes.
        wrap(m, 1e6);
        return pango_layout_get_unknown_glyphs_count(layout_.get());
    }

private:
    GPtr<PangoLayout> make_layout(Measure& m, double size, double width) const {
        GPtr<PangoLayout> layout(pango_layout_new(m.context()));
        std::string text;
        PangoAttrList* attrs = pango_attr_list_new();
        for (const auto& run : runs_) {
            // Pango attributes cover byte ranges of the UTF-8 text, end excluded, which is what
            // size() counts: runs "ab" and "cde" get 0..2 and 2..5.
            const auto start = static_cast<guint>(text.size());
            text += run.text;
            const auto end = static_cast<guint>(text.size());
            if (run.color) {
                PangoAttribute* a = pango_attr_foreground_new(guint16(std::lround(run.color->r * 65535)),
                                                              guint16(std::lround(run.color->g * 65535)),
                                                              guint16(std::lround(run.color->b * 65535)));
                a->start_index = start;
                a->end_index = end;
                // The list takes ownership of the attribute, so it is not freed here.
                pango_attr_list_insert(attrs, a);
            }
            // An unset weight inherits the paragraph's; a set `false` is different, as it makes a
            // normal stretch inside a bold paragraph.
            if (run.bold) {
                PangoAttribute* a = pango_attr_weight_new(*run.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
                a->start_index = start;
                a->end_index = end;
                pango_attr_list_insert(attrs, a);
            }
        }
        pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
        pango_layout_set_attributes(layout.get(), attrs);
        // The layout holds its own reference on the list, so this one is given back.
        pango_attr_list_unref(attrs);

        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, FONT_FAMILY);
        pango_font_description_set_weight(desc, style_.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        // An absolute size is in device units and not scaled by the resolution; pango wants it in
        // 1/1024 units, so size 10 becomes 10240.
        pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
        pango_layout_set_font_description(layout.get(), desc);
        pango_font_description_free(desc);

        if (width >= 0) {
            // Rounded down so that pango's limit is never wider than the space given. Alignment is
            // relative to this width, which is why it is set only in this branch.
            pango_layout_set_width(layout.get(), static_cast<int>(std::floor(width * PANGO_SCALE)));
            pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
            pango_layout_set_alignment(layout.get(), style_.align == Align::Centre  ? PANGO_ALIGN_CENTER
                                                     : style_.align == Align::Right ? PANGO_ALIGN_RIGHT
                                                                                    : PANGO_ALIGN_LEFT);
        }
        return layout;
    }

    std::vector<Run> runs_;
    TextStyle style_;
    std::string link_;
    mutable GPtr<PangoLayout> layout_;
    // size_ and leading_ are the values in effect after shrinking, which can differ from those in
    // style_.
    mutable double width_ = -1, height_ = 0, size_ = 0, leading_ = 0;
};

// A gap that keeps its full height inside a table cell. When placed directly on a page,
// Flow::place handles it itself and may drop it.
class Spacer final : public Flowable {
public:
    explicit Spacer(double h) : h_(h) {}
    double wrap(Measure&, double) const override { return h_; }
    void draw(Canvas&, double, double, double) const override {}
    double height() const { return h_; }

private:
    double h_;
};

// A marker without size or drawing; Flow::place recognises its type and acts on it. Inside a table
// cell it has no effect.
class PageBreak final : public Flowable {
public:
    double wrap(Measure&, double) const override { return 0; }
    void draw(Canvas&, double, double, double) const override {}
};

class Anchor final : public Flowable {
public:
    Anchor(std::string name, std::string title) : name_(std::move(name)), title_(std::move(title)) {}
    double wrap(Measure&, double) const override { return 0; }
    void draw(Canvas& c, double x, double y, double) const override {
        // Nothing is drawn between begin and end, so the destination needs its position spelled
        // out.
        const std::string attrs = "name=" + quoted(name_) + " x=" + num(x) + " y=" + num(y);
        cairo_tag_begin(c.cr, CAIRO_TAG_DEST, attrs.c_str());
        cairo_tag_end(c.cr, CAIRO_TAG_DEST);
        if (!title_.empty()) {
            // The outline entry refers to the destination by name, so name_ must be unique within
            // the document for the entry to lead here.
            const std::string link = "dest=" + quoted(name_);
            cairo_pdf_surface_add_outline(c.surface, CAIRO_PDF_OUTLINE_ROOT, title_.c_str(), link.c_str(),
                                          cairo_pdf_outline_flags_t(0));
        }
        if (c.anchors) c.anchors->push_back({name_, c.page, x, y});
    }

private:
    std::string name_, title_;
};

// A stack of blocks. Inside a table cell it is drawn as one piece through draw; on a page,
// Flow::place looks at its total height and then places the members one by one, so that they can
// still split.
class KeepTogether final : public Flowable {
public:
    explicit KeepTogether(std::vector<Block> blocks) : blocks_(std::move(blocks)) {}
    double wrap(Measure& m, double width) const override {
        double h = 0;
        for (const auto& b : blocks_) h += b->wrap(m, width);
        return h;
    }
    void draw(Canvas& c, double x, double y, double width) const override {
        for (const auto& b : blocks_) {
            b->draw(c, x, y, width);
            // Repeats the wrap with the same width to learn how far to move down; the members
            // answer from what they have cached.
            y += b->wrap(*c.measure, width);
        }
    }
    const std::vector<Block>& blocks() const { return blocks_; }

private:
    std::vector<Block> blocks_;
};

class Image final : public Flowable {
public:
    Image(std::string png, double w, double h, bool keep_aspect) : png_(std::move(png)) {
        // Reads only the header, so unusable data throws when the block is built and the size is
        // known without decoding the pixels.
        const PixelSize px = png_pixel_size(png_);
        w_ = w;
        h_ = h;
        if (keep_aspect) {
            // The tighter direction decides: 400 x 200 pixels in a box of 100 x 100 give min(0.25,
            // 0.5) = 0.25 and a picture of 100 x 50.
            const double scale = std::min(w / px.width, h / px.height);
            w_ = px.width * scale;
            h_ = px.height * scale;
        }
    }
    double wrap(Measure&, double) const override { return h_; }
    double used_width(double) const override { return w_; }
    void draw(Canvas& c, double x, double y, double) const override {
        const auto t0 = Clock::now();
        // A read position over png_, which cairo advances through the callback as it asks for more
        // bytes.
        struct Reader {
            const std::string* data;
            std::size_t pos;
        } reader{&png_, 0};
        cairo_surface_t* img = cairo_image_surface_create_from_png_stream(
            [](void* closure, unsigned char* out, unsigned int length) -> cairo_status_t {
                auto* r = static_cast<Reader*>(closure);
                // Data that ends too early becomes a cairo read error, reported below as a
                // LayoutError, and nothing is read past the end of the string.
                if (r->pos + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
                std::memcpy(out, r->data->data() + r->pos, length);
                r->pos += length;
                return CAIRO_STATUS_SUCCESS;
            },
            &reader);
        if (c.timings) c.timings->images += seconds_since(t0);
        // On failure cairo returns a surface in an error state and not null; the reason must be
        // fetched before the surface is destroyed.
        if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
            const std::string why = cairo_status_to_string(cairo_surface_status(img));
            cairo_surface_destroy(img);
            throw LayoutError("cannot decode an image: " + why);
        }
        const int pw = cairo_image_surface_get_width(img), ph = cairo_image_surface_get_height(img);
        cairo_t* cr = c.cr;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        // From here one unit is one image pixel, so the rectangle of pw x ph covers exactly w_ x
        // h_ points on the page.
        cairo_scale(cr, w_ / pw, h_ / ph);
        cairo_set_source_surface(cr, img, 0, 0);
        // The filter belongs to the pattern that set_source_surface has just created, so it has to
        // be set after that call.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_rectangle(cr, 0, 0, pw, ph);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_surface_destroy(img);
    }

private:
    std::string png_;
    double w_ = 0, h_ = 0;
};

// Stands for an image that may not have arrived yet. On first use it waits and turns into an Image
// or, on failure, a Paragraph, and from then on passes its calls to that block. `source` must not
// be null.
class Pending final : public Flowable {
public:
    Pending(std::shared_ptr<PendingImage> source, double w, double h, TextStyle failure_style)
        : source_(std::move(source)), w_(w), h_(h), failure_style_(failure_style) {}

    double wrap(Measure& m, double width) const override { return resolved(m)->wrap(m, width); }
    double used_width(double width) const override {
        // Before the image has arrived this can only give the planned width; Flow asks after wrap,
        // when the real block answers.
        return resolved_ ? resolved_->used_width(width) : w_;
    }
    void draw(Canvas& c, double x, double y, double width) const override {
        resolved(*c.measure)->draw(c, x, y, width);
    }

private:
    // Blocks the layout thread on the first call and keeps the outcome, so later calls and renders
    // do not wait again. The time goes into m.waited, which Flow::timed_wrap takes out of the
    // layout time.
    const Block& resolved(Measure& m) const {
        if (!resolved_) {
            const auto t0 = Clock::now();
            const PendingImage::Outcome& o = source_->wait();
            m.waited += seconds_since(t0);
            if (o.ok) {
                try {
                    resolved_ = image(o.png, w_, h_);
                } catch (const LayoutError& e) {
                    resolved_ = paragraph(e.what(), failure_style_);
                }
            } else {
                resolved_ = paragraph(o.failure, failure_style_);
            }
        }
        return resolved_;
    }

    std::shared_ptr<PendingImage> source_;
    double w_, h_;
    TextStyle failure_style_;
    mutable Block resolved_;
};

class Table final : public Flowable {
public:
    explicit Table(TableSpec spec) : s_(std::move(spec)) {
        // Gives each row exactly one cell per column: short rows gain empty cells and surplus ones
        // are dropped. The loops below index cells by column and rely on it.
        for (auto& row : s_.rows) row.cells.resize(s_.col_widths.size());
        for (double w : s_.col_widths) width_ += w;
    }

    // Column widths are fixed in the spec, so the width offered is ignored and one measurement
    // holds for good. It fills heights_ and content_, which drawing and page splitting read.
    double wrap(Measure& m, double) const override {
        if (wrapped_) return total_;
        heights_.assign(s_.rows.size(), 0);
        content_.assign(s_.rows.size(), std::vector<double>(s_.col_widths.size(), 0));
        total_ = 0;
        for (std::size_t r = 0; r < s_.rows.size(); ++r) {
            const Padding& pad = padding(r);
            double h = 0;
            for (std::size_t col = 0; col < s_.col_widths.size(); ++col) {
                // Padding wider than the column leaves an inner width of 0, not a negative one,
                // which Paragraph would take as unlimited.
                const double inner = std::max(0.0, s_.col_widths[col] - pad.left - pad.right);
                double ch = 0;
                for (const auto& b : s_.rows[r].cells[col].content) ch += b->wrap(m, inner);
                content_[r][col] = ch;
                h = std::max(h, ch);
            }
            // The tallest cell sets the row: contents of 13 and 26 with a padding of 3 above and
            // below give 32.
            heights_[r] = h + pad.top + pad.bottom;
            total_ += heights_[r];
        }
        wrapped_ = true;
        return total_;
    }
    double used_width(double) const override { return width_; }

    void draw(Canvas& c, double x, double y, double) const override {
        wrap(*c.measure, width_);
        std::vector<std::size_t> all(s_.rows.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        draw_rows(c, x, y, all);
    }

    // Draws the given rows one under the other (a page's part of the table).
    double draw_rows(Canvas& c, double x, double y, const std::vector<std::size_t>& rows) const {
        cairo_t* cr = c.cr;
        // Backgrounds.
        double yy = y;
        for (std::size_t r : rows) {
            double xx = x;
            for (std::size_t col = 0; col < s_.col_widths.size(); ++col) {
                const auto& bg = s_.rows[r].cells[col].background ? s_.rows[r].cells[col].background
                                                                  : s_.rows[r].background;
                if (bg) {
                    cairo_save(cr);
                    set_source(cr, *bg);
                    cairo_rectangle(cr, xx, yy, s_.col_widths[col], heights_[r]);
                    cairo_fill(cr);
                    cairo_restore(cr);
                }
                xx += s_.col_widths[col];
            }
            yy += heights_[r];
        }
        // Contents.
        yy = y;
        for (std::size_t r : rows) {
            const Padding& pad = padding(r);
            double xx = x;
            for (std::size_t col = 0; col < s_.col_widths.size(); ++col) {
                const double inner = std::max(0.0, s_.col_widths[col] - pad.left - pad.right);
                double cy = yy + pad.top;
                if (s_.valign == VAlign::Middle)
                    cy += (heights_[r] - pad.top - pad.bottom - content_[r][col]) / 2;
                for (const auto& b : s_.rows[r].cells[col].content) {
                    b->draw(c, xx + pad.left, cy, inner);
                    cy += b->wrap(*c.measure, inner);
                }
                xx += s_.col_widths[col];
            }
            yy += heights_[r];
        }
        const double bottom = yy;
        // Rules: lines below rows, the grid, the box.
        yy = y;
        for (std::size_t r : rows) {
            yy += heights_[r];
            // Drawn before the grid, so where both are set the grid line lies on top of the row's
            // own rule.
            stroke_line(cr, s_.rows[r].line_below, x, yy, x + width_, yy);
        }
        if (s_.grid.width > 0) {
            yy = y;
            stroke_line(cr, s_.grid, x, yy, x + width_, yy);
            for (std::size_t r : rows) {
                yy += heights_[r];
                stroke_line(cr, s_.grid, x, yy, x + width_, yy);
            }
            double xx = x;
            stroke_line(cr, s_.grid, xx, y, xx, bottom);
            for (double w : s_.col_widths) {
                xx += w;
                stroke_line(cr, s_.grid, xx, y, xx, bottom);
            }
        }
        if (s_.box.width > 0) {
            cairo_save(cr);
            set_source(cr, s_.box.color);
            cairo_set_line_width(cr, s_.box.width);
            // One closed rectangle, so its corners are joined. The stroke is centred on the
            // table's edge, and half its width falls outside.
            cairo_rectangle(cr, x, y, width_, bottom - y);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        return bottom - y;
    }

    const TableSpec& spec() const { return s_; }
    const std::vector<double>& heights() const { return heights_; }
    double width() const { return width_; }

private:
    // A row's own padding replaces the table's as a whole; sides it leaves at 0 are not filled in
    // from the table.
    const Padding& padding(std::size_t r) const { return s_.rows[r].padding ? *s_.rows[r].padding : s_.padding; }

    TableSpec s_;
    double width_ = 0;
    mutable bool wrapped_ = false;
    mutable double total_ = 0;
    mutable std::vector<double> heights_;
    mutable std::vector<std::vector<double>> content_;
};

// ---------------------------------------------------------------------------
// Pouring blocks into pages.

class Flow {
public:
    Flow(Canvas& c, const PageSetup& p) : c_(c), p_(p), y_(p.margin_top) {}

    void place(const Block& block, PlacedBlock* placed) {
        const Flowable* f = block.get();
        const double width = p_.frame_width();
        const double x = p_.margin_left;
        // Records the current page and y_, so it has to run after any page turn and before y_
        // moves.
        auto mark = [&](double w, double h) {
            if (!placed) return;
            placed->page = placed->last_page = c_.page;
            placed->x = x;
            placed->y = y_;
            placed->width = w;
            placed->height = h;
        };

        if (dynamic_cast<const PageBreak*>(f)) {
            // The new page starts with the next block: a break at the end
            // leaves no empty page behind.
            if (!empty_) break_pending_ = true;
            mark(0, 0);
            return;
        }
        // Comes before the other cases so that an anchor following a break names the new page, not
        // the old one. Several breaks in a row still turn one page.
        if (break_pending_) {
            break_pending_ = false;
            new_page();
        }
        if (const auto* s = dynamic_cast<const Spacer*>(f)) {
            mark(0, 0);
            if (empty_) return;
            // A gap that reaches the end of the page is used up by the page turn, and the rest is
            // not carried over: with 10 points left, a spacer of 12 leaves the next block at the
            // top margin.
            if (s->height() >= avail() - EPS) {
                new_page();
                return;
            }
            y_ += s->height();
            return;
        }
        // Leaves y_ and empty_ alone, so a spacer after an anchor at the top of a page is still
        // dropped.
        if (dynamic_cast<const Anchor*>(f)) {
            mark(0, 0);
            f->draw(c_, x, y_, width);
            return;
        }
        if (const auto* k = dynamic_cast<const KeepTogether*>(f)) {
            const double h = timed_wrap(*k, width);
            // A group taller than a whole page gains nothing from a new one, so it starts here and
            // its members break where they must.
            if (!empty_ && h > avail() + EPS && h <= p_.frame_height() + EPS) new_page();
            // Taken after the possible page turn, so that the group is reported where its first
            // member is tried. The members are placed with null and leave no records of their own.
            const int first_page = c_.page;
            const double first_y = y_;
            for (const auto& b : k->blocks()) place(b, nullptr);
            if (placed) {
                placed->page = first_page;
                placed->last_page = c_.page;
                placed->x = x;
                placed->y = first_y;
                placed->width = width;
                placed->height = h;
            }
            return;
        }
        if (const auto* t = dynamic_cast<const Table*>(f)) {
            place_table(*t, placed);
            return;
        }
        const double h = timed_wrap(*f, width);
        // An empty page is not turned again, so a block taller than the page is drawn at the top
        // and runs over the bottom instead of producing blank pages without end.
        if (!empty_ && h > avail() + EPS) new_page();
        mark(f->used_width(width), h);
        f->draw(c_, x, y_, width);
        y_ += h;
        empty_ = false;
    }

    double layout_seconds() const { return layout_; }

private:
    double avail() const { return p_.height - p_.margin_bottom - y_; }

    // wrap, adding its time but not its waiting to the layout time.
    double timed_wrap(const Flowable& f, double width) {
        const auto t0 = Clock::now();
        // Notes the waiting so far, to subtract just what this wrap adds: 5 s elapsed, of which 4
        // s were spent waiting for an image, count as 1 s of layout.
        const double waited = c_.measure->waited;
        const double h = f.wrap(*c_.measure, width);
        layout_ += seconds_since(t0) - (c_.measure->waited - waited);
        return h;
    }

    // Keeps cairo's page, the page number and the position in step; code that turned the page in
    // another way would make the recorded positions wrong.
    void new_page() {
        cairo_show_page(c_.cr);
        ++c_.page;
        y_ = p_.margin_top;
        empty_ = true;
    }

    void place_table(const Table& t, PlacedBlock* placed) {
        // Must come first: heights() is empty until the table has been wrapped.
        timed_wrap(t, p_.frame_width());
        const auto& hs = t.heights();
        const std::size_t n = hs.size();
        // Limits the heading to 0..n, so a negative repeat_rows means none and a large one makes
        // the whole table heading.
        const std::size_t head = std::min<std::size_t>(n, static_cast<std::size_t>(std::max(0, t.spec().repeat_rows)));
        double head_h = 0;
        for (std::size_t i = 0; i < head; ++i) head_h += hs[i];
        // The heading and the first row stay together.
        const double first = head_h + (head < n ? hs[head] : 0);
        if (!empty_ && first > avail() + EPS) new_page();

        // The row indices for the current page's part. part_h is kept equal to the sum of their
        // heights, and body_rows counts those that are not heading.
        std::vector<std::size_t> part;
        for (std::size_t i = 0; i < head; ++i) part.push_back(i);
        double part_h = head_h;
        std::size_t body_rows = 0;
        bool first_part = true;
        auto flush = [&] {
            const double h = t.draw_rows(c_, p_.margin_left, y_, part);
            if (placed) {
                // Position and size are those of the first part; later parts only move last_page
                // on.
                if (first_part) {
                    placed->page = c_.page;
                    placed->x = p_.margin_left;
                    placed->y = y_;
                    placed->width = t.width();
                    placed->height = h;
                }
                placed->last_page = c_.page;
            }
            first_part = false;
            y_ += h;
            empty_ = false;
        };
        for (std::size_t i = head; i < n; ++i) {
            // With 100 points free, a heading of 20 and rows of 30, two rows make 80 and a third
            // would reach 110, so the part is drawn and the count starts again from 20 on the next
            // page. The body_rows test lets each part take at least one row, so a row higher than
            // the page cannot turn pages forever.
            if (body_rows > 0 && part_h + hs[i] > avail() + EPS) {
                flush();
                new_page();
                part.assign(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(head));
                part_h = head_h;
                body_rows = 0;
            }
            part.push_back(i);
            part_h += hs[i];
            ++body_rows;
        }
        // Draws what is left since the last page turn; for a table of heading rows alone this is
        // the only drawing.
        flush();
    }

    Canvas& c_;
    const PageSetup& p_;
    double y_;
    bool empty_ = true;
    bool break_pending_ = false;
    double layout_ = 0;
};

} // namespace

// ---------------------------------------------------------------------------

Block paragraph(std::string text, const TextStyle& style, std::string link_dest) {
    // A plain text is a single run with no colour or weight of its own, so the style applies
    // throughout.
    return paragraph(std::vector<Run>{Run{std::move(text), std::nullopt, std::nullopt}}, style, std::move(link_dest));
}
Block paragraph(std::vector<Run> runs, const TextStyle& style, std::string link_dest) {
    return std::make_shared<Paragraph>(std::move(runs), style, std::move(link_dest));
}
Block spacer(double height) { return std::make_shared<Spacer>(height); }
Block page_break() { return std::make_shared<PageBreak>(); }
Block anchor(std::string name, std::string outline_title) {
    return std::make_shared<Anchor>(std::move(name), std::move(outline_title));
}
Block keep_together(std::vector<Block> blocks) { return std::make_shared<KeepTogether>(std::move(blocks)); }
Block image(std::string png, double width, double height, bool keep_aspect) {
    return std::make_shared<Image>(std::move(png), width, height, keep_aspect);
}
Block table(TableSpec spec) { return std::make_shared<Table>(std::move(spec)); }
Block pending_image(std::shared_ptr<PendingImage> source, double width, double height, const TextStyle& failure_style) {
    return std::make_shared<Pending>(std::move(source), width, height, failure_style);
}

void PendingImage::complete(Outcome outcome, std::function<Outcome()> make) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Later completions are ignored, so an outcome that a waiting thread has already received
        // by reference does not change under it.
        if (done_) return;
        outcome_ = std::move(outcome);
        make_ = std::move(make);
        done_ = true;
    }
    // Signalled after the lock is released, so that a woken thread does not run straight into a
    // held mutex; there may be several waiting.
    ready_.notify_all();
}

void PendingImage::set_png(std::string png) { complete(Outcome{true, std::move(png), {}}, {}); }
void PendingImage::set_failure(std::string text) { complete(Outcome{false, {}, std::move(text)}, {}); }
// The outcome stays at its default until wait runs the maker.
void PendingImage::set_maker(std::function<Outcome()> make) { complete({}, std::move(make)); }

const PendingImage::Outcome& PendingImage::wait() const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Testing done_ covers both a wake-up without cause and an image that was completed before
    // anyone waited.
    ready_.wait(lock, [this] { return done_; });
    if (make_) {
        // The maker is taken out and cleared so that it runs once, even with several waits. It
        // runs with the mutex held: other waiters stay blocked until the outcome exists, and the
        // maker must not call into this same PendingImage.
        auto make = std::move(make_);
        make_ = nullptr;
        outcome_ = make();
    }
    // The reference is valid as long as the PendingImage lives; Pending keeps a shared pointer to
    // it.
    return outcome_;
}

int missing_glyphs(const std::string& text, const TextStyle& style) {
    // Counting needs just a text context, so no surface or document is created.
    Measure m;
    const Paragraph p({Run{text, std::nullopt, std::nullopt}}, style, {});
    return p.unknown_glyphs(m);
}

Document::Document(PageSetup page) : page_(page) {}
Document::~Document() = default;

void Document::add(Block block) {
    // Null blocks are left out here because Flow::place dereferences what it gets; they have no
    // entry in LayoutResult::blocks either.
    if (block) blocks_.push_back(std::move(block));
}

std::string Document::render(LayoutResult* result, RenderTimings* timings) const {
    std::string out;
    // cairo keeps the address of `out` and appends to it until the surface is finished, so the
    // string must stay in place until then.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) -> cairo_status_t {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out, page_.width, page_.height);
    const std::pair<cairo_pdf_metadata_t, const std::string*> entries[] = {
        {CAIRO_PDF_METADATA_TITLE, &info_.title},
        {CAIRO_PDF_METADATA_AUTHOR, &info_.author},
        {CAIRO_PDF_METADATA_SUBJECT, &info_.subject},
        {CAIRO_PDF_METADATA_CREATOR, &info_.creator},
    };
    for (const auto& [key, value] : entries)
        if (!value->empty()) cairo_pdf_surface_set_metadata(surface, key, value->c_str());
    cairo_t* cr = cairo_create(surface);
    // Setting the pointers to null lets this run after part of the cleanup has been done, so the
    // normal path and the error path can share it.
    auto release = [&] {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
        cr = nullptr;
        surface = nullptr;
    };

    RenderTimings local;
    RenderTimings& t = timings ? *timings : local;
    // Image::draw adds to its figure, so values from an earlier render must be cleared first.
    t = {};
    Measure measure;
    std::vector<PlacedAnchor> anchors;
    Canvas canvas;
    canvas.cr = cr;
    canvas.surface = surface;
    canvas.measure = &measure;
    canvas.anchors = &anchors;
    canvas.timings = &t;

    try {
        auto t0 = Clock::now();
        // Full size from the start, so the entries do not move while Flow writes into them.
        std::vector<PlacedBlock> placed(blocks_.size());
        Flow flow(canvas, page_);
        for (std::size_t i = 0; i < blocks_.size(); ++i) flow.place(blocks_[i], &placed[i]);
        // A cairo context keeps its first error and ignores the drawing that follows, so a single
        // check after the last block catches a failure anywhere before it.
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
            throw LayoutError(std::string("drawing failed: ") + cairo_status_to_string(cairo_status(cr)));
        t.waiting = measure.waited;
        t.layout = flow.layout_seconds();
        // Drawing is not timed by itself but is what remains: 3.0 s in all with 0.5 s of layout
        // and 1.0 s of waiting leave 1.5 s. Image decoding stays included.
        t.draw = seconds_since(t0) - t.layout - t.waiting;

        t0 = Clock::now();
        cairo_destroy(cr);
        cr = nullptr;
        // Writes the last page, the fonts and the end of the file into `out`; until then the bytes
        // are not a complete PDF, and write errors can still appear, hence the status check after
        // it.
        cairo_surface_finish(surface);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
            throw LayoutError(std::string("writing the PDF failed: ") +
                              cairo_status_to_string(cairo_surface_status(surface)));
        t.finish = seconds_since(t0);

        // Filled in only after everything has succeeded, so a render that throws leaves the
        // caller's result as it was.
        if (result) {
            result->pages = canvas.page;
            result->anchors = std::move(anchors);
            result->blocks = std::move(placed);
        }
    } catch (...) {
        release();
        throw;
    }
    release();
    return out;
}

} // namespace mql::pdf
