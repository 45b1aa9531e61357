// User input queued while a call blocks the interface thread is dropped; other
// events still run, and input after the guard acts as usual.
#include "ui/blocking_call_guard.h"
#include "testlib/gui_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace mql;
using test::post_click;

namespace {


void post_key(QWidget* w, Qt::Key key, const QString& text)
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

} // namespace

TEST(BlockingCallGuard, InputQueuedDuringTheCallIsDroppedAndOtherEventsRun)
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Apply"), &window);
    auto* edit = new QLineEdit(&window);
    edit->move(0, 40);
    window.show();
    edit->setFocus();
    QApplication::processEvents();
    QSignalSpy clicked(button, &QPushButton::clicked);
    bool queued_call_ran = false;

    {
        BlockingCallGuard guard;
        EXPECT_TRUE(BlockingCallGuard::active());
        // What a user does while the call blocks.
        post_click(button);
        post_key(edit, Qt::Key_A, QStringLiteral("a"));
        QMetaObject::invokeMethod(&window, [&] { queued_call_ran = true; }, Qt::QueuedConnection);
    }
    EXPECT_FALSE(BlockingCallGuard::active());
    EXPECT_TRUE(queued_call_ran);
    QApplication::processEvents();
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_TRUE(edit->text().isEmpty());

    // Afterwards the same input acts.
    post_click(button);
    post_key(edit, Qt::Key_B, QStringLiteral("b"));
    QApplication::processEvents();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
}

TEST(BlockingCallGuard, NestedGuardsLetGoWithTheOutermost)
{
    QPushButton button(QStringLiteral("Generate Preview"));
    button.show();
    QSignalSpy clicked(&button, &QPushButton::clicked);
    {
        BlockingCallGuard outer;
        {
            BlockingCallGuard inner;
        }
        EXPECT_TRUE(BlockingCallGuard::active());
        post_click(&button);
        // A handler that runs while the outer guard drains the queue may guard a call of its own.
        QTimer::singleShot(0, [&] {
            BlockingCallGuard nested;
            post_click(&button);
        });
    }
    EXPECT_FALSE(BlockingCallGuard::active());
    QApplication::processEvents();
    EXPECT_EQ(clicked.count(), 0);
}
