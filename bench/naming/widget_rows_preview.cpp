/*
 * Shows a clip list as one widget per row: the old name, a skip toggle and an editable new name
 * drawn in coloured segments. The panel builds the rows from the clips and naming inputs, gives
 * them a common old-name column and swaps the finished list into its scroll area. Edits and skips
 * stay in the row widgets, and the panel reads them back whenever it collects the rename rows or
 * checks for duplicates. Building does not run those checks, so they have to be called after it.
 * The panel keeps plain pointers to the rows, which belong to the list widget.
 */
#include "widget_rows_preview.h"

#include "naming/element_registry.h"


#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace mql::widget_rows {

namespace {
constexpr int PAD_X = 3;       // padding left and right of every value
constexpr int CELL_HEIGHT = 22;
// Readable on the list's background, yet quieter than the white values.
const QColor SEPARATOR_COLOR(0xa0, 0xa0, 0xa0);
} // namespace

// The font has to be set before measure() runs, because the width is taken from the widget's own
// font. The registry is kept as a pointer and must outlive the cell.
ColoredNameWidget::ColoredNameWidget(NameSegments segments, const ElementRegistry& registry, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), registry_(&registry)
{
    full_name_ = QString::fromStdString(join_segments(segments_));
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    setFixedHeight(CELL_HEIGHT);
    setCursor(Qt::IBeamCursor);
    setToolTip(QStringLiteral("Double-click to edit"));
    setAccessibleName(full_name_);  // what it shows
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    measure();
}

// While the editor is open its text counts as the name, so a caller collecting names also gets an
// edit that has not been finished yet.
QString ColoredNameWidget::text() const { return editing_ && editor_ ? editor_->text() : full_name_; }

// Must add up widths exactly as paintEvent() advances: empty segments take no room and no
// separator, and each value has padding on both sides. Segments "A", "" and "B" measure as A + 6,
// one underscore, B + 6. Call it again whenever the segments change.
void ColoredNameWidget::measure()
{
    const QFontMetrics fm(font());
    const int sep = fm.horizontalAdvance(QLatin1Char('_'));
    int w = 0;
    bool first = true;
    for (const auto& seg : segments_) {
        if (seg.second.empty()) continue;
        if (!first) w += sep;
        first = false;
        w += fm.horizontalAdvance(QString::fromStdString(seg.second)) + 2 * PAD_X;
    }
    display_width_ = w;
    updateGeometry();
}

QSize ColoredNameWidget::sizeHint() const { return QSize(display_width_, CELL_HEIGHT); }
// A minimum width of zero lets the cell become narrower than its name, so a long name does not
// force the row wider.
QSize ColoredNameWidget::minimumSizeHint() const { return QSize(0, CELL_HEIGHT); }

// Gives a colour only to segments of the highlighted element, and none once the name has been
// edited by hand. The colour is looked up at each paint rather than stored, so a repaint is enough
// to show a changed one.
std::optional<QColor> ColoredNameWidget::segment_background(std::size_t index) const
{
    if (plain_ || !highlighted_ || index >= segments_.size() || segments_[index].first != *highlighted_)
        return std::nullopt;
    return QColor(registry_->colour(segments_[index].first));
}

void ColoredNameWidget::paintEvent(QPaintEvent*)
{
    // The line edit covers the whole cell while editing, so nothing is drawn beneath it.
    if (editing_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const int text_h = fm.height();
    // Centres a box two pixels taller than the text. With a text height of 14 in the 22 pixel
    // cell, top is 3 and the box runs 16 pixels down, leaving 3 below.
    const int top = (height() - text_h - 2) / 2;
    const int baseline = top + 1 + fm.ascent();
    int x = 0;
    bool first = true;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const QString value = QString::fromStdString(segments_[i].second);
        // Empty segments are skipped before the separator is drawn, so they leave no doubled or
        // leading underscore.
        if (value.isEmpty()) continue;
        if (!first) {
            p.setPen(SEPARATOR_COLOR);
            p.drawText(x, baseline, QStringLiteral("_"));
            x += fm.horizontalAdvance(QLatin1Char('_'));
        }
        first = false;
        const int w = fm.horizontalAdvance(value) + 2 * PAD_X;
        if (const auto bg = segment_background(i)) {
            QPainterPath path;
            path.addRoundedRect(QRectF(x, top, w, text_h + 2), 2, 2);
            p.fillPath(path, *bg);
        }
        p.setPen(Qt::white);
        p.drawText(x + PAD_X, baseline, value);
        x += w;
    }
}

