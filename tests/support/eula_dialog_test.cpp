// The terms dialog (both modes, the scroll-to-end rule) and the start-up gate.
#include "support/ui/eula_dialog.h"

#include "base/diagnostics_log.h"
#include "support/eula_manager.h"
#include "support/ui/terms_gate.h"
#include "testlib/scripted_prompter.h"
#include "testlib/testlib.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

using namespace mql;
using mql::test::ScriptedPrompter;
using mql::test::TempDir;

namespace {

// 400 lines are far more than the dialog can show at once, so the text has to scroll.
QString long_text()
{
    QStringList lines;
    for (int i = 0; i < 400; ++i) lines << QStringLiteral("Clause %1 of a long agreement.").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Shows `dialog` without blocking and lets it lay out its text.
void show_and_settle(EulaDialog& dialog)
{
    dialog.show();
    // The assertion leaves only this helper, not the test that called it; the caller carries on
    // with its own checks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The scroll range is known only after the text has been laid out, so the event loop gets a
    // moment to do that.
    QTest::qWait(20);
}

} // namespace

TEST(EulaDialogLook, AcceptanceAndReadOnlyModes)
{
    EulaDialog accept(false, nullptr, long_text());
    EXPECT_EQ(accept.windowTitle(), QStringLiteral("Marquell — License Agreement & Privacy Policy"));
    EXPECT_EQ(accept.size(), QSize(560, 520));
    // Equal limits mean that the user cannot resize the dialog.
    EXPECT_EQ(accept.minimumSize(), accept.maximumSize());
    // While acceptance is asked for, the window offers no close button; the read-only mode below
    // does.
    EXPECT_FALSE(accept.windowFlags() & Qt::WindowCloseButtonHint);
    // The buttons of the other mode are null, not hidden, so code that uses these accessors must
    // know which mode it has.
    ASSERT_TRUE(accept.agree_button() && accept.decline_button());
    EXPECT_EQ(accept.close_button(), nullptr);
    EXPECT_EQ(accept.agree_button()->text(), QStringLiteral("I Agree"));
    EXPECT_EQ(accept.decline_button()->text(), QStringLiteral("Decline"));
    // The dialog has not been shown yet, so nobody can have reached the end of the text.
    EXPECT_FALSE(accept.agree_button()->isEnabled());
    EXPECT_TRUE(accept.text_view()->isReadOnly());
    EXPECT_EQ(accept.findChild<QLabel*>(QStringLiteral("eula_title"))->text(),
              QStringLiteral("License Agreement & Privacy Policy"));
    EXPECT_EQ(accept.findChild<QLabel*>(QStringLiteral("eula_subtitle"))->text(),
              QStringLiteral("Please read and accept the terms below to continue."));

    // Built without a text of its own, so it must show eula_text(), as checked below.
    EulaDialog view(true);
    EXPECT_TRUE(view.windowFlags() & Qt::WindowCloseButtonHint);
    ASSERT_NE(view.close_button(), nullptr);
    EXPECT_EQ(view.agree_button(), nullptr);
    EXPECT_EQ(view.decline_button(), nullptr);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("eula_subtitle"))->text(),
              QStringLiteral("You previously accepted these terms."));
    EXPECT_EQ(view.text_view()->toPlainText(), eula_text());

    // Every control has an accessible name.
    for (EulaDialog* d : {&accept, &view}) {
        for (QPushButton* b : d->findChildren<QPushButton*>()) EXPECT_FALSE(b->accessibleName().isEmpty());
        EXPECT_FALSE(d->text_view()->accessibleName().isEmpty());
    }
}

