/*
 * Shows each clip's old name beside its composed new name, with an arrow button that leaves the
 * clip out of the rename. build_rows fills a fresh list widget and records its rows per track in
 * rename_fields_; counting, collecting, highlighting and measuring all walk that map, so it has to
 * mirror the list on display. The duplicate checks work on what rename_rows collects and can
 * switch the Apply button off but not on.
 */
#include "naming/preview_panel.h"

#include "naming/colored_name_widget.h"

#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace mql {

namespace {

// Styles of the rows live on the list once, not on every row: this keeps a
// preview of thousands of clips quick to build.
const char* const LIST_STYLE =
    "QWidget#preview_list { background: #1e1e1e; }"
    "QLabel#track_heading { color: #569cd6; font-weight: bold; padding-top: 8px; }"
    "QLabel#old_name { color: #808080; }"
    "QPushButton#skip_toggle { border: none; background: transparent; font-size: 14px; padding: 0px;"
    " color: #569cd6; }"
    "QPushButton#skip_toggle:hover { color: #7ab8f5; }"
    "QPushButton#skip_toggle[skipped=\"true\"] { color: #cc4444; }"
    "QPushButton#skip_toggle[skipped=\"true\"]:hover { color: #ff6666; }";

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

// Created hidden. A hidden label takes no room in the layout, so the panel closes up while there
// is nothing to warn about.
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

// The arguments are moved into the members before the body runs, so the body has to read clip_ and
// not clip.
PreviewRowWidget::PreviewRowWidget(std::string track, ClipRecord clip, NameSegments segments, QWidget* parent)
    : QWidget(parent), track_(std::move(track)), clip_(std::move(clip))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    old_label_ = new QLabel(QString::fromStdString(clip_.name), this);
    old_label_->setObjectName(QStringLiteral("old_name"));
    old_label_->setMinimumWidth(150);
    skip_ = new QPushButton(QStringLiteral("→"), this);
    skip_->setObjectName(QStringLiteral("skip_toggle"));
    skip_->setFlat(true);
    skip_->setFixedSize(24, 24);
    skip_->setCursor(Qt::PointingHandCursor);
    skip_->setToolTip(QStringLiteral("Click to skip this clip"));
    // LIST_STYLE selects on this property by its text form, so the bool true matches "true".
    skip_->setProperty("skipped", false);
    cell_ = new ColoredNameWidget(std::move(segments), this);
    layout->addWidget(old_label_);
    layout->addWidget(skip_);
    layout->addWidget(cell_, 1);
    // The signal comes from the click alone: set_skipped called from code changes the row without
    // emitting anything. It is emitted after the change, so a receiver already sees the new state.
    connect(skip_, &QPushButton::clicked, this, [this] {
        set_skipped(!skipped_);
        emit skip_toggled(skipped_);
    });
}

void PreviewRowWidget::set_skipped(bool on)
{
    if (skipped_ == on) return;
    skipped_ = on;
    skip_->setText(on ? QStringLiteral("✕") : QStringLiteral("→"));
    skip_->setToolTip(on ? QStringLiteral("Click to include this clip") : QStringLiteral("Click to skip this clip"));
    skip_->setProperty("skipped", on);
    // Qt does not apply property selectors again when a dynamic property changes. Without unpolish
    // and polish the cross would keep the arrow's blue.
    skip_->style()->unpolish(skip_);
    skip_->style()->polish(skip_);
}

PreviewPanel::PreviewPanel(QWidget* parent) : QWidget(parent)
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
    // Starts without text because its wording names the clips; _check_duplicate_original_names
    // fills it in.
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
}

