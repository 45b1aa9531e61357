/*
 * Builds the preview side of the naming window: the list of renames, its warnings and the buttons
 * that request an apply or an undo. build_rows() fills the model, measures the names, passes the
 * widths to the list's delegate and then lays the list out. The model's warning signal updates the
 * labels and badge room before the panel sends its own signal on. The buttons emit requests and
 * rename nothing here; the owner reports back through show_outcomes() and the enable setters.
 * Measurements must follow the delegate's painting rules, or names are cut off.
 */
#include "naming/ui/preview_panel.h"

#include "ui/look.h"

#include "naming/ui/preview_list.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace mql {

namespace {

const QString APPLY_ENABLED = look_sheet("background-color: @accent_strong; color: white; font-size: 16px; padding: 10px; border-radius: 6px;");
const QString APPLY_DISABLED = look_sheet("background-color: @hover; color: @text_faint; font-size: 16px; padding: 10px; border-radius: 6px; "
    "border: 1px solid @border_strong;");
const QString UNDO_ENABLED = look_sheet("background-color: @error_ground; color: @error_text; font-size: 12px; padding: 6px; border-radius: 6px; "
    "border: 1px solid @error_border;");
const QString UNDO_DISABLED = look_sheet("background-color: @panel; color: @line; font-size: 12px; padding: 6px; border-radius: 6px; "
    "border: 1px solid @border;");

// The label starts hidden and belongs to its parent. Word wrap makes its height depend on its
// width, which is why minimumSizeHint() asks the layout for a height at a given width.
QLabel* warning_label(const QString& text, const char* colors, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(look_sheet(QString::fromLatin1(colors) + QStringLiteral(" padding: 8px; border-radius: 4px;")));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->hide();
    return label;
}

// The widest of `texts` in `fm`, where only a result between `floor` and `cap`
// matters (a smaller one counts as `floor`, a larger one as `cap`). Shaping a text
// costs about as much as composing its name, so a plain ASCII text is first
// estimated from its characters' advances; it is measured only while its estimate,
// give or take one glyph of kerning, could still change the result. Texts with
// other characters are always measured.
int widest_text(const std::vector<const std::string*>& texts, const QFontMetrics& fm, int floor, int cap)
{
    // Holds the advance of each printable ASCII character, 32 to 126, so that estimating a text is
    // a table lookup per character.
    std::array<int, 128> advance{};
    for (int c = 32; c < 127; ++c) advance[static_cast<std::size_t>(c)] = fm.horizontalAdvance(QLatin1Char(char(c)));
    const auto measure = [&](const std::string& s) { return fm.horizontalAdvance(QString::fromStdString(s)); };
    struct Estimate {
        int width;
        const std::string* text;
    };
    std::vector<Estimate> estimates;
    estimates.reserve(texts.size());
    int widest = 0;
    for (const std::string* t : texts) {
        int w = 0;
        bool ascii = true;
        for (const char ch : *t) {
            // A plain char may be signed, and a byte of a multi-byte character would then be
            // negative. As unsigned it is 128 or more, fails the range test and never reaches the
            // table.
            const auto c = static_cast<unsigned char>(ch);
            if (c < 32 || c >= 127) {
                ascii = false;
                break;
            }
            w += advance[c];
        }
        if (ascii)
            estimates.push_back({w, t});
        else
            widest = std::max(widest, measure(*t));
    }
    // Widest estimate first: as soon as one text cannot win, none after it can, and the loop may
    // stop.
    std::sort(estimates.begin(), estimates.end(), [](const Estimate& a, const Estimate& b) { return a.width > b.width; });
    const int slack = std::max(1, fm.maxWidth());
    // Clips often share a name, and equal texts are measured once. The views point into the
    // caller's strings, which must outlive this call.
    std::unordered_set<std::string_view> measured;
    for (const Estimate& e : estimates) {
        // With floor 150, slack 12 and estimates 185, 170 and 160, the first text is measured, say
        // as 184. The next could reach 170 + 12 = 182 at most, so the loop ends after one
        // measurement. The result may still lie below floor or above cap, and callers clamp it or
        // take a maximum.
        if (widest >= cap || e.width + slack <= std::max(widest, floor)) break;
        if (measured.insert(*e.text).second) widest = std::max(widest, measure(*e.text));
    }
    return widest;
}

} // namespace

