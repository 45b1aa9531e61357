/*
 * Draws clip and heading rows for a list of planned renames and turns clicks, keys and pointer
 * moves into model changes. The delegate splits a clip row with geometry(), and painting, hit
 * tests, tooltips and the name editor share that split, so what is seen and what reacts stay in
 * step. Skips and edits go through the model's setData, and painting reads the entries back. The
 * list tells the delegate which toggle is hovered and finds the open editor through the delegate's
 * editing index. Column width, widest name and badge room are set from outside and feed
 * sizeHint(), so a change to them needs a new layout.
 */
#include "naming/ui/preview_list.h"

#include "ui/look.h"

#include "naming/element_registry.h"
#include "naming/rename_preview_model.h"
#include "ui/look.h"

#include <QFontMetrics>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace mql {

namespace {
// Readable on the list's background, yet quieter than the white values.
const QColor SEPARATOR_COLOR(0xa0, 0xa0, 0xa0);
const QColor OLD_NAME_COLOR(0x80, 0x80, 0x80);
const QColor HEADING_COLOR(0x56, 0x9c, 0xd6);
constexpr int HEADING_PADDING_TOP = 8;

// Gives null for a foreign model, an invalid index or a row past the end, so callers test the
// pointer before reading the entry. The entry stays the model's own: use the pointer at once and
// do not keep it across a rebuild.
const PreviewEntry* entry_of(const QModelIndex& index)
{
    const auto* model = qobject_cast<const RenamePreviewModel*>(index.model());
    if (!model || !index.isValid() || index.row() >= model->rowCount()) return nullptr;
    return &model->entry(index.row());
}

// The row's content: the item rectangle without the gap shared with its neighbours.
QRect content_rect(const QRect& item)
{
    // Half the gap goes above the row and half below: a 32 pixel item holds 3 + 26 + 3, which puts
    // 6 pixels between two neighbouring rows. The width stops at 0 when the item is narrower than
    // its two margins.
    return QRect(item.x() + PreviewDelegate::MARGIN_X, item.y() + PreviewDelegate::ROW_GAP / 2,
                 std::max(0, item.width() - 2 * PreviewDelegate::MARGIN_X), PreviewDelegate::ROW_HEIGHT);
}
} // namespace

PreviewDelegate::PreviewDelegate(const ElementRegistry& registry, QObject* parent)
    : QStyledItemDelegate(parent), registry_(&registry)
{
}

// Lays the parts out from left to right, the name cell taking what is left. With the default 150
// pixel column, an item at (0, 0) of 400 x 32 has its content at x 9, y 3, 382 wide. The old name
// then starts at x 9, the 24 pixel toggle at (165, 4) and the name cell at (195, 5), 196 wide and
// 22 high.
PreviewRowGeometry PreviewDelegate::geometry(const QRect& item_rect) const
{
    const QRect row = content_rect(item_rect);
    PreviewRowGeometry g;
    g.old_name = QRect(row.x(), row.y(), name_width_, ROW_HEIGHT);
    g.toggle = QRect(row.x() + name_width_ + SPACING, row.y() + (ROW_HEIGHT - TOGGLE_SIZE) / 2, TOGGLE_SIZE,
                     TOGGLE_SIZE);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 here and in the width
    // below. A row too narrow for a name cell gets width 0, not a negative one.
    const int x = g.toggle.right() + 1 + SPACING;
    g.name_cell = QRect(x, row.y() + (ROW_HEIGHT - CELL_HEIGHT) / 2, std::max(0, row.right() + 1 - x), CELL_HEIGHT);
    return g;
}

// The 11 pixels match the font size in the editor's style sheet, so the text keeps its size when
// the editor opens. Widths of new names have to be measured in this font too, or the layout and
// the painting disagree.
QFont PreviewDelegate::cell_font(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(11);
    return f;
}

// A name that fits comes back unchanged. helpEvent() relies on this: it compares the result with
// the full name to learn whether the name was cut.
QString PreviewDelegate::shown_old_name(const QString& old_name, const QFontMetrics& fm) const
{
    return fm.horizontalAdvance(old_name) <= name_width_ ? old_name : fm.elidedText(old_name, Qt::ElideRight, name_width_);
}

namespace {
constexpr qreal SKIPPED_OPACITY = 0.35;
} // namespace

