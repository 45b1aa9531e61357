/*
 * Shows an ordered set of naming elements as a wrapping row of chips that can be dragged, or moved
 * by key, within a bar and between the bars of one window. The ids in `chip_ids_` are the order of
 * record, and the items of `flow_` must match them index for index. Edits change both, then refit
 * the height and tab order through `fit_height`, and `changed` tells listeners that the ids or
 * their order differ. Labels and colours come from the registry, whose own signal refreshes the
 * chips in place. While a drag hovers, `drop_` carries the insert position from the move events to
 * painting and to the drop.
 */
#include "naming/ui/naming_bar.h"

#include "ui/look.h"

#include "ui/flow_layout.h"
#include "ui/naming_chip.h"
#include "naming/element_registry.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <unordered_map>
#include <cmath>

namespace mql {

namespace {
// An empty bar keeps room for one row of chips so it stays an easy drop target.
constexpr int MIN_BAR_HEIGHT = 38;
} // namespace

NamingBar::NamingBar(QString bar_type, const ElementRegistry& registry, QWidget* parent)
    : QFrame(parent), bar_type_(std::move(bar_type)), registry_(&registry)
{
    // A bar type other than "active" counts as inactive, here and in `bar_by_key`.
    setAccessibleName(bar_type_ == QLatin1String("active") ? QStringLiteral("Active elements")
                                                           : QStringLiteral("Inactive elements"));
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumHeight(MIN_BAR_HEIGHT);
    setStyleSheet(look_sheet("QFrame { background-color: @base; border: 1px solid @hover; border-radius: 4px; }"));
    flow_ = new FlowLayout(this, 5, 3, 3);
    // A relabelled or recoloured element updates its chip without the bar's owner doing anything.
    connect(registry_, &ElementRegistry::changed, this, &NamingBar::refresh_chips);
}

// The other bars under the same top-level window. A bar that is itself the window has none.
QList<NamingBar*> NamingBar::peers() const
{
    QWidget* owner = window();
    if (owner == this) return {};
    QList<NamingBar*> bars = owner->findChildren<NamingBar*>();
    bars.removeAll(const_cast<NamingBar*>(this));
    return bars;
}

bool NamingBar::contains(const std::string& element_id) const
{
    return std::find(chip_ids_.begin(), chip_ids_.end(), element_id) != chip_ids_.end();
}

// Adds one chip; an id already in the bar is ignored without a signal. An index outside the
// present chips appends: with 3 chips, -1, 3 and 7 all become 3.
void NamingBar::add_chip(const std::string& element_id, int index)
{
    if (contains(element_id)) return;
    if (index < 0 || index >= static_cast<int>(chip_ids_.size())) index = static_cast<int>(chip_ids_.size());
    chip_ids_.insert(chip_ids_.begin() + index, element_id);
    insert_chip(index, make_chip(element_id));
    fit_height();
    emit changed();
}

// Appends in the given order and emits `changed` once for the whole batch, or not at all when
// nothing was new. An id repeated within the batch is skipped too, since `chip_ids_` grows as the
// loop runs.
void NamingBar::add_chips(const std::vector<std::string>& element_ids)
{
    // A chip shown in a visible bar lays out the whole bar again: the bar is hidden
    // while it takes many chips and laid out once when it shows again.
    const bool hide_meanwhile = element_ids.size() > 1 && isVisible();
    if (hide_meanwhile) hide();
    bool added = false;
    for (const std::string& id : element_ids) {
        if (contains(id)) continue;
        chip_ids_.push_back(id);
        flow_->addWidget(make_chip(id));
        added = true;
    }
    // Shown before the early return, so a batch without new ids does not leave the bar hidden, and
    // before `fit_height`, which uses the real width only of a visible bar.
    if (hide_meanwhile) show();
    if (!added) return;
    fit_height();
    emit changed();
}

void NamingBar::remove_chip(const std::string& element_id)
{
    if (!take_chip(element_id)) return;
    fit_height();
    emit changed();
}

void NamingBar::clear_chips()
{
    if (chip_ids_.empty()) return;
    while (!chip_ids_.empty()) take_chip(chip_ids_.back());
    fit_height();
    emit changed();
}

// Puts the chip at `index` of the layout; the caller has already put its id at the same index of
// `chip_ids_`. For A B C D and index 1, B, C and D are taken out, the chip is added after A, and
// the three follow in their old order.
void NamingBar::insert_chip(int index, NamingChip* chip)
{
    // The layout appends only: the chips after `index` are taken out and put back after it.
    std::vector<QLayoutItem*> after;
    while (flow_->count() > index) after.push_back(flow_->takeAt(index));
    flow_->addWidget(chip);
    for (QLayoutItem* item : after) flow_->addItem(item);
}

// Creates the chip as a child of this bar but leaves placing it in `flow_` to the caller. The
// colour is also noted in `chip_colours_`, which `refresh_chips` compares against later.
NamingChip* NamingBar::make_chip(const std::string& element_id)
{
    const QString colour = registry_->colour(element_id);
    chip_colours_[element_id] = colour;
    auto* chip = new NamingChip(element_id, registry_->label(element_id), colour, this);
    // A chip made after the highlight was set, for example one moved in from another bar, still
    // lights up.
    chip->set_highlighted(highlighted_ && *highlighted_ == element_id);
    connect(chip, &NamingChip::clicked, this, &NamingBar::chip_clicked);
    connect(chip, &NamingChip::move_requested, this, &NamingBar::move_by_key);
    connect(chip, &NamingChip::switch_requested, this, &NamingBar::switch_by_key);
    connect(chip, &NamingChip::bar_requested, this, &NamingBar::bar_by_key);
    // A chip of a hidden bar shows with the bar: shown now, it would be laid out and
    // polished once more.
    if (isVisible()) chip->show();
    return chip;
}

// Removes the id and its chip, and returns false when the id is not here. It neither refits the
// height nor emits `changed`: callers do that once after their last removal.
bool NamingBar::take_chip(const std::string& element_id)
{
    auto it = std::find(chip_ids_.begin(), chip_ids_.end(), element_id);
    if (it == chip_ids_.end()) return false;
    const int index = static_cast<int>(it - chip_ids_.begin());
    // `element_id` may refer into `chip_ids_` itself, as in `clear_chips`, so it must not be read
    // after this erase.
    chip_ids_.erase(it);
    if (QLayoutItem* item = flow_->takeAt(index)) {
        if (QWidget* w = item->widget()) {
            // Hidden at once but deleted later: the chip may be the sender of the signal being
            // handled, as in `switch_by_key`.
            w->hide();
            w->deleteLater();
        }
        // `takeAt` hands the item over to the caller, and deleting it leaves the widget alone.
        delete item;
    }
    return true;
}

// Lays the chips out again in the order of `chip_ids_`, reusing the existing widgets. An id
// without a chip gets a new one, and a chip whose id is gone is dropped. Callers emit `changed`
// themselves.
void NamingBar::reorder_chips()
{
    std::unordered_map<std::string, QLayoutItem*> items;
    while (QLayoutItem* item = flow_->takeAt(0)) {
        auto* chip = qobject_cast<NamingChip*>(item->widget());
        if (chip)
            items.emplace(chip->element_id(), item);
        else
            delete item;
    }
    for (const std::string& id : chip_ids_) {
        auto it = items.find(id);
        if (it != items.end()) {
            flow_->addItem(it->second);
            items.erase(it);
        } else {
            flow_->addWidget(make_chip(id));
        }
    }
    for (auto& [id, item] : items) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    fit_height();
}

// Remembers the id for chips made later and updates those present; an empty optional turns every
// highlight off.
void NamingBar::set_highlighted_chip(const std::optional<std::string>& element_id)
{
    highlighted_ = element_id;
    for (NamingChip* chip : chips()) chip->set_highlighted(element_id && chip->element_id() == *element_id);
}

QList<NamingChip*> NamingBar::chips() const
{
    QList<NamingChip*> list;
    for (int i = 0; i < flow_->count(); ++i)
        if (auto* chip = qobject_cast<NamingChip*>(flow_->itemAt(i)->widget())) list.append(chip);
    return list;
}

// Runs on every registry change, so only chips whose label or colour really differs are touched.
// Only a new label leads to a new height, because it can change the chip's width and with it the
// line breaks.
void NamingBar::refresh_chips()
{
    bool resized = false;
    for (NamingChip* chip : chips()) {
        const QString label = registry_->label(chip->element_id());
        if (chip->label() != label) {
            chip->set_label(label);
            resized = true;
        }
        QString colour = registry_->colour(chip->element_id());
        QString& shown = chip_colours_[chip->element_id()];
        if (shown != colour) {
            chip->set_colour(colour);
            shown = std::move(colour);
        }
    }
    if (resized) fit_height();
}

// Sets the minimum height to what the chips need at the bar's width, and reports it only when it
// changed. The layout is then activated at once, so chip positions are up to date on return rather
// than at the next event loop pass.
void NamingBar::fit_height()
{
    // Before the bar is shown its width is Qt's placeholder (100), not a laid-out
    // width; measuring with it would make the bar, and the window, far too tall.
    const int w = isVisible() && width() > 1 ? width() : 530;
    const int h = std::max(MIN_BAR_HEIGHT, height_for(w));
    const bool changed_height = h != minimumHeight();
    setMinimumHeight(h);
    updateGeometry();
    if (changed_height) emit needed_height_changed();
    flow_->invalidate();
    flow_->activate();
    fit_tab_order();
}

// Tab follows the order on screen instead of the order the chips were created in. For A B C the
// links are A to B, then B to C; the pairs must be set front to back.
void NamingBar::fit_tab_order()
{
    const QList<NamingChip*> list = chips();
    for (int i = 1; i < list.size(); ++i) QWidget::setTabOrder(list[i - 1], list[i]);
}

// Swaps the chip with the one `delta` places away. A target beyond either end is ignored, so the
// first chip stays put for -1.
void NamingBar::move_by_key(const QString& element_id, int delta)
{
    const std::string id = element_id.toStdString();
    auto it = std::find(chip_ids_.begin(), chip_ids_.end(), id);
    if (it == chip_ids_.end()) return;
    const int from = static_cast<int>(it - chip_ids_.begin());
    const int to = from + delta;
    if (to < 0 || to >= static_cast<int>(chip_ids_.size())) return;
    std::swap(chip_ids_[static_cast<std::size_t>(from)], chip_ids_[static_cast<std::size_t>(to)]);
    reorder_chips();
    // Focus stays on the moved chip, so the next key press acts on it again.
    for (NamingChip* chip : chips())
        if (chip->element_id() == id) chip->setFocus(Qt::OtherFocusReason);
    emit changed();
}

// Moves the chip to the end of the window's first other bar. Both bars emit `changed`, this one
// first, and at that moment the element is in neither bar.
void NamingBar::switch_by_key(const QString& element_id)
{
    const QList<NamingBar*> others = peers();
    if (others.isEmpty()) return;
    const std::string id = element_id.toStdString();
    NamingBar* to = others.first();
    if (!take_chip(id)) return;
    fit_height();
    emit changed();
    to->add_chip(id);
    // The target bar made a new chip widget, so the focus has to be given to it.
    for (NamingChip* chip : to->chips())
        if (chip->element_id() == id) chip->setFocus(Qt::OtherFocusReason);
}

// A positive direction means down. From the active bar 1 switches and -1 does nothing; from the
// inactive bar it is the reverse.
void NamingBar::bar_by_key(const QString& element_id, int direction)
{
    // The active bar sits above the inactive one.
    const bool active = bar_type_ == QLatin1String("active");
    if ((active && direction > 0) || (!active && direction < 0)) switch_by_key(element_id);
}

int NamingBar::height_for(int width) const
{
    // The flow layout's own margins are part of its height-for-width; only the
    // frame around the layout is added here.
    const QMargins frame = contentsMargins();
    // A width smaller than the frame still measures as 1, never as zero or less.
    return flow_->heightForWidth(std::max(1, width - frame.left() - frame.right())) + frame.top() + frame.bottom();
}

// Height of a bar with the given number of chip lines, which must be at least 1: three lines count
// three chip heights and two gaps.
int NamingBar::height_for_lines(int lines) const
{
    // The frame comes from the style sheet, known once the bar is polished.
    ensurePolished();
    const QMargins frame = contentsMargins();
    const QMargins flow = flow_->contentsMargins();
    return lines * NamingChip::HEIGHT + (lines - 1) * flow_->verticalSpacing() + flow.top() + flow.bottom() +
           frame.top() + frame.bottom();
}

QSize NamingBar::sizeHint() const
{
    // Until a layout gives the bar its width, its width is Qt's placeholder (100),
    // which would ask for a bar of many lines.
    const int w = testAttribute(Qt::WA_Resized) && width() > 1 ? width() : 530;
    return QSize(w, std::max(MIN_BAR_HEIGHT, height_for(w)));
}

void NamingBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Setting the minimum height below can itself resize the bar. That event has the same width
    // and ends here, so the two do not chase each other.
    if (event->size().width() != event->oldSize().width()) {
        const int h = std::max(MIN_BAR_HEIGHT, height_for(event->size().width()));
        if (h != minimumHeight()) setMinimumHeight(h);
        // The size hint follows the width too: whoever holds the bar measures it again,
        // also when the minimum stayed (a hint may have been taken at a placeholder width).
        updateGeometry();
        emit needed_height_changed();
    }
}

