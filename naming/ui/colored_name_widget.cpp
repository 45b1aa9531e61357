/*
 * Paints a composed name segment by segment and lays a line edit over it while the user types.
 * measure() and paintEvent() walk the segments by the same rules, so the width reported to layouts
 * matches what is drawn; a change to one needs the same change in the other. finish_editing()
 * folds the typed text into a single segment without an element id and emits edited. From then on
 * plain_ stays set and highlight requests are ignored.
 */
#include "naming/ui/colored_name_widget.h"

#include "naming/element_registry.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace mql {

namespace {
constexpr int PAD_X = 3;       // padding left and right of every value
constexpr int CELL_HEIGHT = 22;
// Readable on the list's background, yet quieter than the white values.
const QColor SEPARATOR_COLOR(0xa0, 0xa0, 0xa0);
} // namespace

// The registry is kept by address and read again at paint time, so it must outlive the widget.
ColoredNameWidget::ColoredNameWidget(NameSegments segments, const ElementRegistry& registry, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), registry_(&registry)
{
    full_name_ = QString::fromStdString(join_segments(segments_));
    // The font has to be set before measure() runs below, because the widths are taken from
    // font().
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

QString ColoredNameWidget::text() const { return editing_ && editor_ ? editor_->text() : full_name_; }

// Empty values take neither width nor separator. Values 20, 0 and 30 pixels wide with a 6 pixel
// separator give 26 + 6 + 36 = 68.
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
// The zero width lets a layout squeeze the cell below the length of its name.
QSize ColoredNameWidget::minimumSizeHint() const { return QSize(0, CELL_HEIGHT); }

std::optional<QColor> ColoredNameWidget::segment_background(std::size_t index) const
{
    if (plain_ || !highlighted_ || index >= segments_.size() || segments_[index].first != *highlighted_)
        return std::nullopt;
    return QColor(registry_->colour(segments_[index].first));
}

void ColoredNameWidget::paintEvent(QPaintEvent*)
{
    if (editing_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const int text_h = fm.height();
    // Centres a box two pixels taller than the text: a text height of 14 in the 22 pixel cell puts
    // the top at 3.
    const int top = (height() - text_h - 2) / 2;
    const int baseline = top + 1 + fm.ascent();
    int x = 0;
    bool first = true;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const QString value = QString::fromStdString(segments_[i].second);
        if (value.isEmpty()) continue;
        if (!first) {
            p.setPen(SEPARATOR_COLOR);
            p.drawText(x, baseline, QStringLiteral("_"));
            x += fm.horizontalAdvance(QLatin1Char('_'));
        }
        first = false;
        const int w = fm.horizontalAdvance(value) + 2 * PAD_X;
        // Uses the index into segments_ with empty values counted, as segment_background()
        // expects.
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
    // An element whose value is empty draws nothing, so highlighting it needs no repaint.
    auto holds = [this](const std::optional<std::string>& id) {
        if (!id) return false;
        for (const auto& seg : segments_)
            if (seg.first == *id && !seg.second.empty()) return true;
        return false;
    };
    // Must be worked out before highlighted_ is overwritten, since the element losing the
    // highlight needs a repaint too.
    const bool redraw = holds(highlighted_) || holds(element_id);
    highlighted_ = element_id;
    if (redraw) update();
}

void ColoredNameWidget::start_editing()
{
    if (editing_) return;
    if (!editor_) {
        editor_ = new QLineEdit(this);
        editor_->setStyleSheet(QStringLiteral(
            "QLineEdit { background: #2d2d2d; color: #d4d4d4; border: 1px solid #569cd6; "
            "border-radius: 2px; padding: 1px 3px; font-size: 11px; }"));
        editor_->setAccessibleName(QStringLiteral("New name"));
        // Qt emits this on Return as well as on loss of focus, so clicking elsewhere also commits
        // the text.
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

void ColoredNameWidget::finish_editing()
{
    if (!editing_) return;
    // Cleared before hide(), because hiding the focused editor can emit editingFinished again; the
    // check above then ends the second call.
    editing_ = false;
    full_name_ = editor_->text();
    editor_->hide();
    // The text is not compared with the old name, so even an unchanged one loses its colours and
    // is reported as edited.
    segments_ = {{std::string(), full_name_.toStdString()}};
    plain_ = true;
    highlighted_.reset();
    setAccessibleName(full_name_);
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
    if (editor_) editor_->setGeometry(rect());
}

} // namespace mql
