// The Qt prompter's box of own buttons: the button marked as the default is the
// one Enter presses, whatever its place and role.
#include "ui/qt_prompter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace mql;

namespace {

TEST(QtPrompter, EnterPressesTheButtonMarkedAsTheDefault)
{
    QWidget window;
    window.show();
    QtPrompter prompter(&window);
    QString focused;
    // choose() blocks until the box is answered, so the key press has to come from a timer that
    // fires while it waits.
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box may not be up yet at this tick; the next one, 50 ms later, tries again.
        if (!box || !box->isVisible()) return;
        // Stopped before the key is posted, so that Enter is pressed once only.
        press.stop();
        if (QWidget* f = box->focusWidget()) focused = f->accessibleName();
        auto* enter = new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::postEvent(box->focusWidget() ? box->focusWidget() : box, enter);
    });
    press.start(50);
    const std::optional<int> choice =
        prompter.choose(QStringLiteral("Copy Complete"), QStringLiteral("Copied 2 file(s) to:"), QString(),
                        {{QStringLiteral("Show Folder"), Prompter::ButtonRole::Accept},
                         {QStringLiteral("OK"), Prompter::ButtonRole::Reject, true}},
                        Prompter::Tone::Information);
    // The result is the button's index in the list. "OK" is second and has the Reject role, so
    // only its default mark can explain this answer.
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(focused, QStringLiteral("OK"));
}

} // namespace
