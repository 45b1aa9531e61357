/*
 * Keeps an ordered list of element ids, levels_, and draws it twice: as a stack of rows for the
 * chosen ids and as a palette of chips for the ones not chosen. A click or key press in either
 * part comes back as a call with an element id. That call changes levels_, rebuilds the widgets
 * from it and then emits levels_changed, so a listener that reads levels() sees the finished list.
 * The rebuild often runs inside a signal or event of a widget it removes, so old widgets are
 * hidden and deleted later, not on the spot.
 */
#include "sorting/ui/levels_editor.h"
#include "sorting/ui/sort_labels.h"

#include "ui/flow_layout.h"
#include "ui/look.h"
#include "ui/naming_chip.h"

#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace mql {

namespace {

const QString ARROW_STYLE = look_sheet("QPushButton { color: @text_dim; background: @button; border: 1px solid @border_strong; border-radius: 3px; font-size: 11px;"
    " padding: 0px; }");
const QString REMOVE_STYLE = look_sheet("QPushButton { color: @danger_soft; background: @button; border: 1px solid @danger_border; border-radius: 3px;"
    " font-size: 13px; padding: 0px; }");

QString q(const std::string& s) { return QString::fromStdString(s); }


} // namespace

FitScrollArea::FitScrollArea(int min_height, QWidget* parent) : QScrollArea(parent), min_height_(min_height)
{
    // The content takes the width of the viewport, so it needs no horizontal bar; only its height
    // can exceed the area.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize FitScrollArea::sizeHint() const
{
    // With a minimum of 64 and a 1 pixel frame, content 200 high asks for 202, while content 30
    // high, or no content at all, asks for 64.
    const int content = widget() ? widget()->sizeHint().height() : 0;
    return {QScrollArea::sizeHint().width(), std::max(min_height_, content + 2 * frameWidth())};
}

// Lets a layout squeeze the area below its content's height, down to min_height_; from there the
// vertical bar takes over.
QSize FitScrollArea::minimumSizeHint() const { return {QScrollArea::minimumSizeHint().width(), min_height_}; }

LevelsEditor::LevelsEditor(ElementDefs element_defs, QWidget* parent)
    : QWidget(parent), element_defs_(std::move(element_defs))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);

    col->addWidget(section_label(QStringLiteral("Folder Levels"), this));
    levels_scroll_ = new FitScrollArea(64, this);
    levels_scroll_->setStyleSheet(look_sheet("QScrollArea { border: 1px solid @border; border-radius: 4px; }"));
    levels_scroll_->setAccessibleName(QStringLiteral("Folder Levels"));
    levels_scroll_->setFocusPolicy(Qt::NoFocus);  // its rows' buttons take the focus
    levels_container_ = new QWidget(levels_scroll_);
    levels_layout_ = new QVBoxLayout(levels_container_);
    levels_layout_->setContentsMargins(6, 6, 6, 6);
    levels_layout_->setSpacing(4);
    // This stretch keeps the rows at the top and must stay the last item: _rebuild_level_rows
    // clears down to one item and inserts each row before it.
    levels_layout_->addStretch(1);
    levels_scroll_->setWidget(levels_container_);
    col->addWidget(levels_scroll_);

    col->addWidget(hint_label(
        QStringLiteral("Click an element below to add as a folder level.\nChanging levels resets manual edits."), this));

    col->addWidget(section_label(QStringLiteral("Available Elements"), this));
    // Every chip shows: the box grows with the rows the chips wrap into.
    palette_box_ = new QFrame(this);
    palette_box_->setObjectName(QStringLiteral("palette"));
    palette_box_->setStyleSheet(look_sheet("QFrame#palette { border: 1px solid @border; border-radius: 4px; }"));
    palette_box_->setAccessibleName(QStringLiteral("Available Elements"));
    palette_layout_ = new FlowLayout(palette_box_, 6, 4, 4);
    col->addWidget(palette_box_);
    // Only the palette needs filling here: levels_ is still empty, so there are no rows to build.
    _populate_palette();
}

