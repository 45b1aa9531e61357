/*
 * Shows the terms in one of two forms, chosen once by read_only_: a plain reader with a close
 * button, or a question that ends in accept or reject. In the second form agree_ starts disabled,
 * and _check_scrolled_to_end() enables it when the text has been scrolled to its end or fits
 * without scrolling. That check is run by changes of the scroll bar's value or range and by
 * showing the dialog. The event filter gives the two answer buttons their own handling of the
 * Enter key. Callers learn the answer from the dialog's result.
 */
#include "support/ui/eula_dialog.h"

#include "ui/look.h"

#include "support/eula_manager.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace mql {

// Only the buttons of the chosen form are created; the pointers of the other form stay null, and
// the accessors then return null. _check_scrolled_to_end() relies on this to tell the forms apart.
// The text view is filled before the buttons are made, because the acceptance form connects to its
// scroll bar.
EulaDialog::EulaDialog(bool read_only, QWidget* parent, const QString& text)
    : QDialog(parent), read_only_(read_only)
{
    setWindowTitle(QStringLiteral("Marquell — License Agreement & Privacy Policy"));
    setObjectName(QStringLiteral("eula_dialog"));
    setModal(true);
    setFixedSize(560, 520);
    // Only the read-only form offers the title bar's close button.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // In acceptance form the title bar offers no way out, so the user answers with a button.
    // Escape still works as in any QDialog and counts as a rejection.
    if (read_only_) flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setStyleSheet(look_sheet("QDialog { background: @window; color: @text; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    layout->setContentsMargins(28, 28, 28, 28);

    auto* title = new QLabel(QStringLiteral("License Agreement & Privacy Policy"), this);
    title->setObjectName(QStringLiteral("eula_title"));
    title->setTextFormat(Qt::PlainText);
    QFont title_font(QStringLiteral("Helvetica"), 16);
    title_font.setBold(true);
    title->setFont(title_font);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* subtitle = new QLabel(read_only_ ? QStringLiteral("You previously accepted these terms.")
                                           : QStringLiteral("Please read and accept the terms below to continue."),
                                this);
    subtitle->setObjectName(QStringLiteral("eula_subtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setStyleSheet(look_sheet("color: @text_dim; font-size: 12px;"));
    layout->addWidget(subtitle);

    text_ = new QTextBrowser(this);
    text_->setObjectName(QStringLiteral("eula_text"));
    text_->setAccessibleName(QStringLiteral("License agreement and privacy policy"));
    text_->setReadOnly(true);
    // Keeps the view on the terms: following a link would replace the text being read.
    text_->setOpenLinks(false);
    // Read with the keyboard too: arrows, Page Down and Ctrl+End move through it.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Set as plain text, so markup characters in the terms show as they are. An empty `text` means
    // the built-in terms, so this dialog cannot be made to show an empty text by passing one.
    text_->setPlainText(text.isEmpty() ? eula_text() : text);
    text_->setStyleSheet(look_sheet("QTextBrowser { background: @button; border: 1px solid @border_strong; "
                                        "border-radius: 4px; padding: 8px; font-size: 12px; }"));
    layout->addWidget(text_, 1);

    auto* buttons = new QHBoxLayout();
    const QString common = QStringLiteral("padding: 8px 16px; border-radius: 4px;");
    if (read_only_) {
        close_ = new QPushButton(QStringLiteral("Close"), this);
        close_->setObjectName(QStringLiteral("eula_close"));
        close_->setAccessibleName(QStringLiteral("Close"));
        close_->setStyleSheet(look_sheet("QPushButton { background: @button; border: 1px solid @line; "
                                             "font-size: 14px; %1 }")
                                  .arg(common));
        // Enter may close this form from anywhere, since nothing is being agreed to.
        close_->setDefault(true);
        connect(close_, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addStretch(1);
        buttons->addWidget(close_);
    } else {
        decline_ = new QPushButton(QStringLiteral("Decline"), this);
        decline_->setObjectName(QStringLiteral("eula_decline"));
        decline_->setAccessibleName(QStringLiteral("Decline"));
        decline_->setStyleSheet(look_sheet("QPushButton { background: @button; border: 1px solid @line; "
                                               "font-size: 14px; %1 }")
                                    .arg(common));
        agree_ = new QPushButton(QStringLiteral("I Agree"), this);
        agree_->setObjectName(QStringLiteral("eula_agree"));
        agree_->setAccessibleName(QStringLiteral("I Agree"));
        agree_->setStyleSheet(
            look_sheet("QPushButton { background: @accent; color: white; font-weight: bold; font-size: 14px; "
                           "border: none; %1 } QPushButton:disabled { background: @hover; color: @text_faint; }")
                .arg(common));
        // Must come before the first call of _check_scrolled_to_end(), which takes an enabled
        // button as a sign that its work is done.
        agree_->setEnabled(false);
        // Enter must not accept terms nobody saw: neither button is the default. Enter
        // on a button that has the focus presses that button, as Space does.
        decline_->setAutoDefault(false);
        agree_->setAutoDefault(false);
        // With auto-default off, QPushButton no longer reacts to Enter itself, so eventFilter()
        // has to press the focused button.
        for (QPushButton* b : {decline_, agree_}) b->installEventFilter(this);
        connect(decline_, &QPushButton::clicked, this, &QDialog::reject);
        connect(agree_, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addStretch(1);
        buttons->addWidget(decline_);
        buttons->addWidget(agree_);

        // Both signals are needed: the value changes when the user scrolls, while the range
        // changes when the text is laid out anew, which can make it fit without any scrolling.
        QScrollBar* bar = text_->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &EulaDialog::_check_scrolled_to_end);
        connect(bar, &QScrollBar::rangeChanged, this, &EulaDialog::_check_scrolled_to_end);
        _check_scrolled_to_end();
    }
    layout->addLayout(buttons);
}

// Installed on the two answer buttons only. Enter without modifiers clicks the button if it is
// enabled, and is consumed either way, so on a disabled button it does nothing and does not travel
// on to the dialog. Other keys and events go to the base class.
bool EulaDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (button->isEnabled()) button->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EulaDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    _check_scrolled_to_end();
    // Once more after the first layout pass of the shown text.
    QTimer::singleShot(0, this, &EulaDialog::_check_scrolled_to_end);
}

// Safe to call at any time and as often as wanted: it only ever enables the button, and does
// nothing in read-only form, where agree_ is null.
void EulaDialog::_check_scrolled_to_end()
{
    if (!agree_ || agree_->isEnabled()) return; // once enabled, it stays enabled
    // Until the text is shown at its real size its scroll range means nothing (a
    // hidden text has none), so only a shown text can enable "I Agree".
    if (!text_->isVisible()) return;
    const QScrollBar* bar = text_->verticalScrollBar();
    // A maximum of 0 means there is nothing to scroll. With a maximum of 1000 and a slack of 4,
    // position 996 counts as the end and 995 does not. A maximum of 3 passes at position 0
    // already, since 0 is not below -1.
    if (bar->maximum() == 0 || bar->value() >= bar->maximum() - EULA_SCROLL_SLACK) agree_->setEnabled(true);
}

} // namespace mql