void ColoredNameWidget::set_highlighted_element(const std::optional<std::string>& element_id)
{
    if (plain_) return;  // an edited name carries no element colours
    if (highlighted_ == element_id) return;
    // Whether the cell shows a non-empty value of the element. If neither the old nor the new
    // element appears here, the picture stays the same and the repaint is skipped, which matters
    // with thousands of cells.
    auto holds = [this](const std::optional<std::string>& id) {
        if (!id) return false;
        for (const auto& seg : segments_)
            if (seg.first == *id && !seg.second.empty()) return true;
        return false;
    };
    const bool redraw = holds(highlighted_) || holds(element_id);
    highlighted_ = element_id;
    if (redraw) update();
}

void ColoredNameWidget::start_editing()
{
    if (editing_) return;
    // The editor is created on the first edit and then reused, so rows that are never edited carry
    // no line edit.
    if (!editor_) {
        editor_ = new QLineEdit(this);
        editor_->setStyleSheet(QStringLiteral(
            "QLineEdit { background: #2d2d2d; color: #d4d4d4; border: 1px solid #569cd6; "
            "border-radius: 2px; padding: 1px 3px; font-size: 11px; }"));
        editor_->setAccessibleName(QStringLiteral("New name"));
        // Qt emits this on Return and on loss of focus, so clicking elsewhere keeps the edit
        // rather than dropping it.
        connect(editor_, &QLineEdit::editingFinished, this, &ColoredNameWidget::finish_editing);
    }
    editing_ = true;
    editor_->setGeometry(rect());
    editor_->setText(full_name_);
    editor_->show();
    editor_->selectAll();
    editor_->setFocus();
    update();
}

// Takes the typed text as the new name, even if it is unchanged. From then on the cell is plain: a
// single segment without an element id, with no highlight.
void ColoredNameWidget::finish_editing()
{
    if (!editing_) return;
    // Cleared before the editor is hidden, because hiding it takes the focus away and can emit
    // editingFinished again. The check above then ends that second call, and edited() goes out
    // once.
    editing_ = false;
    full_name_ = editor_->text();
    editor_->hide();
    segments_ = {{std::string(), full_name_.toStdString()}};
    plain_ = true;
    highlighted_.reset();
    setAccessibleName(full_name_);
    // The typed name can be wider or narrower than the composed one, so the size hint has to
    // follow it.
    measure();
    update();
    emit edited(full_name_);
}

void ColoredNameWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        start_editing();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void ColoredNameWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps an open editor filling the cell when the row is resized. There is no editor before the
    // first edit.
    if (editor_) editor_->setGeometry(rect());
}

} // namespace mql::widget_rows



#include <QFont>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace mql::widget_rows {