// Rebuilds the palette from scratch, in the order of element_defs_. An element taken out of the
// levels therefore returns to its usual place among the chips, not to the end.
void LevelsEditor::_populate_palette()
{
    // takeAt hands over the layout item only. The chip itself still belongs to palette_box_, so
    // the two are disposed of separately.
    while (QLayoutItem* item = palette_layout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();  // gone at once, deleted once control returns to the event loop
            w->deleteLater();
        }
        delete item;
    }
    for (const auto& [id, def] : element_defs_) {
        if (std::find(levels_.begin(), levels_.end(), id) != levels_.end()) continue;
        auto* chip = new NamingChip(id, q(def.label), q(def.color), palette_box_);
        chip->setAccessibleName(q(def.label));
        chip->setAccessibleDescription(QStringLiteral("Enter adds it as a folder level"));
        chip->setFocusPolicy(Qt::StrongFocus);
        // Lets eventFilter see this chip's key presses; mouse clicks arrive through the signal
        // connected below.
        chip->installEventFilter(this);
        connect(chip, &NamingChip::clicked, this, &LevelsEditor::add_level);
        palette_layout_->addWidget(chip);
    }
    _fit_palette();
}

void LevelsEditor::_fit_palette()
{
    // Before the first layout the width is not known yet: plan for the narrowest column.
    const int width = isVisible() ? palette_box_->width() : NARROWEST;
    // The wrap height is never computed for less than 120 pixels, so a box squeezed very narrow
    // does not ask for an extreme height.
    const int needed = palette_layout_->heightForWidth(std::max(width, 120));
    // Setting the minimum height can trigger another layout pass and so another resizeEvent;
    // leaving an equal value alone lets that settle.
    if (palette_box_->minimumHeight() != needed) palette_box_->setMinimumHeight(needed);
}

bool LevelsEditor::eventFilter(QObject* watched, QEvent* event)
{
    auto* chip = qobject_cast<NamingChip*>(watched);
    // The parent check limits this to palette chips, as the chips in the level rows belong to
    // their row widget.
    if (chip && event->type() == QEvent::KeyPress && chip->parentWidget() == palette_box_) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            // The chip goes from the palette: the focus stays there, on the chip
            // that takes its place (or the last one).
            int place = 0;
            // The position must be taken before add_level, which empties and refills the layout.
            for (int i = 0; i < palette_layout_->count(); ++i)
                if (palette_layout_->itemAt(i)->widget() == chip) place = i;
            // The pressed chip is out of the layout after this call but not yet destroyed, because
            // its deletion waits for the event loop. The layout now holds the new chips.
            add_level(QString::fromStdString(chip->element_id()));
            const int count = palette_layout_->count();
            if (count > 0) {
                // With five chips, pressing the one at place 1 focuses the new chip at place 1;
                // pressing the last, at place 4, gives min(4, 3), the new last one.
                if (QWidget* next = palette_layout_->itemAt(std::min(place, count - 1))->widget()) {
                    next->show();  // new in the palette: shown at once so that it can take the focus
                    next->setFocus(Qt::TabFocusReason);
                }
            } else if (!levels_.empty()) {
                // The last element has been used and no chip is left to focus, so the focus moves
                // on to the levels.
                levels_container_->setFocus(Qt::TabFocusReason);
            }
            // Consumes the key, so that Enter does not travel on to the dialog and press a default
            // button there.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LevelsEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _fit_palette();
}

