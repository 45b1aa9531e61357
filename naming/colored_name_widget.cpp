/*
 * Shows a composed name as a rich-text label and swaps in a line edit on a double-click. The
 * constructor joins the segments into full_name_ and filters the label's events, which is how a
 * double-click reaches start_editing(). finish_editing() then collapses the segments into one with
 * an empty id, so an edited name no longer reacts to highlighting.
 */
#include "naming/colored_name_widget.h"

#include "naming/registry_access.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace mql {

ColoredNameWidget::ColoredNameWidget(NameSegments segments, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments))
{
    // Reads the member, because the parameter has already been moved from.
    full_name_ = QString::fromStdString(join_segments(segments_));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    display_ = new QLabel(this);
    display_->setFixedHeight(22);
    display_->setCursor(Qt::IBeamCursor);
    display_->setToolTip(QStringLiteral("Double-click to edit"));
    display_->setTextFormat(Qt::RichText);
    display_->installEventFilter(this);
    layout->addWidget(display_);
    refresh_display();
}

QString ColoredNameWidget::text() const
{
    // The editor outlives its first use, so editing_ decides whether its text counts.
    return editing_ && editor_ ? editor_->text() : full_name_;
}

QString ColoredNameWidget::display_html() const
{
    QString html;
    bool first = true;
    for (const auto& [id, value] : segments_) {
        // Skips empty values as join_segments() does, so the label has the same underscores as
        // full_name_.
        if (value.empty()) continue;
        if (!first) html += QStringLiteral("<span style=\"color:#555; font-size:11px;\">_</span>");
        first = false;
        const bool lit = !plain_ && highlighted_ && *highlighted_ == id;
        const QString bg = lit ? QStringLiteral(" background-color:%1;").arg(chip_color(id)) : QString();
        // The two-argument arg() fills both places in one pass, so a "%1" inside the name stays
        // literal.
        html += QStringLiteral("<span style=\"color:white; font-size:11px;%1\">&nbsp;%2&nbsp;</span>")
                    .arg(bg, QString::fromStdString(value).toHtmlEscaped());
    }
    return html;
}

void ColoredNameWidget::refresh_display() { display_->setText(display_html()); }

void ColoredNameWidget::set_highlighted_element(const std::optional<std::string>& element_id)
{
    if (plain_) return;  // an edited name carries no element colours
    if (highlighted_ == element_id) return;
    // Only cells that hold the old or the new element change their look.
    auto holds = [this](const std::optional<std::string>& id) {
        if (!id) return false;
        for (const auto& seg : segments_)
            if (seg.first == *id && !seg.second.empty()) return true;
        return false;
    };
    // Must run before highlighted_ changes, since it compares the outgoing element with the
    // incoming one.
    const bool redraw = holds(highlighted_) || holds(element_id);
    highlighted_ = element_id;
    if (redraw) refresh_display();
}

void ColoredNameWidget::start_editing()
{
    if (editing_) return;
    if (!editor_) {
        editor_ = new QLineEdit(this);
        editor_->setFixedHeight(22);
        editor_->setStyleSheet(QStringLiteral(
            "QLineEdit { background: #2d2d2d; color: #d4d4d4; border: 1px solid #569cd6; "
            "border-radius: 2px; padding: 1px 3px; font-size: 11px; }"));
        layout()->addWidget(editor_);
        connect(editor_, &QLineEdit::editingFinished, this, &ColoredNameWidget::finish_editing);
    }
    editing_ = true;
    editor_->setText(full_name_);
    display_->hide();
    editor_->show();
    editor_->selectAll();
    editor_->setFocus();
}

void ColoredNameWidget::finish_editing()
{
    if (!editing_) return;
    // Cleared before the editor is hidden: losing focus can emit editingFinished again, and the
    // guard above then ignores it.
    editing_ = false;
    full_name_ = editor_->text();
    editor_->hide();
    display_->show();
    segments_ = {{std::string(), full_name_.toStdString()}};
    plain_ = true;
    highlighted_.reset();
    refresh_display();
    // Emitted last, so a slot that calls text() already gets the new name, and emitted even when
    // the text did not change.
    emit edited(full_name_);
}

bool ColoredNameWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == display_ && event->type() == QEvent::MouseButtonDblClick) {
        start_editing();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mql