namespace {

// Styles of the rows live on the list once, not on every row: this keeps a
// preview of thousands of clips quick to build.
const char* const LIST_STYLE =
    "QWidget#preview_list { background: #1e1e1e; }"
    "QLabel#track_heading { color: #569cd6; font-weight: bold; padding-top: 8px; }"
;

const char* const APPLY_ENABLED =
    "background-color: #0066cc; color: white; font-size: 16px; padding: 10px; border-radius: 6px;";
const char* const APPLY_DISABLED =
    "background-color: #333; color: #666; font-size: 16px; padding: 10px; border-radius: 6px; "
    "border: 1px solid #444;";
const char* const UNDO_ENABLED =
    "background-color: #2a1a1a; color: #cc7777; font-size: 12px; padding: 6px; border-radius: 6px; "
    "border: 1px solid #664444;";
const char* const UNDO_DISABLED =
    "background-color: #2a2a2a; color: #555; font-size: 12px; padding: 6px; border-radius: 6px; "
    "border: 1px solid #3a3a3a;";

// The warning starts hidden and the panel shows it when needed. The colours string must end with a
// semicolon, since the padding rules are appended straight to it.
QLabel* warning_label(const QString& text, const char* colors, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QString::fromLatin1(colors) + QStringLiteral(" padding: 8px; border-radius: 4px;"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace

namespace {
constexpr int ROW_HEIGHT = 26;  // 22 for the cell, margins 2 above and below
constexpr int TOGGLE_SIZE = 24;
constexpr int ROW_SPACING = 6;
} // namespace

// The old name and the toggle are painted by the row itself, and only the new name is a child
// widget. The cell must exist before the column width is set, because that call also places the
// cell.
PreviewRowWidget::PreviewRowWidget(std::string track, ClipRecord clip, NameSegments segments,
                                   const ElementRegistry& registry, QWidget* parent)
    : QWidget(parent), track_(std::move(track)), clip_(std::move(clip))
{
    old_name_ = QString::fromStdString(clip_.name);
    setFixedHeight(ROW_HEIGHT);
    // Without tracking, move events would arrive only with a button held down, and the toggle
    // could not light up on hover.
    setMouseTracking(true);
    cell_ = new ColoredNameWidget(std::move(segments), registry, this);
    // A provisional width from this row alone. The panel replaces it with the common width once
    // all rows are known.
    set_name_column_width(std::max(PreviewPanel::OLD_NAME_MIN_WIDTH, old_name_width()));
}

int PreviewRowWidget::old_name_width() const { return fontMetrics().horizontalAdvance(old_name_); }

// Cuts the old name with an ellipsis when it does not fit, then moves everything to the right of
// it. The full name stays in old_name_ for the tooltip and for measuring.
void PreviewRowWidget::set_name_column_width(int width)
{
    name_width_ = width;
    shown_old_name_ =
        old_name_width() <= width ? old_name_ : fontMetrics().elidedText(old_name_, Qt::ElideRight, width);
    // Leaves the cell at least 20 pixels. With a 200 pixel column the minimum is 200 + 12 + 24 +
    // 20 = 256, and the cell starts at 236.
    setMinimumWidth(name_width_ + 2 * ROW_SPACING + TOGGLE_SIZE + 20);
    place_cell();
    update();
}

QRect PreviewRowWidget::name_rect() const { return QRect(0, 0, name_width_, ROW_HEIGHT); }

void PreviewRowWidget::place_cell()
{
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1 before the spacing.
    const int x = toggle_rect().right() + 1 + ROW_SPACING;
    cell_->setGeometry(x, 2, std::max(0, width() - x), 22);
}

QRect PreviewRowWidget::toggle_rect() const
{
    // The one source of the toggle's position: painting, clicks, hover, tooltips and the cell's
    // left edge all use it.
    return QRect(name_width_ + ROW_SPACING, (ROW_HEIGHT - TOGGLE_SIZE) / 2, TOGGLE_SIZE, TOGGLE_SIZE);
}

QString PreviewRowWidget::toggle_text() const { return skipped_ ? QStringLiteral("✕") : QStringLiteral("→"); }

QString PreviewRowWidget::toggle_tooltip() const
{
    return skipped_ ? QStringLiteral("Click to include this clip") : QStringLiteral("Click to skip this clip");
}

// Changes the state without a signal. Only toggle_skip(), the path a click takes, also emits
// skip_toggled().
void PreviewRowWidget::set_skipped(bool on)
{
    if (skipped_ == on) return;
    skipped_ = on;
    update();
}

void PreviewRowWidget::toggle_skip()
{
    set_skipped(!skipped_);
    emit skip_toggled(skipped_);
}

bool PreviewRowWidget::event(QEvent* event)
{
    // The tooltip depends on the spot under the pointer, so it is chosen here and not set once on
    // the widget. The old name gets one only when it has been shortened. Elsewhere an earlier
    // tooltip is hidden.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (toggle_rect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), toggle_tooltip(), this, toggle_rect());
        else if (shown_old_name_ != old_name_ && name_rect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), old_name_, this, name_rect());
        else
            QToolTip::hideText();
        return true;
    }
    // The row has no layout, so the cell has to be placed by hand whenever the row is resized or
    // shown.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) place_cell();
    return QWidget::event(event);
}

void PreviewRowWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    // The baseline that centres the old name vertically. It is worked out from the widget's font,
    // before the painter switches to the larger glyph font.
    const int baseline = (height() - fm.height()) / 2 + fm.ascent();
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawText(0, baseline, shown_old_name_);