PreviewPanel::PreviewPanel(const ElementRegistry& registry, QWidget* parent) : QWidget(parent)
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

    list_ = new PreviewList(model_, registry, this);

    stale_warning_ = warning_label(QStringLiteral("Settings changed — click Generate Preview to update"),
                                   "background: @warn_ground; color: @warn;", "stale_warning", this);
    dup_warning_ = warning_label(new_name_duplicate_warning_text(), "background: @alert_ground; color: @alert;",
                                 "dup_warning", this);
    orig_dup_warning_ = warning_label(QString(), "background: @alert_ground; color: @alert;", "orig_dup_warning", this);
    no_clips_note_ = warning_label(no_clips_text(), "background: @warn_ground; color: @warn;", "no_clips_note", this);

    apply_btn_ = new QPushButton(QStringLiteral("Apply Renaming"), this);
    apply_btn_->setObjectName(QStringLiteral("apply_btn"));
    undo_btn_ = new QPushButton(QStringLiteral("↩ Undo Last Rename"), this);
    undo_btn_->setObjectName(QStringLiteral("undo_btn"));
    // Called once the list and both buttons exist, because these setters can move the focus
    // between them.
    set_apply_enabled(false);
    set_undo_enabled(false);

    setMinimumWidth(MIN_WIDTH);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addWidget(list_, 1);
    layout->addWidget(no_clips_note_);
    layout->addWidget(stale_warning_);
    layout->addWidget(dup_warning_);
    layout->addWidget(orig_dup_warning_);
    layout->addWidget(apply_btn_);
    layout->addWidget(undo_btn_);

    connect(apply_btn_, &QPushButton::clicked, this, &PreviewPanel::apply_requested);
    connect(undo_btn_, &QPushButton::clicked, this, &PreviewPanel::undo_requested);
    // The labels are brought up to date before the signal goes out, so a listener that reads the
    // panel sees its new state.
    connect(&model_, &RenamePreviewModel::warnings_changed, this, [this] {
        show_warnings();
        emit warnings_changed();
    });
}

// The model comes first since the widths are read from its entries, and the layout last since
// sizeHint() uses those widths. The delegate's setters notify nobody, so without the explicit
// layout the rows could keep the size of the previous preview.
void PreviewPanel::build_rows(const ClipData& clip_data, const NamingInputs& inputs)
{
    model_.build(clip_data, inputs);
    no_clips_note_->setVisible(model_.clip_count() == 0);
    list_->delegate()->set_name_column_width(
        std::clamp(widest_old_name(), OLD_NAME_MIN_WIDTH, OLD_NAME_MAX_WIDTH));
    widest_cell_ = widest_cell();
    list_->delegate()->set_widest_name(widest_cell_);
    list_->scrollToTop();
    list_->doItemsLayout();
    list_->viewport()->update();
}

// Measured in the list's own font, the one old names are painted with. Both limits are passed on
// so that the search can stop early; the caller clamps the result to the same limits.
int PreviewPanel::widest_old_name() const
{
    const QFontMetrics fm(list_->font());
    std::vector<const std::string*> names;
    names.reserve(static_cast<std::size_t>(model_.clip_count()));
    for (const PreviewEntry& e : model_.entries())
        if (!e.heading) names.push_back(&e.clip.name);
    return widest_text(names, fm, OLD_NAME_MIN_WIDTH, OLD_NAME_MAX_WIDTH);
}

int PreviewPanel::name_column_width() const { return list_->delegate()->name_column_width(); }

// Takes over a name still being typed before the rows are read; otherwise the rename would use the
// text from before the edit.
std::vector<RenameRow> PreviewPanel::rename_rows()
{
    list_->commit_open_editor();
    return model_.rename_rows();
}