TEST(EulaDialogScroll, IAgreeWaitsForTheEndAndThenStays)
{
    EulaDialog dialog(false, nullptr, long_text());
    show_and_settle(dialog);
    QScrollBar* bar = dialog.text_view()->verticalScrollBar();
    // Makes sure that there is a real distance to scroll; without it the positions near the end
    // would mean nothing.
    ASSERT_GT(bar->maximum(), 100);
    EXPECT_FALSE(dialog.agree_button()->isEnabled());

    // The two sides of the limit. One step further away than the slack is still too early; exactly
    // the slack away from the maximum is enough.
    bar->setValue(bar->maximum() - EULA_SCROLL_SLACK - 1);
    EXPECT_FALSE(dialog.agree_button()->isEnabled());
    bar->setValue(bar->maximum() - EULA_SCROLL_SLACK);
    EXPECT_TRUE(dialog.agree_button()->isEnabled());
    bar->setValue(0);
    EXPECT_TRUE(dialog.agree_button()->isEnabled()) << "scrolling back up does not disable it";
}

TEST(EulaDialogScroll, TextThatFitsNeedsNoScrolling)
{
    EulaDialog dialog(false, nullptr, QStringLiteral("Short terms."));
    EXPECT_FALSE(dialog.agree_button()->isEnabled()) << "not before the text is shown";
    show_and_settle(dialog);
    // A maximum of 0 means that there is nothing to scroll: the start is also the end, so showing
    // the text is enough to enable the button.
    EXPECT_EQ(dialog.text_view()->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(dialog.agree_button()->isEnabled());
}

TEST(EulaDialogScroll, GrowingTextIsCheckedAgain)
{
    // A range change (here: more text) is checked like a scroll.
    EulaDialog dialog(false, nullptr, QStringLiteral("x"));
    // The first text would have fitted and enabled the button. The replacement has to be judged by
    // its own length once it is shown.
    dialog.text_view()->setPlainText(long_text());
    show_and_settle(dialog);
    EXPECT_FALSE(dialog.agree_button()->isEnabled());
    QScrollBar* bar = dialog.text_view()->verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_TRUE(dialog.agree_button()->isEnabled());
}

namespace {

// Drives the next modal dialog once it is up; `act` gets the dialog.
void when_dialog_shows(std::function<void(EulaDialog*)> act)
{
    // Has no parent and removes itself after its single use. Call this helper before opening the
    // dialog, since the modal call blocks and the timer then fires inside its event loop.
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        // Gives null when no modal widget is up or when it is of another type; the timer then
        // simply tries again.
        auto* dialog = qobject_cast<EulaDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        // Must come before qWait(), which runs the event loop: a timer still active there would
        // fire again and call `act` a second time.
        poll->stop();
        poll->deleteLater();
        QTest::qWait(20);
        act(dialog);
    });
    poll->start(10);
}

} // namespace