QString PreviewDelegate::badge_text(const QModelIndex& index)
{
    // An outcome outranks the duplicate mark: once a row has one, its badge tells what happened to
    // it, even if its name still collides.
    const QVariant outcome = index.data(RenamePreviewModel::OutcomeRole);
    if (outcome.isValid()) {
        switch (static_cast<RowResult>(outcome.toInt())) {
        case RowResult::Renamed:
            return QStringLiteral("✓ Renamed");
        case RowResult::Refused:
            return QStringLiteral("⚠ Refused");
        case RowResult::Skipped:
            return QStringLiteral("– Skipped");
        case RowResult::NotRenamed:
            return QStringLiteral("✕ Not renamed");
        }
    }
    if (index.data(RenamePreviewModel::DuplicateRole).toBool()) return QStringLiteral("⚠ Same name");
    return {};
}

QString PreviewDelegate::toggle_text(bool skipped) { return skipped ? QStringLiteral("✕") : QStringLiteral("→"); }

QString PreviewDelegate::toggle_tooltip(bool skipped)
{
    return skipped ? QStringLiteral("Click to include this clip") : QStringLiteral("Click to skip this clip");
}

// The tests run in this order because the later ones need the earlier: the entry must exist, the
// highlight must be set before it is dereferenced, and the segment number must be in range before
// it is used as an index.
std::optional<QColor> PreviewDelegate::segment_background(const QModelIndex& index, std::size_t segment) const
{
    const PreviewEntry* e = entry_of(index);
    if (!e || e->heading || e->edited || !highlighted_ || segment >= e->segments.size()
        || e->segments[segment].first != *highlighted_)
        return std::nullopt;
    return QColor(registry_->colour(e->segments[segment].first));
}

// Must follow the same steps as the segment loop in paint_clip(): empty values take no room and no
// separator, and the others get PAD_X on both sides. With values 10 and 20 wide, an empty one
// between them and a separator of 5, the result is 16 + 5 + 26 = 47.
int PreviewDelegate::display_width(const NameSegments& segments, const QFontMetrics& fm) const
{
    const int sep = fm.horizontalAdvance(QLatin1Char('_'));
    int w = 0;
    bool first = true;
    for (const auto& seg : segments) {
        if (seg.second.empty()) continue;
        if (!first) w += sep;
        first = false;
        w += fm.horizontalAdvance(QString::fromStdString(seg.second)) + 2 * PAD_X;
    }
    return w;
}

// The width does not depend on the row either, so a long name makes the whole list scroll
// sideways. With the initial values it is 18 + 150 + 12 + 24 + 0 + 20 = 224, and the height is 26
// + 6 = 32.
QSize PreviewDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Every row, headings included, takes the same height: the list lays out in constant time.
    return QSize(2 * MARGIN_X + name_width_ + 2 * SPACING + TOGGLE_SIZE + badge_room_ + widest_name_,
                 ROW_HEIGHT + ROW_GAP);
}

void PreviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const PreviewEntry* e = entry_of(index);
    if (!e) return;
    // The save and restore pair here lets paint_clip() return early and leave its clip rectangle,
    // opacity and font behind without affecting the next row.
    painter->save();
    if (e->heading)
        paint_heading(painter, option, index);
    else
        paint_clip(painter, option, index);
    painter->restore();
}

void PreviewDelegate::paint_heading(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QFont bold = option.font;
    bold.setBold(true);
    p->setFont(bold);
    p->setPen(HEADING_COLOR);
    const QRect row = content_rect(option.rect);
    const QFontMetrics fm(bold);
    // The padding counts from the top of the item, while row already starts half a gap lower, so
    // that half is taken off again: 3 + 8 - 3 puts the text 8 pixels below the item's top.
    const QRect text(row.x(), row.y() + HEADING_PADDING_TOP - ROW_GAP / 2, row.width(), fm.height());
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
}