// Builds one row per level from levels_, in order. Nothing is updated in place, so the depth
// markers and button names match the new positions after any change.
void LevelsEditor::_rebuild_level_rows()
{
    // Everything above the final stretch is a row.
    while (levels_layout_->count() > 1) {
        QLayoutItem* item = levels_layout_->takeAt(0);
        if (QWidget* w = item->widget()) {
            w->hide();  // gone at once, deleted once control returns to the event loop
            w->deleteLater();
        }
        delete item;
    }
    QFont mono(QStringLiteral("Menlo"));
    mono.setFamilies({QStringLiteral("Menlo"), QStringLiteral("Courier New")});
    mono.setStyleHint(QFont::Monospace);
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        const std::string& id = levels_[i];
        const QString text = q(element_label(element_defs_, id));
        // The buttons' lambdas keep this copy. The reference id points into levels_ and would not
        // outlive a change to the vector.
        const QString qid = q(id);
        auto* row = new QWidget(levels_container_);
        row->setAccessibleName(QStringLiteral("Level %1: %2").arg(i + 1).arg(text));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);

        // Each level is indented two spaces more than the one above: the first shows the branch
        // mark alone, the second has 2 spaces before its corner, the fourth has 6.
        auto* depth = new QLabel(i == 0 ? QStringLiteral("├─") : QString(static_cast<int>(2 * i), QLatin1Char(' ')) +
                                                                      QStringLiteral("└─"),
                                 row);
        depth->setFont(mono);
        depth->setStyleSheet(look_sheet("font-size: 10px; color: @text_dim;"));
        // 24 pixels, or what a deeper marker needs to show whole.
        depth->ensurePolished();
        depth->setFixedWidth(std::max(24, depth->sizeHint().width()));
        depth->setAccessibleName(QStringLiteral("Depth %1").arg(i + 1));
        h->addWidget(depth);

        auto* chip = new NamingChip(id, text, q(element_color(element_defs_, id)), row);
        // This chip is a plain label with no click connected, so it gets the ordinary arrow
        // cursor.
        chip->setCursor(Qt::ArrowCursor);
        chip->setAccessibleName(text);
        h->addWidget(chip);
        h->addStretch(1);

        // Adds each button to the row as it is made, so the order of the three calls below is
        // their order on screen.
        auto make = [&](const QString& glyph, const QString& style, const QString& name) {
            auto* b = new QPushButton(glyph, row);
            b->setFixedSize(22, 22);
            b->setStyleSheet(style + focus_ring_rule(QStringLiteral("QPushButton")));
            b->setAccessibleName(name);
            // In a dialog a push button is an auto-default one unless told otherwise, and Enter
            // elsewhere could then press it.
            b->setAutoDefault(false);
            h->addWidget(b);
            return b;
        };
        QPushButton* up = make(QStringLiteral("↑"), ARROW_STYLE, QStringLiteral("Move %1 up").arg(text));
        QPushButton* down = make(QStringLiteral("↓"), ARROW_STYLE, QStringLiteral("Move %1 down").arg(text));
        QPushButton* remove = make(QStringLiteral("×"), REMOVE_STYLE, QStringLiteral("Remove %1").arg(text));
        connect(up, &QPushButton::clicked, this, [this, qid] { move_level(qid, -1); });
        connect(down, &QPushButton::clicked, this, [this, qid] { move_level(qid, +1); });
        connect(remove, &QPushButton::clicked, this, [this, qid] { remove_level(qid); });
        levels_layout_->insertWidget(levels_layout_->count() - 1, row);
    }
    levels_container_->adjustSize();
    // The area's size hint follows its content, so the surrounding layout has to be told to ask
    // for it again.
    levels_scroll_->updateGeometry();
}

void LevelsEditor::add_level(const QString& element_id)
{
    const std::string id = element_id.toStdString();
    if (std::find(levels_.begin(), levels_.end(), id) != levels_.end()) return;
    levels_.push_back(id);
    _rebuild_level_rows();
    _populate_palette();
    emit levels_changed();
}

void LevelsEditor::remove_level(const QString& element_id)
{
    // Ids are unique in levels_, since add_level refuses repeats, so at most one goes. An unknown
    // id leaves the list as it was but still rebuilds and emits.
    std::erase(levels_, element_id.toStdString());
    _rebuild_level_rows();
    _populate_palette();
    emit levels_changed();
}

void LevelsEditor::move_level(const QString& element_id, int direction)
{
    auto it = std::find(levels_.begin(), levels_.end(), element_id.toStdString());
    if (it != levels_.end()) {
        // Signed positions let the first level's move up give -1, which the range test below
        // rejects; an unsigned index would wrap to a huge value.
        const auto i = static_cast<std::ptrdiff_t>(it - levels_.begin());
        const auto j = i + direction;
        // With levels A, B, C, moving B by -1 gives i = 1 and j = 0, so the list becomes B, A, C.
        if (j >= 0 && j < static_cast<std::ptrdiff_t>(levels_.size())) std::swap(levels_[i], levels_[j]);
    }
    // The palette is left alone, because a move does not change which elements are in use.
    _rebuild_level_rows();
    emit levels_changed();
}

} // namespace mql
