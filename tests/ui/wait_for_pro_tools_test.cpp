// Waiting for a Pro Tools sequence off the interface thread: the interface
// thread keeps serving its timers, no click made meanwhile acts (then or later),
// the box with "Stop Waiting" shows after about two seconds only, and its button
// stops the sequence. With the Qt prompter, the box's own button is the one
// control that takes input.
#include "ui/wait_for_pro_tools.h"

#include "testlib/scripted_prompter.h"
#include "testlib/gui_input.h"
#include "ui/qt_prompter.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace mql;
using test::post_click;

namespace {


// A sequence that waits for its stop, the way one waits for a Pro Tools that hangs.
void until_stopped(StopToken stop)
{
    while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(WaitForProTools, TheWindowKeepsAnsweringAndNoClickActsUntilStopWaitingEndsIt)
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Apply Renaming"), &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();

    test::ScriptedPrompter prompter;
    QElapsedTimer since_tick;
    qint64 worst_gap = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        worst_gap = std::max(worst_gap, since_tick.restart());
        // Clicks keep coming while the sequence runs; none may act.
        post_click(button);
        if (prompter.wait_open) prompter.press_wait_button();
    });
    since_tick.start();
    ticks.start(20);

    QElapsedTimer t;
    t.start();
    wait_for_pro_tools(prompter, QStringLiteral("renaming clips"), until_stopped);
    const qint64 took = t.elapsed();
    ticks.stop();

    EXPECT_GE(took, 1900);  // the box came at about two seconds and its button ended the wait
    EXPECT_LT(took, 3000);
    EXPECT_LT(worst_gap, 100);
    ASSERT_EQ(prompter.count(QStringLiteral("wait")), 1);
    const auto* box = prompter.last();
    EXPECT_EQ(box->title, QStringLiteral("Waiting for Pro Tools"));
    EXPECT_EQ(box->text, QStringLiteral("Waiting for Pro Tools \u2014 renaming clips\u2026"));
    EXPECT_EQ(box->extra, QStringLiteral("Stop Waiting"));
    EXPECT_FALSE(prompter.wait_open);  // gone with the wait
    QApplication::processEvents();
    EXPECT_EQ(clicks, 0);

    // Afterwards clicks act again.
    post_click(button);
    QApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

TEST(WaitForProTools, ASequenceThatEndsSoonShowsNoBox)
{
    test::ScriptedPrompter prompter;
    std::atomic<bool> ran_elsewhere{false};
    const auto main_thread = std::this_thread::get_id();
    wait_for_pro_tools(prompter, QStringLiteral("exporting"), [&](StopToken) {
        ran_elsewhere = std::this_thread::get_id() != main_thread;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    EXPECT_TRUE(ran_elsewhere.load());
    EXPECT_EQ(prompter.count(QStringLiteral("wait")), 0);
}

TEST(WaitForProTools, TheQtBoxTakesItsOwnClickAndNothingElse)
{
    QWidget window;
    auto* behind = new QPushButton(QStringLiteral("Sort Files to Folders..."), &window);
    int behind_clicks = 0;
    QObject::connect(behind, &QPushButton::clicked, [&] { ++behind_clicks; });
    window.show();
    QtPrompter prompter(&window);
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (!dialog || !dialog->isVisible()) continue;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Waiting for Pro Tools"));
            if (auto* stop = dialog->findChild<QPushButton*>()) {
                EXPECT_EQ(stop->text(), QStringLiteral("Stop Waiting"));
                post_click(behind);
                post_click(stop);
            }
        }
    });
    press.start(50);
    QElapsedTimer t;
    t.start();
    wait_for_pro_tools(prompter, QStringLiteral("saving and closing the session"), until_stopped, 300);
    EXPECT_LT(t.elapsed(), 2000);
    QApplication::processEvents();
    EXPECT_EQ(behind_clicks, 0);
}

} // namespace