// Finds where a chip dropped at `p` would go: the layout index, plus the x and vertical span of
// the caret `paintEvent` draws. It picks the row whose centre is nearest in height, then the first
// chip in it whose centre lies right of `p`.
NamingBar::InsertPos NamingBar::get_insert_index(const QPoint& p) const
{
    const QMargins m = flow_->contentsMargins();
    const QList<NamingChip*> list = chips();
    if (list.isEmpty()) return InsertPos{0, m.left(), m.top(), m.top() + 24};

    // Rows of chip indexes in layout order.
    std::vector<std::vector<int>> rows;
    for (int i = 0; i < list.size(); ++i) {
        const QRect g = list[i]->geometry();
        bool placed = false;
        for (auto& row : rows) {
            // Chips share a row when their tops differ by less than a chip's height. With height
            // 24, tops 3 and 5 are one row, while 3 and 31 are two.
            if (std::abs(list[row.front()]->geometry().top() - g.top()) < g.height()) {
                row.push_back(i);
                placed = true;
                break;
            }
        }
        if (!placed) rows.push_back({i});
    }

    const std::vector<int>* best = nullptr;
    double best_dist = 0;
    for (const auto& row : rows) {
        const QRect first = list[row.front()]->geometry();
        const double cy = first.top() + first.height() / 2.0;
        const double d = std::abs(cy - p.y());
        // Strictly less, so a point halfway between two rows goes to the earlier one.
        if (!best || d < best_dist) {
            best = &row;
            best_dist = d;
        }
    }
    std::vector<int> row = *best;
    std::sort(row.begin(), row.end(),
              [&](int a, int b) { return list[a]->geometry().left() < list[b]->geometry().left(); });
    for (int idx : row) {
        const QRect g = list[idx]->geometry();
        const double cx = g.left() + g.width() / 2.0;
        // With chips at left 10 and 55, both 40 wide, the centres are 30 and 75: a pointer at x 50
        // gives the second chip, with the caret at 53.
        if (cx > p.x()) return InsertPos{idx, g.left() - 2, g.top(), g.bottom()};
    }
    const int last = row.back();
    const QRect g = list[last]->geometry();
    // Right of every centre in the row, the chip goes after the row's last one. In the bar's last
    // row that index equals the chip count, which means append.
    return InsertPos{last + 1, g.right() + 2, g.top(), g.bottom()};
}