    QFont glyph_font = font();
    glyph_font.setPixelSize(14);
    p.setFont(glyph_font);
    QColor colour = skipped_ ? QColor(0xcc, 0x44, 0x44) : QColor(0x56, 0x9c, 0xd6);
    if (hover_) colour = skipped_ ? QColor(0xff, 0x66, 0x66) : QColor(0x7a, 0xb8, 0xf5);
    p.setPen(colour);
    p.drawText(toggle_rect(), Qt::AlignCenter, toggle_text());
}

void PreviewRowWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && toggle_rect().contains(event->position().toPoint())) {
        toggle_skip();
        return;
    }
    // Presses outside the toggle, and buttons other than the left, take the default handling.
    QWidget::mousePressEvent(event);
}

void PreviewRowWidget::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = toggle_rect().contains(event->position().toPoint());
    // Repaints only when the pointer crosses the toggle's edge, and then only the toggle, not on
    // every move.
    if (over != hover_) {
        hover_ = over;
        setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update(toggle_rect());
    }
    QWidget::mouseMoveEvent(event);
}

void PreviewRowWidget::leaveEvent(QEvent* event)
{
    // No further move events come once the pointer has left the row, so the hover colour has to be
    // cleared here.
    if (hover_) {
        hover_ = false;
        update(toggle_rect());
    }
    QWidget::leaveEvent(event);
}