void PreviewDelegate::paint_clip(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Dereferenced without a test because paint() has already found the entry and seen that it is
    // no heading.
    const PreviewEntry& e = *entry_of(index);
    const PreviewRowGeometry g = geometry(option.rect);

    // The current row of a focused list has the focus ring: Space and F2 act on it.
    if (option.state & QStyle::State_HasFocus) {
        // The ring has its own save and restore so that antialiasing and the wide pen do not carry
        // over to the old name and the toggle.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(look_colour(QStringLiteral("focus")), 1.5));
        p->drawRoundedRect(QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        p->restore();
    }

    // The old name, elided when wider than the shared column.
    const QFontMetrics fm(option.font);
    p->setFont(option.font);
    const QString old_name = QString::fromStdString(e.clip.name);
    const QString shown = shown_old_name(old_name, fm);
    p->setPen(OLD_NAME_COLOR);
    // This form of drawText() takes the baseline, not the top: half of the free height plus the
    // font's ascent centres the line in the row.
    p->drawText(g.old_name.x(), g.old_name.y() + (ROW_HEIGHT - fm.height()) / 2 + fm.ascent(), shown);

    // The skip toggle.
    QFont glyph_font = option.font;
    glyph_font.setPixelSize(14);
    p->setFont(glyph_font);
    QColor colour = look_colour(e.skipped ? QStringLiteral("toggle_off") : QStringLiteral("accent"));
    if (hovered_toggle_ == index.row())
        colour = look_colour(e.skipped ? QStringLiteral("alert_strong") : QStringLiteral("accent_hover"));
    p->setPen(colour);
    p->drawText(g.toggle, Qt::AlignCenter, toggle_text(e.skipped));

    // The new name as coloured segments (hidden under its editor while edited).
    if (editing_.isValid() && editing_ == index) return;
    const QFont cf = cell_font(option.font);
    p->setFont(cf);
    p->setRenderHint(QPainter::Antialiasing);
    // Long names run past the cell, so the clip keeps them inside it. It is set after the old name
    // and the toggle, which lie outside the cell and would vanish under it.
    p->setClipRect(g.name_cell);
    // A skipped clip keeps its name: it shows greyed.
    if (e.skipped) p->setOpacity(SKIPPED_OPACITY);
    const QFontMetrics cfm(cf);
    const int text_h = cfm.height();
    // The coloured box is the text height plus one pixel above and below. With a text height of
    // 14, top is (22 - 14 - 2) / 2 = 3 below the cell's edge, and the 16 pixel box leaves 3 pixels
    // under it.
    const int top = g.name_cell.y() + (CELL_HEIGHT - text_h - 2) / 2;
    const int baseline = top + 1 + cfm.ascent();
    int x = g.name_cell.x();
    // The row's mark: an icon and a word, so it does not rest on colour alone.
    if (const QString badge = badge_text(index); !badge.isEmpty()) {
        const QVariant outcome = index.data(RenamePreviewModel::OutcomeRole);
        // This is the role for a colliding name, and NotRenamed keeps it as well.
        const char* role = "alert";
        if (outcome.isValid()) {
            switch (static_cast<RowResult>(outcome.toInt())) {
            case RowResult::Renamed:
                role = "pass";
                break;
            case RowResult::Refused:
                role = "waiting";
                break;
            case RowResult::Skipped:
                role = "text_dim";
                break;
            case RowResult::NotRenamed:
                break;
            }
        }
        // The mark is drawn at full strength even on a skipped row; the faded opacity comes back
        // afterwards for the name.
        p->setOpacity(1.0);
        p->setPen(look_colour(QString::fromLatin1(role)));
        p->drawText(x, baseline, badge);
        // Advancing by the shared badge room lines up the names of marked rows whose marks differ
        // in length. A mark wider than that room pushes its own name further, so the two never
        // overlap.
        x += std::max(badge_room_, cfm.horizontalAdvance(badge) + 2 * PAD_X);
        if (e.skipped) p->setOpacity(SKIPPED_OPACITY);
    }
    bool first = true;
    for (std::size_t i = 0; i < e.segments.size(); ++i) {
        const QString value = QString::fromStdString(e.segments[i].second);
        // Skipped before the separator is drawn, so an empty value leaves no doubled or leading
        // underscore.
        if (value.isEmpty()) continue;
        if (!first) {
            p->setPen(SEPARATOR_COLOR);
            p->drawText(x, baseline, QStringLiteral("_"));
            x += cfm.horizontalAdvance(QLatin1Char('_'));
        }
        first = false;
        const int w = cfm.horizontalAdvance(value) + 2 * PAD_X;
        if (const auto bg = segment_background(index, i)) {
            QPainterPath path;
            path.addRoundedRect(QRectF(x, top, w, text_h + 2), 2, 2);
            p->fillPath(path, *bg);
        }
        p->setPen(look_colour(QStringLiteral("white")));
        p->drawText(x + PAD_X, baseline, value);
        x += w;
        // Whatever follows starts outside the clip rectangle, so measuring and drawing it would be
        // wasted.
        if (x > g.name_cell.right()) break;
    }
}

QWidget* PreviewDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const PreviewEntry* e = entry_of(index);
    // Without an editor widget the view opens nothing, which keeps headings read-only even when
    // the edit key is pressed on them.
    if (!e || e->heading) return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setStyleSheet(look_sheet("QLineEdit { background: @button; color: @text; border: 1px solid @accent; "
        "border-radius: 2px; padding: 1px 3px; font-size: 11px; }"));
    editor->setAccessibleName(QStringLiteral("New name"));
    // From here until destroyEditor(), paint_clip() leaves this row's name out and the list can
    // find the editor. The index is persistent, so it follows the row if rows are inserted or
    // removed.
    editing_ = index;
    return editor;
}

void PreviewDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Compared first, so that closing one editor does not forget another that was opened on a
    // different row in the meantime.
    if (editing_ == index) editing_ = QPersistentModelIndex();
    QStyledItemDelegate::destroyEditor(editor, index);
}

void PreviewDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) return;
    const QString text = index.data(Qt::EditRole).toString();
    if (line->text() == text) return;  // a commit of the open editor: keep its selection
    line->setText(text);
    line->selectAll();
}

void PreviewDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) model->setData(index, line->text(), Qt::EditRole);
}

void PreviewDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    editor->setGeometry(geometry(option.rect).name_cell);
}

// Returning true consumes the event before the view can treat it as an edit trigger. That is how
// double-clicks on a heading, the old name or the gaps, or with another button, are kept from
// opening the editor, while a double-click in the name cell returns false and goes through.
bool PreviewDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    const PreviewEntry* e = entry_of(index);
    if (!e) return false;
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool dbl = event->type() == QEvent::MouseButtonDblClick;
    if (!press && !dbl) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return dbl;
    if (e->heading) return true;
    const PreviewRowGeometry g = geometry(option.rect);
    const QPoint pos = mouse->position().toPoint();
    // A double-click's second press toggles again, like two clicks.
    if (g.toggle.contains(pos)) {
        model->setData(index, !e->skipped, RenamePreviewModel::SkippedRole);
        return true;
    }
    // Only the new name opens its editor.
    return dbl && !g.name_cell.contains(pos);
}

bool PreviewDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    const PreviewEntry* e = entry_of(index);
    // True is returned on this and the other paths, so the base class does not add a tooltip of
    // its own. Hiding the text removes one left over from another part of the list.
    if (!e || e->heading || event->type() != QEvent::ToolTip) {
        QToolTip::hideText();
        return true;
    }
    const PreviewRowGeometry g = geometry(option.rect);
    const QPoint pos = event->pos();
    const QString old_name = QString::fromStdString(e->clip.name);
    if (g.toggle.contains(pos))
        QToolTip::showText(event->globalPos(), toggle_tooltip(e->skipped), view->viewport(), g.toggle);
    else if (g.old_name.contains(pos) && shown_old_name(old_name, QFontMetrics(option.font)) != old_name)
        QToolTip::showText(event->globalPos(), old_name, view->viewport(), g.old_name);
    else if (g.name_cell.contains(pos)) {
        // The default hint, replaced by the first case that fits: a refusal, then another outcome
        // with a reason, then a name collision while there is no outcome yet. An outcome without a
        // reason, other than a refusal, keeps this hint.
        QString tip = QStringLiteral("Double-click to edit");
        const QString reason = index.data(RenamePreviewModel::OutcomeReasonRole).toString();
        const QVariant outcome = index.data(RenamePreviewModel::OutcomeRole);
        if (outcome.isValid() && static_cast<RowResult>(outcome.toInt()) == RowResult::Refused)
            tip = QStringLiteral("Pro Tools refused to rename this clip: %1")
                      .arg(reason.isEmpty() ? QStringLiteral("no reason given") : reason);
        else if (outcome.isValid() && !reason.isEmpty())
            tip = QStringLiteral("Not renamed: %1").arg(reason);
        else if (!outcome.isValid() && e->duplicate)
            tip = QStringLiteral("Another clip has the same name: Pro Tools would reject the rename.\nDouble-click to edit");
        QToolTip::showText(event->globalPos(), tip, view->viewport(), g.name_cell);
    }
    else
        QToolTip::hideText();
    return true;
}

// ---- The list ------------------------------------------------------------------