void NamingBar::dragEnterEvent(QDragEnterEvent* event)
{
    // Any text is let in here; whether it is a known element id is decided on the drop.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void NamingBar::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Kept for the caret and for `accept_drop`, so the chip lands where the caret was last shown.
    drop_ = get_insert_index(event->position().toPoint());
    event->acceptProposedAction();
    update();
}

void NamingBar::dragLeaveEvent(QDragLeaveEvent* event)
{
    drop_.reset();
    update();
    QFrame::dragLeaveEvent(event);
}

void NamingBar::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasText()) {
        drop_.reset();
        update();
        event->ignore();
        return;
    }
    if (!accept_drop(event->mimeData()->text(), event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // `accept_drop` does not emit for this bar, so a drop gives one `changed` here.
    emit changed();
}

// Places the element named by `text` in this bar, whether it was here, in another bar of the
// window or in none. Returns false for an id the registry does not know.
bool NamingBar::accept_drop(const QString& text, const QPoint& pos)
{
    // Copied before it is cleared, so the caret disappears even when the drop is refused.
    const std::optional<InsertPos> stored = drop_;
    drop_.reset();
    update();
    const std::string id = text.toStdString();
    if (!registry_->known(id)) return false;
    int index = stored ? stored->index : get_insert_index(pos).index;

    auto it = std::find(chip_ids_.begin(), chip_ids_.end(), id);
    if (it != chip_ids_.end()) {
        const int current = static_cast<int>(it - chip_ids_.begin());
        chip_ids_.erase(it);
        // The index was measured with the chip still in place, and erasing it shifts later ids
        // left by one. In A B C D, dropping A before C gives index 2, which becomes 1 and yields B
        // A C D.
        if (index > current) index = std::max(0, index - 1);
        index = std::min(index, static_cast<int>(chip_ids_.size()));
        chip_ids_.insert(chip_ids_.begin() + index, id);
        reorder_chips();
    } else {
        // Only a bar of this window gives the chip up: other windows have bars of their own.
        for (NamingBar* other : peers()) {
            // Taking the chip deletes the other bar's widget; a new one is made below for this
            // bar.
            if (!other->take_chip(id)) continue;
            other->fit_height();
            emit other->changed();
            break;
        }
        if (index < 0 || index > static_cast<int>(chip_ids_.size())) index = static_cast<int>(chip_ids_.size());
        chip_ids_.insert(chip_ids_.begin() + index, id);
        insert_chip(index, make_chip(id));
        // The branch above needs no such call, since `reorder_chips` fits the height itself.
        fit_height();
    }
    return true;
}

// Draws the drop caret as an upright line with a short bar at each end. Chips are child widgets
// and paint over the bar, so the caret shows only where no chip covers it, which is why its x lies
// 2 pixels beside a chip.
void NamingBar::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!drop_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(look_colour(QStringLiteral("white")), 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const int x = drop_->x;
    const int top = drop_->top - 2;
    const int bottom = drop_->bottom + 2;
    painter.drawLine(x, top, x, bottom);
    painter.drawLine(x - 4, top, x + 4, top);
    painter.drawLine(x - 4, bottom, x + 4, bottom);
}

} // namespace mql