// Room is kept as soon as one clip collides or has an outcome, and drops back to 0 when none does.
// It is the width of one fixed mark rather than of the marks present, so names do not shift when
// one mark replaces another. paint_clip() makes way for a wider mark by itself.
void PreviewPanel::fit_badges()
{
    bool any = false;
    for (const PreviewEntry& e : model_.entries()) any = any || (!e.heading && (e.duplicate || e.outcome));
    const QFontMetrics fm(PreviewDelegate::cell_font(list_->font()));
    const int room = any ? fm.horizontalAdvance(QStringLiteral("✕ Not renamed")) + 2 * PreviewDelegate::PAD_X : 0;
    // Leaving here avoids laying the whole list out again when a change in the warnings does not
    // affect the room.
    if (room == list_->delegate()->badge_room()) return;
    list_->delegate()->set_badge_room(room);
    list_->doItemsLayout();
    list_->viewport()->update();
}

void PreviewPanel::show_outcomes(const std::vector<RowOutcome>& outcomes)
{
    model_.set_outcomes(outcomes);
    fit_badges();
}

void PreviewPanel::show_warnings()
{
    const PreviewWarnings& w = model_.warnings();
    // Done whatever the warnings say: the badge room has to shrink again when the last collision
    // is gone.
    fit_badges();
    if (w.duplicate_new_names) {
        // The names that collide, so the rows can be found (they are marked too).
        const std::vector<std::string> names = model_.duplicate_new_names();
        QStringList shown;
        // Long names are shortened: the warning wraps, a name does not.
        for (std::size_t i = 0; i < names.size() && i < 3; ++i) {
            const QString name = QString::fromStdString(names[i]);
            // The shortened form is 24 characters with its ellipsis: a name of 30 becomes 23 plus
            // "…", while one of exactly 24 stays whole.
            shown << (name.size() > 24 ? name.left(23) + QStringLiteral("…") : name);
        }
        // Five colliding names give three names and "and 2 more"; three or fewer are listed
        // without this tail.
        if (names.size() > 3) shown << QStringLiteral("and %1 more").arg(names.size() - 3);
        dup_warning_->setText(new_name_duplicate_warning_text() + QStringLiteral("\nUsed more than once: ")
                              + shown.join(QStringLiteral(", ")));
    }
    dup_warning_->setVisible(w.duplicate_new_names);
    if (w.duplicate_original_names.empty()) {
        orig_dup_warning_->hide();
    } else {
        orig_dup_warning_->setText(original_name_duplicate_warning_text(w.duplicate_original_names));
        orig_dup_warning_->show();
    }
}

QString PreviewPanel::no_clips_text()
{
    return QStringLiteral("No clips on the selected tracks — select tracks in Pro Tools and generate the preview again");
}

// isHidden() reports the label's own flag. isVisible() would also be false while the window is not
// on screen, and the answer would then depend on more than the clips.
bool PreviewPanel::no_clips_shown() const { return !no_clips_note_->isHidden(); }

void PreviewPanel::set_stale(bool stale) { stale_warning_->setVisible(stale); }

void PreviewPanel::set_apply_enabled(bool enabled)
{
    // A keyboard user who pressed Apply stays in the panel (Undo, or the list), not
    // sent on to the first field of the window.
    const bool had_focus = apply_btn_->hasFocus();
    // The focus has to move before the button is disabled, because Qt passes it along the tab
    // order once a focused widget is disabled. Undo takes it if it is enabled, otherwise the list.
    if (had_focus && !enabled) (undo_btn_->isEnabled() ? static_cast<QWidget*>(undo_btn_) : list_)->setFocus();
    apply_btn_->setEnabled(enabled);
    apply_btn_->setStyleSheet(enabled ? APPLY_ENABLED : APPLY_DISABLED);
}

void PreviewPanel::set_undo_enabled(bool enabled)
{
    // The counterpart of set_apply_enabled(): when Apply was disabled before Undo became
    // available, the focus was parked in the list, and it moves on to Undo here. Undo is enabled
    // first because a disabled widget cannot take the focus.
    if (enabled && list_->hasFocus() && !apply_btn_->isEnabled()) {
        undo_btn_->setEnabled(true);
        undo_btn_->setFocus();
    }
    undo_btn_->setEnabled(enabled);
    undo_btn_->setStyleSheet(enabled ? UNDO_ENABLED : UNDO_DISABLED);
}