TEST(EulaDialogModal, AgreeAfterScrollingAcceptsEscapeDeclines)
{
    when_dialog_shows([](EulaDialog* d) {
        EXPECT_FALSE(d->agree_button()->isEnabled());
        // The click below only counts on an enabled button, so the text is scrolled to its end
        // first.
        QScrollBar* bar = d->text_view()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTest::mouseClick(d->agree_button(), Qt::LeftButton);
    });
    EXPECT_TRUE(ask_for_terms_acceptance());

    // Escape must have the same effect as "Decline": the call returns false.
    when_dialog_shows([](EulaDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_FALSE(ask_for_terms_acceptance());

    when_dialog_shows([](EulaDialog* d) { QTest::mouseClick(d->decline_button(), Qt::LeftButton); });
    EXPECT_FALSE(ask_for_terms_acceptance());

    // Enter on a fresh dialog accepts nothing.
    when_dialog_shows([](EulaDialog* d) {
        QTest::keyClick(d, Qt::Key_Return);
        // Return must neither accept nor close the dialog. The Escape that follows is needed to
        // end the modal call.
        EXPECT_TRUE(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(ask_for_terms_acceptance());
}

TEST(EulaDialogModal, KeyboardAloneScrollsToTheEndAndAgreesWithEnter)
{
    when_dialog_shows([](EulaDialog* d) {
        // Ctrl+End in the text reaches its end; Tab goes to "Decline", then "I Agree".
        d->text_view()->setFocus();
        // Moves through the text by key alone. The button must react to this just as it does to
        // the scroll bar.
        QTest::keyClick(d->text_view(), Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(d->agree_button()->isEnabled());
        d->decline_button()->setFocus();
        // Sends a real Tab instead of setting the focus, so the tab order from "Decline" to "I
        // Agree" is tested too.
        QTest::keyClick(d->decline_button(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d->agree_button());
        QTest::keyClick(d->agree_button(), Qt::Key_Return);
    });
    EXPECT_TRUE(ask_for_terms_acceptance());

    // Enter on a focused "Decline" declines.
    when_dialog_shows([](EulaDialog* d) {
        d->decline_button()->setFocus();
        // Key_Enter is the key on the number pad; the part above uses Key_Return, the main one.
        QTest::keyClick(d->decline_button(), Qt::Key_Enter);
    });
    EXPECT_FALSE(ask_for_terms_acceptance());
}

TEST(EulaDialogModal, ReadOnlyCloseAndEscapeLeaveTheFileAlone)
{
    const QString path = _EULA_FILE();
    // Removed first, so that a file found at the end could only have been written by one of the
    // two dialogs.
    QFile::remove(path);
    EulaDialog view(true);
    QTimer::singleShot(50, &view, [&] { QTest::mouseClick(view.close_button(), Qt::LeftButton); });
    // Closing the read-only view gives Accepted as its result, which here must not be taken for an
    // agreement: nothing may be stored.
    EXPECT_EQ(view.exec(), QDialog::Accepted);
    EulaDialog view2(true);
    QTimer::singleShot(50, &view2, [&] { QTest::keyClick(&view2, Qt::Key_Escape); });
    view2.exec();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(TermsGate, ThreeOutcomesAndAnUnwritableFolder)
{
    TempDir dir;
    const QString path = dir.qpath(QStringLiteral("eula.json"));
    EulaManager eula(path);
    ScriptedPrompter prompter;
    // Counts how often the question was put, which shows whether the gate asked or let the
    // start-up pass on its own.
    int asked = 0;

    // Declined: start-up ends, nothing stored.
    EXPECT_FALSE(pass_terms_gate(eula, prompter, [&] { ++asked; return false; }));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("[WARNING] EULA declined — exiting.")));

    // Accepted: stored, start-up goes on.
    EXPECT_TRUE(pass_terms_gate(eula, prompter, [&] { ++asked; return true; }));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(eula.is_accepted());
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("[INFO] EULA accepted.")));

    // Already accepted: passes silently.
    const QByteArray stored = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // The answer would be no this time, so a true result can only come from the stored acceptance.
    // The count stays at 2 because the question is not put.
    EXPECT_TRUE(pass_terms_gate(eula, prompter, [&] { ++asked; return false; }));
    EXPECT_EQ(asked, 2);
    // None of the three outcomes so far may show a box; the prompter is used only when storing
    // fails.
    EXPECT_TRUE(prompter.calls.empty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Passing the gate again must leave the stored file as it was, byte for byte.
    EXPECT_EQ(f.readAll(), stored);

    // Accepted but not storable: said so, start-up goes on, asked again next time.
    QFile blocker(dir.qpath(QStringLiteral("ro")));
    // A regular file stands where the folder would have to be, so "ro/eula.json" cannot be
    // created. This works without changing permissions, so it does not depend on the rights of the
    // user who runs the tests.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EulaManager unwritable(dir.qpath(QStringLiteral("ro/eula.json")));
    EXPECT_TRUE(pass_terms_gate(unwritable, prompter, [] { return true; }));
    // The first box in the whole test, and a warning only: the user did agree, so the gate returns
    // true.
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].kind, QStringLiteral("warning"));
    EXPECT_TRUE(prompter.calls[0].text.contains(QStringLiteral("ask again")));
    // The agreement was not kept, so the same question will come up at the next start, as the box
    // says.
    EXPECT_FALSE(unwritable.is_accepted());
}
