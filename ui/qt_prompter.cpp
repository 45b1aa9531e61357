/*
 * Puts each request on screen as a Qt dialog over parent_ and turns the toolkit's result into the
 * interface's own types, with nullopt where no choice, text, path or date was given. Apart from
 * show_wait, the calls return only when their dialog has closed. show_wait returns at once with a
 * ShownDialog, and destroying that takes down the WaitDialog, which itself ignores Escape and
 * close requests.
 */
#include "ui/qt_prompter.h"

#include "ui/date_picker_dialog.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QAbstractButton>
#include <QPushButton>
#include <QMessageBox>
#include <QDialog>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace mql {

void QtPrompter::information(const QString& title, const QString& text)
{
    QMessageBox::information(parent_, title, text);
}

void QtPrompter::warning(const QString& title, const QString& text)
{
    QMessageBox::warning(parent_, title, text);
}

void QtPrompter::critical(const QString& title, const QString& text)
{
    QMessageBox::critical(parent_, title, text);
}

Prompter::Answer QtPrompter::question(const QString& title, const QString& text, Buttons buttons,
                                      Answer default_answer)
{
    QMessageBox::StandardButtons offered;
    if (buttons & YesButton) offered |= QMessageBox::Yes;
    if (buttons & NoButton) offered |= QMessageBox::No;
    if (buttons & CancelButton) offered |= QMessageBox::Cancel;
    QMessageBox::StandardButton def = QMessageBox::NoButton;
    switch (default_answer) {
    case Answer::Yes: def = QMessageBox::Yes; break;
    case Answer::No: def = QMessageBox::No; break;
    case Answer::Cancel: def = QMessageBox::Cancel; break;
    }
    // A default that is not offered is dropped and Qt picks one: with Yes and Cancel offered, a
    // default of No becomes NoButton.
    if (!(offered & def)) def = QMessageBox::NoButton;
    switch (QMessageBox::question(parent_, title, text, offered, def)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Cancel lands here, as does any result other than Yes or No; it is returned only to callers
    // that offered it.
    default: return (buttons & CancelButton) ? Answer::Cancel : Answer::No;
    }
}

std::optional<int> QtPrompter::choose(const QString& title, const QString& text, const QString& informative,
                                      const std::vector<Choice>& buttons, Tone tone)
{
    QMessageBox::Icon icon = QMessageBox::Question;
    switch (tone) {
    case Tone::Question: icon = QMessageBox::Question; break;
    case Tone::Information: icon = QMessageBox::Information; break;
    case Tone::Warning: icon = QMessageBox::Warning; break;
    case Tone::Critical: icon = QMessageBox::Critical; break;
    }
    // Starts without standard buttons, as the loop adds the caller's own. If there are none, Qt
    // adds an OK button on exec, which matches nothing in made and so gives nullopt.
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent_);
    box.setInformativeText(informative);
    std::vector<QAbstractButton*> made;
    for (const Choice& c : buttons) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (c.role == ButtonRole::Reject) role = QMessageBox::RejectRole;
        else if (c.role == ButtonRole::Destructive) role = QMessageBox::DestructiveRole;
        QAbstractButton* b = box.addButton(c.label, role);
        b->setAccessibleName(c.label);
        // Where several choices are marked the last one wins, since each call replaces the default
        // button.
        if (c.is_default)
            if (auto* push = qobject_cast<QPushButton*>(b)) box.setDefaultButton(push);
        made.push_back(b);
    }
    box.exec();
    // The result of exec is opaque for custom buttons, so the clicked one is looked up by pointer;
    // made has the order of buttons, so its position is the index. Escape counts as a click on the
    // escape button where Qt finds one, such as a lone Reject button, and then gives that button's
    // index.
    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < made.size(); ++i)
        if (made[i] == clicked) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<QString> QtPrompter::get_text(const QString& title, const QString& label,
                                            const QString& initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, title, label, QLineEdit::Normal, initial, &ok);
    // The flag, not the text, tells of a cancel: an accepted empty line comes back as an empty
    // string.
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> QtPrompter::open_file(const QString& title, const QString& dir,
                                             const QString& filter)
{
    const QString path = QFileDialog::getOpenFileName(parent_, title, dir, filter);
    // Qt reports a cancelled picker as an empty path; the two pickers below rely on this too.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtPrompter::save_file(const QString& title, const QString& path,
                                             const QString& filter)
{
    const QString chosen = QFileDialog::getSaveFileName(parent_, title, path, filter);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::optional<QString> QtPrompter::choose_directory(const QString& title, const QString& dir)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent_, title, dir);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::optional<QDate> QtPrompter::pick_date(const QString& title, const QDate& selected)
{
    DatePickerDialog dialog(selected, parent_);
    dialog.setWindowTitle(title);
    // Accepting without a valid date counts as closing, so a returned date is always valid.
    if (dialog.exec() != QDialog::Accepted || !dialog.chosen_date().isValid()) return std::nullopt;
    return dialog.chosen_date();
}

namespace {

// "Waiting for Pro Tools": its one button is the only way out (Escape and the
// window's close button do nothing: the wait ends with the work, or by the button).
class WaitDialog : public QDialog {
public:
    WaitDialog(const QString& title, const QString& text, const QString& button, std::function<void()> on_press,
               QWidget* parent)
        : QDialog(parent)
    {
        setWindowTitle(title);
        setAccessibleName(title);
        // Modal by this flag rather than by exec, so show() returns at once and other windows are
        // still blocked.
        setModal(true);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 16, 20, 16);
        layout->setSpacing(12);
        auto* label = new QLabel(text, this);
        label->setAccessibleName(text);
        label->setWordWrap(true);
        layout->addWidget(label);
        auto* stop = new QPushButton(button, this);
        stop->setAccessibleName(button);
        // Buttons in a dialog are auto-default unless told otherwise, and a stray Enter would then
        // stop the wait.
        stop->setAutoDefault(false);
        layout->addWidget(stop, 0, Qt::AlignRight);
        connect(stop, &QPushButton::clicked, this, [stop, on_press = std::move(on_press)] {
            stop->setEnabled(false);  // once is enough: the work ends at its next safe point
            if (on_press) on_press();
        });
        setMinimumWidth(340);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // QDialog would reject, and so hide, the box on Escape.
        if (event->key() == Qt::Key_Escape) return;
        QDialog::keyPressEvent(event);
    }
    // Refuses close requests from elsewhere, such as a system shortcut. Deleting the dialog sends
    // no close event, so ShownDialog can still remove it.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Owns the box, although the box may also have a Qt parent. If that parent is destroyed first it
// deletes the dialog, dialog_ turns null, and the delete here does nothing.
class ShownDialog : public Prompter::Shown {
public:
    explicit ShownDialog(WaitDialog* dialog) : dialog_(dialog) {}
    ~ShownDialog() override { delete dialog_.data(); }
    QObject* input_target() const override { return dialog_.data(); }

private:
    QPointer<WaitDialog> dialog_;
};

} // namespace

std::unique_ptr<Prompter::Shown> QtPrompter::show_wait(const QString& title, const QString& text,
                                                       const QString& button, std::function<void()> on_press)
{
    auto* dialog = new WaitDialog(title, text, button, std::move(on_press), parent_);
    dialog->show();
    return std::make_unique<ShownDialog>(dialog);
}

} // namespace mql