bool PreviewPanel::apply_enabled() const { return apply_btn_->isEnabled(); }
bool PreviewPanel::undo_enabled() const { return undo_btn_->isEnabled(); }

void PreviewPanel::set_highlighted_element(const std::optional<std::string>& element_id)
{
    // A highlight changes the background of segments and no widths, so a repaint is enough, and
    // the same element again needs not even that.
    if (list_->delegate()->highlighted_element() == element_id) return;
    list_->delegate()->set_highlighted_element(element_id);
    list_->viewport()->update();
}

const std::optional<std::string>& PreviewPanel::highlighted_element() const
{
    return list_->delegate()->highlighted_element();
}

// Adds up the name column, the wider of cell and plain text, fixed allowances, the margins and the
// scroll bar. A column of 150, a widest name of 300 and a 15 pixel scroll bar give 150 + 24 + 300
// + 32 = 506, then 506 + 30 + 24 + 15 = 575. Without clips the name part is 0. The cell width
// dates from the last build_rows().
int PreviewPanel::required_width(const QFontMetrics& fm) const
{
    // The coloured cell pads every segment, so a name is measured as shown when that
    // is wider than the plain text; the list's scroll bar is allowed for too.
    std::vector<const std::string*> names;
    names.reserve(static_cast<std::size_t>(model_.clip_count()));
    for (const PreviewEntry& e : model_.entries())
        if (!e.heading) names.push_back(&e.new_name);
    // Only a plain name wider than the widest cell changes the width.
    const int widest_plain = widest_text(names, fm, widest_cell_, std::numeric_limits<int>::max());
    const int widest = model_.clip_count() == 0
                           ? 0
                           : list_->delegate()->name_column_width() + 24 + std::max(widest_cell_, widest_plain) + 32;
    const QMargins m = layout()->contentsMargins();
    return widest + m.left() + m.right() + 24 + list_->verticalScrollBar()->sizeHint().width();
}

// Wrapped warnings grow taller as the panel gets narrower, and the plain hint may not allow for
// that. The height is therefore taken at the narrowest permitted width, where the labels need the
// most lines, so that they are not squeezed.
QSize PreviewPanel::minimumSizeHint() const
{
    const QSize least = QWidget::minimumSizeHint();
    const int width = std::max(least.width(), minimumWidth());
    return {least.width(), std::max(least.height(), layout()->minimumHeightForWidth(width))};
}

// Follows the rule of PreviewDelegate::display_width(), with a cache in place of repeated
// measuring; the two must change together. Values 10 and 20 wide with a separator of 5 give 16 + 5
// + 26 = 47, and an empty value adds nothing. Badge room is not included, as sizeHint() adds it
// separately.
int PreviewPanel::widest_cell() const
{
    // Segment values repeat from row to row (project, date, track): each is measured once.
    const QFontMetrics cell_fm(PreviewDelegate::cell_font(list_->font()));
    const int sep = cell_fm.horizontalAdvance(QLatin1Char('_'));
    // The keys are views into the entries' strings, so the entries must not change while the map
    // is in use; it ends with this call.
    std::unordered_map<std::string_view, int> widths;
    int widest = 0;
    for (const PreviewEntry& e : model_.entries()) {
        if (e.heading) continue;
        int w = 0;
        bool first = true;
        for (const auto& seg : e.segments) {
            if (seg.second.empty()) continue;
            if (!first) w += sep;
            first = false;
            auto it = widths.find(seg.second);
            if (it == widths.end())
                it = widths.emplace(seg.second, cell_fm.horizontalAdvance(QString::fromStdString(seg.second))).first;
            w += it->second + 2 * PreviewDelegate::PAD_X;
        }
        widest = std::max(widest, w);
    }
    return widest;
}

} // namespace mql
