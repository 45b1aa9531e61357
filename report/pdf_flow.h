#pragma once
// A small flowing layout that writes PDF through cairo and pango: paragraphs
// with leading, spacers, tables whose heading rows repeat on every page, images
// scaled into a box, page breaks, keep-together groups, and named destinations
// with links and outline entries pointing at them.
//
// A document is a list of blocks poured top to bottom into the page frame.
// Blocks are built with the functions below and are immutable once added.
// Units are PostScript points with the origin at the top-left of each page.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace mql::pdf {

inline constexpr double MM = 72.0 / 25.4;

// The sans-serif face of every paragraph, metric-compatible with Helvetica
// (Liberation Sans; Arial, of the same metrics, where it is missing, as on
// Windows), then the faces that supply the symbols those lack (check marks,
// crosses): DejaVu Sans, and on Windows, which has no DejaVu, Segoe UI Symbol.
// No space after a comma: pango's Windows backend looks each name up exactly
// as written between the commas, so " DejaVu Sans" would be no face at all.
inline constexpr const char* FONT_FAMILY = "Liberation Sans,Arial,DejaVu Sans,Segoe UI Symbol";

// Any failure of the layout or of cairo: unreadable image data, a write error.
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Rgb {
    double r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
// "#rrggbb"; anything else is black.
Rgb rgb(std::string_view hex);

enum class Align { Left, Centre, Right };
enum class VAlign { Top, Middle };

struct TextStyle {
    double size = 10;           // points
    bool bold = false;
    Rgb color;
    double leading = 0;         // baseline to baseline; 0 means 1.3 × size
    Align align = Align::Left;
    // Single-line text that does not fit the width is set smaller until it
    // does, instead of wrapping (column headings made of one long word).
    bool shrink_to_fit = false;

    double effective_leading() const { return leading > 0 ? leading : 1.3 * size; }
};

// A stretch of a paragraph with its own colour or weight.
struct Run {
    std::string text;
    std::optional<Rgb> color;
    std::optional<bool> bold;
};

class Flowable;
using Block = std::shared_ptr<const Flowable>;

// Text wrapped at word boundaries (inside a word when one word is wider than
// the line). With `link_dest`, the text is a link to that named destination.
Block paragraph(std::string text, const TextStyle& style, std::string link_dest = {});
Block paragraph(std::vector<Run> runs, const TextStyle& style, std::string link_dest = {});
// Vertical space; dropped when it falls at the top of a page.
Block spacer(double height);
// Ends the page unless nothing has been placed on it yet.
Block page_break();
// A named destination at the current position; with an outline title it is
// also an entry of the document outline (bookmarks), in document order.
Block anchor(std::string name, std::string outline_title = {});
// Blocks that start on a new page when they do not fit on the rest of the
// current one (and do fit on an empty page).
Block keep_together(std::vector<Block> blocks);
// PNG data drawn into a box of width × height points. With `keep_aspect` the
// picture fits inside the box with its own aspect ratio and the block takes
// the picture's size; otherwise it fills the box exactly. Throws LayoutError
// when `png` is not PNG data. The pixels are decoded only while drawing.
Block image(std::string png, double width, double height, bool keep_aspect = false);

// Image data that another thread delivers while the document is being laid
// out and drawn. The layout waits for it when it reaches its block.
class PendingImage {
public:
    struct Outcome {
        bool ok = false;
        std::string png;      // when ok
        std::string failure;  // else: drawn in the image's place
    };
    // Any of these completes the image (the first call wins).
    void set_png(std::string png);
    void set_failure(std::string text);
    // The outcome is made by `make` on the thread that waits for it (so that
    // work such as PNG encoding runs on the layout's thread).
    void set_maker(std::function<Outcome()> make);

    // Blocks until the image is complete.
    const Outcome& wait() const;

private:
    void complete(Outcome outcome, std::function<Outcome()> make);

    mutable std::mutex mutex_;
    mutable std::condition_variable ready_;
    bool done_ = false;
    mutable std::function<Outcome()> make_;
    mutable Outcome outcome_;
};
// An image block of width × height (filled exactly) whose data arrives
// through `source`; a failure puts a paragraph of its text in `failure_style`
// in its place.
Block pending_image(std::shared_ptr<PendingImage> source, double width, double height, const TextStyle& failure_style);

struct PixelSize {
    int width = 0;
    int height = 0;
};
// The pixel size from a PNG header; throws LayoutError when it is not PNG data.
PixelSize png_pixel_size(std::string_view png);

struct Padding {
    double top = 0, bottom = 0, left = 0, right = 0;
};
// A rule; a width of 0 draws nothing.
struct Line {
    double width = 0;
    Rgb color;
};

struct Cell {
    std::vector<Block> content; // stacked top to bottom
    std::optional<Rgb> background;
};
struct Row {
    std::vector<Cell> cells;          // one per column
    std::optional<Rgb> background;    // under cells without their own
    std::optional<Padding> padding;   // instead of the table's
    Line line_below;
};
struct TableSpec {
    std::vector<double> col_widths;   // points
    std::vector<Row> rows;
    int repeat_rows = 0;              // heading rows drawn again on every page
    Padding padding{3, 3, 6, 6};      // inside each cell
    Line grid;                        // every cell edge
    Line box;                         // around the table (around each page's part)
    VAlign valign = VAlign::Top;
};
// A table splits between rows at page ends; a row never splits.
Block table(TableSpec spec);

struct PageSetup {
    double width = 210 * MM;
    double height = 297 * MM;
    double margin_top = 15 * MM, margin_bottom = 15 * MM, margin_left = 15 * MM, margin_right = 15 * MM;

    double frame_width() const { return width - margin_left - margin_right; }
    double frame_height() const { return height - margin_top - margin_bottom; }
};

// Where things landed, for checks and tests. Pages count from 1.
struct PlacedAnchor {
    std::string name;
    int page = 0;
    double x = 0, y = 0;
};
struct PlacedBlock {
    int page = 0;       // where it starts
    int last_page = 0;  // where it ends (tables may span pages)
    double x = 0, y = 0, width = 0, height = 0; // of its first part
};
struct LayoutResult {
    int pages = 0;
    std::vector<PlacedAnchor> anchors;
    std::vector<PlacedBlock> blocks; // one per block added to the document
};
// Seconds spent in each stage of one render.
struct RenderTimings {
    double layout = 0;  // text shaping and line breaking, table measuring
    double draw = 0;    // placing and drawing onto the PDF surface, images included
    double images = 0;  // of `draw`: decoding image data
    double waiting = 0; // waiting for pending images
    double finish = 0;  // closing the document: font subsets, compression, output
};

// The document information entries of the PDF; empty entries are left out.
struct DocumentInfo {
    std::string title;
    std::string author;
    std::string subject;
    std::string creator;
};

class Document {
public:
    explicit Document(PageSetup page = {});
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    void add(Block block);
    void set_info(DocumentInfo info) { info_ = std::move(info); }
    const PageSetup& page() const { return page_; }

    // The whole document as PDF bytes. Throws LayoutError. Blocks are laid
    // out as they are placed, so pending images are waited for one by one.
    std::string render(LayoutResult* result = nullptr, RenderTimings* timings = nullptr) const;

private:
    PageSetup page_;
    DocumentInfo info_;
    std::vector<Block> blocks_;
};

// How many characters of `text` the fonts cannot show (drawn as boxes).
int missing_glyphs(const std::string& text, const TextStyle& style);

// ---------------------------------------------------------------------------
// Implementation interface of the blocks (used by the layout engine).

struct Canvas;
class Measure;

class Flowable {
public:
    virtual ~Flowable() = default;
    // Lays the block out for `width` (cached per width); returns its height.
    virtual double wrap(Measure& m, double width) const = 0;
    // Width of the block after wrap: its box width for images, else `width`.
    virtual double used_width(double width) const { return width; }
    // Draws at (x, y), the top-left corner, after wrap with the same width.
    virtual void draw(Canvas& c, double x, double y, double width) const = 0;
};

} // namespace mql::pdf
