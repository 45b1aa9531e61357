#include "ui/wait_for_pro_tools.h"

#include "base/thread_owner.h"
#include "ui/blocking_call_guard.h"
#include "ui/prompter.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace mql {

QString wait_box_text(const QString& what)
{
    return QStringLiteral("Waiting for Pro Tools \u2014 %1\u2026").arg(what);
}

void wait_for_pro_tools(Prompter& prompter, const QString& what, const std::function<void(StopToken)>& sequence,
                        int delay_ms)
{
    BlockingCallGuard guard;  // drops input now, and what queued up once the sequence is over
    ThreadOwner owner(QStringLiteral("pro_tools_sequence"));
    owner.set_end_wait(-1);  // never left: the sequence's values live on this stack
    QEventLoop loop;
    bool over = false;
    QObject::connect(&owner, &ThreadOwner::finished, &loop, [&] {
        over = true;
        loop.quit();
    });

    std::unique_ptr<Prompter::Shown> box;
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, [&] {
        if (over) return;
        box = prompter.show_wait(QString::fromUtf8(WAIT_BOX_TITLE), wait_box_text(what),
                                 QString::fromUtf8(WAIT_BOX_BUTTON), [&owner] { owner.request_stop(); });
        if (box) BlockingCallGuard::allow(box->input_target());
    });
    delay.start(delay_ms);

    const StopToken token = owner.stop_token();
    owner.start(new QObject, [&sequence, token](QObject*) {
        try {
            sequence(token);
        } catch (...) {
            // The sequence keeps its own failures as values; nothing may escape its thread.
        }
    });
    if (!over) loop.exec();
    delay.stop();
    box.reset();
}

} // namespace mql