// Sets up an empty list with both buttons off. Rows appear with build_rows(), and enabling the
// buttons is left to the callers of the two state setters.
PreviewPanel::PreviewPanel(const ElementRegistry& registry, QWidget* parent) : QWidget(parent), registry_(&registry)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 20, 20, 20);
    layout->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("Preview"), this);
    title->setFont(QFont(QStringLiteral("Helvetica"), 16, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    auto* subtitle = new QLabel(QStringLiteral("Double-click a name to edit it"), this);
    subtitle->setStyleSheet(QStringLiteral("color: grey;"));
    subtitle->setAlignment(Qt::AlignCenter);

    scroll = new QScrollArea(this);
    // The list follows the width of the viewport, so the rows stretch and their cells take up the
    // extra room.
    scroll->setWidgetResizable(true);
    scroll->setObjectName(QStringLiteral("preview_scroll"));
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea#preview_scroll { background: #1e1e1e; border: 1px solid #3a3a3a; border-radius: 6px; }"));
    list_ = new QWidget;
    list_->setObjectName(QStringLiteral("preview_list"));
    list_->setStyleSheet(QString::fromLatin1(LIST_STYLE));
    list_layout_ = new QVBoxLayout(list_);
    list_layout_->setAlignment(Qt::AlignTop);
    scroll->setWidget(list_);

    stale_warning = warning_label(QStringLiteral("Settings changed — click Generate Preview to update"),
                                  "background: #7a5c00; color: #ffd60a;", this);
    dup_warning = warning_label(new_name_duplicate_warning_text(), "background: #5a1a1a; color: #ff7070;", this);
    // This text names the duplicates found, so it is filled in by the check. The warning above has
    // a fixed text.
    orig_dup_warning = warning_label(QString(), "background: #5a1a1a; color: #ff7070;", this);

    apply_btn = new QPushButton(QStringLiteral("Apply Renaming"), this);
    undo_btn = new QPushButton(QStringLiteral("↩ Undo Last Rename"), this);
    set_apply_btn_state(false);
    set_undo_btn_state(false);

    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addWidget(scroll, 1);
    layout->addWidget(stale_warning);
    layout->addWidget(dup_warning);
    layout->addWidget(orig_dup_warning);
    layout->addWidget(apply_btn);
    layout->addWidget(undo_btn);

    // A changed element colour shows on the next paint of every cell.
    connect(registry_, &ElementRegistry::changed, this, [this] { list_->update(); });
}

// Replaces all rows, so earlier edits and skips are lost. The warnings and the button states are
// left as they were.
void PreviewPanel::build_rows(const ClipData& clip_data, const NamingInputs& inputs,
                              const std::optional<std::string>& highlighted)
{
    // Build the new list off screen and swap it in whole.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("preview_list"));
    list->setStyleSheet(QString::fromLatin1(LIST_STYLE));
    auto* list_layout = new QVBoxLayout(list);
    list_layout->setAlignment(Qt::AlignTop);
    // Drops the pointers to the old rows. The widgets themselves live on in the old list until the
    // swap below.
    rename_fields_.clear();

    // Counters for the iterators that run on across tracks. They start at 1 and go up after each
    // clip without a reset at a new track: after a track of three clips, the next track begins at
    // 4.
    GlobalIndices running;
    for (const auto& [id, it] : inputs.iterators)
        if (!it.per_track) running[id] = 1;

    for (const auto& [track, clips] : clip_data) {
        auto* heading = new QLabel(QStringLiteral("── %1 ──").arg(QString::fromStdString(track)), list);
        heading->setObjectName(QStringLiteral("track_heading"));
        list_layout->addWidget(heading);
        // The list owns the row widgets. This map only refers to them, so it must be refilled
        // whenever the list is replaced.
        std::vector<PreviewRowWidget*>& rows = rename_fields_[track];
        const auto total = static_cast<std::int64_t>(clips.size());
        for (std::size_t i = 0; i < clips.size(); ++i) {
            // The position within the track counts from 1. The segments are built before the
            // running counters go up, so the first clip sees 1.
            NameSegments segments = build_clip_segments(inputs, track, static_cast<std::int64_t>(i) + 1, total, running);
            auto* row = new PreviewRowWidget(track, clips[i], std::move(segments), *registry_, list);
            if (highlighted) row->cell()->set_highlighted_element(highlighted);
            // Passes each row's signal on as the panel's own, so listeners need not reconnect
            // after a rebuild.
            connect(row, &PreviewRowWidget::skip_toggled, this, &PreviewPanel::skip_toggled);
            list_layout->addWidget(row);
            rows.push_back(row);
            for (auto& [id, n] : running) ++n;
        }
    }

    // One old-name column for all rows.
    int widest = OLD_NAME_MIN_WIDTH;
    // The common width can only be set in a second pass, after every old name has been measured.
    // It lies between the two limits, and names wider than the upper one are shortened by their
    // row.
    for (const auto& [track, rows] : rename_fields_)
        for (const PreviewRowWidget* row : rows) widest = std::max(widest, row->old_name_width());
    name_column_width_ = std::min(widest, OLD_NAME_MAX_WIDTH);
    for (const auto& [track, rows] : rename_fields_)
        for (PreviewRowWidget* row : rows) row->set_name_column_width(name_column_width_);

    // Taking the old list out first keeps setWidget() from deleting it on the spot.
    QWidget* old = scroll->takeWidget();
    scroll->setWidget(list);
    // Must point at the new list before the old one goes, because the colour change handler
    // repaints through list_.
    list_ = list;
    list_layout_ = list_layout;
    // Deleted from the event loop and not here, so a row whose signal led to this rebuild still
    // exists while its handler returns.
    if (old) old->deleteLater();
}

int PreviewPanel::row_count() const
{
    int n = 0;
    for (const auto& [track, rows] : rename_fields_) n += static_cast<int>(rows.size());
    return n;
}

// Rows come track by track in clip order. Skipped rows are included and carry their flag, so the
// receiver has to leave them out itself. Names are read from the cells at the time of the call.
std::vector<RenameRow> PreviewPanel::rename_rows() const
{
    std::vector<RenameRow> out;
    out.reserve(static_cast<std::size_t>(row_count()));
    for (const auto& [track, rows] : rename_fields_)
        for (const PreviewRowWidget* row : rows)
            out.push_back(RenameRow{track, rename_source_name(row->clip()), row->cell()->text().toStdString(),
                                    row->skipped()});
    return out;
}

// Shows or hides the warning to match the current names. A duplicate turns Apply off, but a clean
// result does not turn it back on: the caller must do that, and only when both checks return
// false.
bool PreviewPanel::_check_duplicate_names()
{
    const bool dups = has_duplicate_new_names(rename_rows());
    dup_warning->setVisible(dups);
    if (dups) set_apply_btn_state(false);
    return dups;
}

bool PreviewPanel::_check_duplicate_original_names()
{
    const std::vector<std::string> dups = duplicate_original_names(rename_rows());
    if (dups.empty()) {
        orig_dup_warning->hide();
        return false;
    }
    // The text is set before the label appears, so it does not show the names from an earlier
    // check.
    orig_dup_warning->setText(original_name_duplicate_warning_text(dups));
    orig_dup_warning->show();
    set_apply_btn_state(false);
    return true;
}

void PreviewPanel::set_apply_btn_state(bool enabled)
{
    // The style sheets have no separate rule for a disabled button, so the flag and the sheet must
    // change together or the button would look wrong.
    apply_btn->setEnabled(enabled);
    apply_btn->setStyleSheet(QString::fromLatin1(enabled ? APPLY_ENABLED : APPLY_DISABLED));
}

void PreviewPanel::set_undo_btn_state(bool enabled)
{
    undo_btn->setEnabled(enabled);
    undo_btn->setStyleSheet(QString::fromLatin1(enabled ? UNDO_ENABLED : UNDO_DISABLED));
}

void PreviewPanel::set_highlighted_element(const std::optional<std::string>& element_id)
{
    // Goes to every cell. Those that do not show the old or the new element skip the repaint, and
    // hand-edited ones ignore the call.
    for (const auto& [track, rows] : rename_fields_)
        for (PreviewRowWidget* row : rows) row->cell()->set_highlighted_element(element_id);
}

// The panel width at which the widest row fits without being cut. Without rows, only the margins,
// the fixed allowance and the scroll bar remain.
int PreviewPanel::required_width(const QFontMetrics& fm) const
{
    // The coloured cell pads every segment, so it is measured as shown when that
    // is wider than the plain text; the list's scroll bar is allowed for too.
    int widest = 0;
    for (const auto& [track, rows] : rename_fields_) {
        for (const PreviewRowWidget* row : rows) {
            // The text is measured in the caller's font and the cell width in the cell's own.
            // During an edit the text can also be longer than the last measured cell, so the
            // larger of the two counts.
            const int name_w = std::max(fm.horizontalAdvance(row->cell()->text()), row->cell()->display_width());
            // With a 200 pixel column and a 150 pixel name this gives 200 + 24 + 150 + 32 = 406.
            const int w = name_column_width_ + 24 + name_w + 32;
            widest = std::max(widest, w);
        }
    }
    const QMargins m = layout()->contentsMargins();
    // The side margins are 10 and 20, so a widest row of 406 gives 406 + 30 + 24 = 460 plus the
    // scroll bar. The bar's size hint is used, so the result is the same whether or not it is
    // showing.
    return widest + m.left() + m.right() + 24 + scroll->verticalScrollBar()->sizeHint().width();
}

} // namespace mql::widget_rows