PreviewList::PreviewList(RenamePreviewModel& model, const ElementRegistry& registry, QWidget* parent)
    : QListView(parent), model_(&model)
{
    setObjectName(QStringLiteral("preview_list"));
    setAccessibleName(QStringLiteral("Preview"));
    setStyleSheet(look_sheet("QListView#preview_list { background: @window; border: 1px solid @border; border-radius: 6px; }"));
    delegate_ = new PreviewDelegate(registry, this);
    setItemDelegate(delegate_);
    setModel(&model);
    // Holds because sizeHint() ignores its index. A row with a height of its own would break the
    // layout under this setting.
    setUniformItemSizes(true);
    // There is still a current row, and the focus ring, Space and F2 work on that, not on a
    // selection.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, moves arrive only while a button is held, and the toggle and the cursor
    // would not react to hovering.
    setMouseTracking(true);
    // A changed element colour shows on the next paint.
    connect(&registry, &ElementRegistry::changed, viewport(), qOverload<>(&QWidget::update));
}

PreviewRowGeometry PreviewList::row_geometry(int row) const
{
    return delegate_->geometry(visualRect(model_->index(row)));
}

QWidget* PreviewList::open_editor() const
{
    const QModelIndex index = delegate_->editing_index();
    return index.isValid() ? indexWidget(index) : nullptr;
}

// The view hands the text to setModelData(). If the model's change notice then refreshes the open
// editor, setEditorData() finds the same text and leaves the selection alone. With no editor open,
// nothing happens.
void PreviewList::commit_open_editor()
{
    if (QWidget* editor = open_editor()) commitData(editor);
}

void PreviewList::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QListView::closeEditor(editor, hint);
    // The name shows again where the editor was.
    viewport()->update();
}

// Repaints just the row that lost the hover and the row that gained it: from 4 to 7 updates both,
// from 4 to -1 updates row 4 alone. The cursor is set on each call, as the pointer may enter or
// leave the name cell while no toggle is involved.
void PreviewList::set_hover(int row, bool over_cell)
{
    if (row != hovered_toggle_) {
        const int old = hovered_toggle_;
        hovered_toggle_ = row;
        delegate_->set_hovered_toggle(row);
        if (old >= 0) update(model_->index(old));
        if (row >= 0) update(model_->index(row));
    }
    viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : over_cell ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void PreviewList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    int toggle_row = -1;
    bool over_cell = false;
    // Headings and the empty area under the last row fall through with -1 and false, which clears
    // the hover and brings the arrow cursor back.
    if (index.isValid() && !model_->entry(index.row()).heading) {
        const PreviewRowGeometry g = row_geometry(index.row());
        if (g.toggle.contains(pos)) toggle_row = index.row();
        over_cell = g.name_cell.contains(pos);
    }
    set_hover(toggle_row, over_cell);
    QListView::mouseMoveEvent(event);
}

void PreviewList::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // The editing test leaves Space to an open editor. On a heading, or with a modifier held, the
    // key goes to the base class as usual.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && current.isValid()
        && state() != QAbstractItemView::EditingState && !model_->entry(current.row()).heading) {
        model_->setData(current, !model_->entry(current.row()).skipped, RenamePreviewModel::SkippedRole);
        return;
    }
    QListView::keyPressEvent(event);
}

void PreviewList::focusInEvent(QFocusEvent* event)
{
    // The base class goes first because it may choose a current row itself, and the test below
    // must see that choice.
    QListView::focusInEvent(event);
    const QModelIndex current = currentIndex();
    if (current.isValid() && !model_->entry(current.row()).heading) return;
    // Searches downwards from the heading that is current, or from the top if nothing is. Without
    // a clip from there on, the current row stays as it was.
    for (int row = current.isValid() ? current.row() : 0; row < model_->rowCount(); ++row) {
        if (!model_->entry(row).heading) {
            setCurrentIndex(model_->index(row));
            break;
        }
    }
}

QModelIndex PreviewList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Track headings are passed over in the direction of the move.
    QModelIndex index = QListView::moveCursor(action, modifiers);
    const bool up = action == MoveUp || action == MovePageUp || action == MoveHome || action == MovePrevious;
    for (int guard = 0; index.isValid() && model_->entry(index.row()).heading && guard < model_->rowCount(); ++guard) {
        const int next = index.row() + (up ? -1 : 1);
        // No clip lies further in this direction, so the current row is kept. With a heading in
        // row 0, moving up from row 1 lands on 0, the next step would be -1, and the cursor stays
        // on 1.
        if (next < 0 || next >= model_->rowCount()) return currentIndex();
        index = model_->index(next);
    }
    return index;
}

void PreviewList::leaveEvent(QEvent* event)
{
    // No further move event arrives once the pointer is outside, so the last toggle would stay lit
    // without this.
    set_hover(-1, false);
    QListView::leaveEvent(event);
}

} // namespace mql