// Every row is made anew from the inputs, so skip choices and names edited by hand in the previous
// list are lost. The warnings and buttons are not touched: they show the result of the last checks
// until those are run again.
void PreviewPanel::build_rows(const ClipData& clip_data, const NamingInputs& inputs,
                              const std::optional<std::string>& highlighted)
{
    // Build the new list off screen and swap it in whole.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("preview_list"));
    list->setStyleSheet(QString::fromLatin1(LIST_STYLE));
    auto* list_layout = new QVBoxLayout(list);
    list_layout->setAlignment(Qt::AlignTop);
    // The map holds plain pointers to rows of the old list, which is deleted at the end.
    rename_fields_.clear();

    // Holds the next number of each iterator that counts across tracks. Per-track iterators get no
    // entry here.
    GlobalIndices running;
    for (const auto& [id, it] : inputs.iterators)
        if (!it.per_track) running[id] = 1;

    for (const auto& [track, clips] : clip_data) {
        auto* heading = new QLabel(QStringLiteral("── %1 ──").arg(QString::fromStdString(track)), list);
        heading->setObjectName(QStringLiteral("track_heading"));
        list_layout->addWidget(heading);
        // A track without clips still gets its heading and an empty entry, which adds nothing to
        // row_count.
        std::vector<PreviewRowWidget*>& rows = rename_fields_[track];
        const auto total = static_cast<std::int64_t>(clips.size());
        for (std::size_t i = 0; i < clips.size(); ++i) {
            NameSegments segments = build_clip_segments(inputs, track, static_cast<std::int64_t>(i) + 1, total, running);
            auto* row = new PreviewRowWidget(track, clips[i], std::move(segments), list);
            if (highlighted) row->cell()->set_highlighted_element(highlighted);
            connect(row, &PreviewRowWidget::skip_toggled, this, &PreviewPanel::skip_toggled);
            list_layout->addWidget(row);
            rows.push_back(row);
            // Advances once per clip and is not reset between tracks. With tracks of 3 and 2
            // clips, the first clip of the second track gets running number 4, while its position
            // in the track is 1.
            for (auto& [id, n] : running) ++n;
        }
    }

    // setWidget deletes the widget it replaces, so the old list is taken out first. deleteLater
    // then leaves its destruction to the event loop, which keeps a rebuild started from an old
    // row's signal from destroying the sender in mid-call.
    QWidget* old = scroll->takeWidget();
    scroll->setWidget(list);
    list_ = list;
    list_layout_ = list_layout;
    if (old) old->deleteLater();
}

int PreviewPanel::row_count() const
{
    int n = 0;
    for (const auto& [track, rows] : rename_fields_) n += static_cast<int>(rows.size());
    return n;
}

// Skipped rows are included with their flag, so the result has row_count entries. The new name is
// the cell's current text; the old name comes from rename_source_name and may differ from the
// label shown in the row.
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

// Without duplicates the button keeps its state, so a caller that wants it enabled must do that
// before the checks or after both have returned false.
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
    orig_dup_warning->setText(original_name_duplicate_warning_text(dups));
    orig_dup_warning->show();
    set_apply_btn_state(false);
    return true;
}

// The style sheet sets fixed colors, so it is swapped together with the state to make a disabled
// button look disabled.
void PreviewPanel::set_apply_btn_state(bool enabled)
{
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
    for (const auto& [track, rows] : rename_fields_)
        for (PreviewRowWidget* row : rows) row->cell()->set_highlighted_element(element_id);
}

// Width at which the widest row fits on one line. The 150 and 24 repeat the old label's minimum
// width and the button's size from the PreviewRowWidget constructor and must change with them. An
// old name 100 pixels wide and a new one of 200 give 150 + 24 + 200 + 32 = 406, then 460 with the
// margins of 10 and 20 and the final 24.
int PreviewPanel::required_width(const QFontMetrics& fm) const
{
    int widest = 0;
    for (const auto& [track, rows] : rename_fields_) {
        for (const PreviewRowWidget* row : rows) {
            const int w = std::max(150, fm.horizontalAdvance(QString::fromStdString(row->clip().name))) + 24
                          + fm.horizontalAdvance(row->cell()->text()) + 32;
            widest = std::max(widest, w);
        }
    }
    const QMargins m = layout()->contentsMargins();
    return widest + m.left() + m.right() + 24;
}

} // namespace mql
