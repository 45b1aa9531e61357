/*
 * Shows one naming element as a coloured label of fixed size and turns keys and mouse gestures on
 * it into signals that carry the element's id. The chip moves nothing itself: it asks through a
 * signal or a drag, and the receiver acts. Press, move and release share press_pos_ and dragging_,
 * which decide whether a gesture ends as a click or a drag.
 */
#include "ui/naming_chip.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>

namespace mql {

// Seven pixels a character plus 16, but at least 50: 4 characters give 44, so 50; 5 give 51.
int NamingChip::width_for_label(int chars) { return std::max(7 * chars + 16, 50); }

NamingChip::NamingChip(const std::string& element_id, const QString& label, const QString& colour, QWidget* parent)
    : QFrame(parent), element_id_(element_id), colour_(colour)
{
    setFixedHeight(HEIGHT);
    setCursor(Qt::OpenHandCursor);
    // Reached with Tab and moved with the keys (keyPressEvent); the focus ring shows where.
    setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    label_ = new QLabel(label, this);
    label_->setAlignment(Qt::AlignCenter);
    // Lets presses and moves on the text reach the chip, whose handlers tell a click from a drag.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setStyleSheet(QStringLiteral(
        "color: white; font-size: 10px; font-weight: bold; background: transparent; border: none;"));
    layout->addWidget(label_);
    // Reads label_ and the layout, so both must be set up first.
    fit_width();
    setAccessibleName(label);

    if (element_id == "track") {
        setToolTip(QStringLiteral(
            "Track — pulled directly from the Pro Tools track name.\n"
            "Used to define the channel layout (e.g. '5.1 Surround', 'Stereo').\n"
            "To change this value, rename the track in Pro Tools."));
    }
    apply_style();
}

QString NamingChip::label() const { return label_->text(); }

void NamingChip::set_label(const QString& label)
{
    label_->setText(label);
    fit_width();
    setAccessibleName(label);
}

void NamingChip::fit_width()
{
    // The label's font comes from its style sheet, which takes effect on polishing; measured
    // earlier, the text could get the wrong width.
    label_->ensurePolished();
    const QMargins margins = layout()->contentsMargins();
    setFixedWidth(std::max(width_for_label(static_cast<int>(label_->text().size())),
                           label_->minimumSizeHint().width() + margins.left() + margins.right()));
}

void NamingChip::set_colour(const QString& colour)
{
    colour_ = colour;
    apply_style();
}

void NamingChip::apply_style()
{
    const QString border = highlighted_ ? QStringLiteral("border: 2px solid white;")
                                        : QStringLiteral("border: none;");
    // Style sheets write the :: of a class name as --. Naming the class keeps this border and
    // background off child widgets.
    setStyleSheet(QStringLiteral("mql--NamingChip { background-color: %1; border-radius: 3px; %2 }")
                      .arg(colour_, border));
}

void NamingChip::set_highlighted(bool on)
{
    if (highlighted_ == on) return;
    highlighted_ = on;
    apply_style();
}

void NamingChip::keyPressEvent(QKeyEvent* event)
{
    // A local copy, so no member is read once a slot has run.
    const QString id = QString::fromStdString(element_id_);
    // Tested as one bit, so an arrow key that also carries KeypadModifier still counts.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Space:
        if (event->modifiers() == Qt::NoModifier) {
            emit clicked(id);
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit switch_requested(id);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool earlier = event->key() == Qt::Key_Left;
        if (ctrl)
            emit move_requested(id, earlier ? -1 : 1);
        else
            focusNextPrevChild(!earlier);
        return;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (ctrl) {
            emit bar_requested(id, event->key() == Qt::Key_Up ? -1 : 1);
            return;
        }
        break;
    default:
        break;
    }
    // Keys left over, such as Shift+Space or a plain Up, are ignored by the base class and so pass
    // on to the parent widget.
    QFrame::keyPressEvent(event);
}

void NamingChip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        press_pos_ = event->position().toPoint();
        dragging_ = false;
    }
    QFrame::mousePressEvent(event);
}

void NamingChip::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !press_pos_ || dragging_) return;
    const QPoint delta = event->position().toPoint() - *press_pos_;
    // 3 right and 1 down make 4, still a click; 3 and 2 make 5 and start the drag.
    if (delta.manhattanLength() < 5) return;
    // Set before exec, which blocks until the drop, so that further moves start no second drag.
    dragging_ = true;

    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(element_id_));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    // The press point and the pixmap share the chip's coordinates, so the picture hangs from the
    // pointer where it was gripped.
    drag->setHotSpot(*press_pos_);
    drag->exec(Qt::MoveAction);
    // The chip may have been deleted by the drop (bars rebuild their chips);
    // nothing of `this` is touched after exec returns when that happened.
}

void NamingChip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && press_pos_ && !dragging_)
        emit clicked(QString::fromStdString(element_id_));
    press_pos_.reset();
    dragging_ = false;
    QFrame::mouseReleaseEvent(event);
}

} // namespace mql
