#pragma once
// A Prompter for tests: records every call (kind, title, text) and answers from
// queues the test fills beforehand. An empty queue gives a neutral answer
// (No / cancelled), so an unexpected question never hangs a test.
#include "ui/prompter.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mql::test {

class ScriptedPrompter : public Prompter {
public:
    struct Call {
        QString kind;   // box kind: "information", "warning", "critical", "question", "choose", "get_text",
                        // "open_file", "save_file", "choose_directory", "pick_date"
        QString title;
        QString text;   // message text, input label, the picker's start folder/path or date (ISO)
        QString extra;  // filter or initial text; for questions the buttons offered ("Yes,Cancel")
        Prompter::Buttons buttons = 0;                      // questions only
        Prompter::Answer default_answer = Prompter::Answer::No;  // questions only
        QString informative;  // choose() only
        Prompter::Tone tone = Prompter::Tone::Question;  // choose() only
        std::optional<int> default_choice;  // choose() only: the button marked as the default
    };

    std::vector<Call> calls;
    std::deque<Answer> answers;
    std::deque<std::optional<int>> choices;        // for choose (index of the button; nullopt: closed)
    std::deque<std::optional<QString>> texts;      // for get_text
    std::deque<std::optional<QString>> paths;      // for open_file, save_file, choose_directory
    std::deque<std::optional<QDate>> dates;        // for pick_date
    // show_wait: recorded as "wait" (button label as `extra`); the box is open
    // while `wait_open`; press_wait_button() presses its button. With
    // `press_wait_at_once` the button is pressed as soon as the box shows.
    bool wait_open = false;
    bool press_wait_at_once = false;
    std::function<void()> wait_button;

    void information(const QString& title, const QString& text) override { record("information", title, text); }
    void warning(const QString& title, const QString& text) override { record("warning", title, text); }
    void critical(const QString& title, const QString& text) override { record("critical", title, text); }

    Answer question(const QString& title, const QString& text, Buttons buttons = YesButton | NoButton,
                    Answer default_answer = Answer::No) override
    {
        record("question", title, text, button_names(buttons));
        calls.back().buttons = buttons;
        calls.back().default_answer = default_answer;
        if (answers.empty()) return (buttons & CancelButton) ? Answer::Cancel : Answer::No;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // "Yes,No,Cancel" style list of the buttons offered, in that order.
    static QString button_names(Buttons buttons)
    {
        QStringList names;
        if (buttons & YesButton) names << QStringLiteral("Yes");
        if (buttons & NoButton) names << QStringLiteral("No");
        if (buttons & CancelButton) names << QStringLiteral("Cancel");
        return names.join(QLatin1Char(','));
    }
    // Records the button labels, comma-separated, as `extra`; closed when the queue is empty.
    std::optional<int> choose(const QString& title, const QString& text, const QString& informative,
                              const std::vector<Choice>& buttons, Tone tone = Tone::Question) override
    {
        QStringList labels;
        std::optional<int> default_choice;
        for (const Choice& c : buttons) {
            if (c.is_default) default_choice = static_cast<int>(labels.size());
            labels << c.label;
        }
        record("choose", title, text, labels.join(QLatin1Char(',')));
        calls.back().informative = informative;
        calls.back().tone = tone;
        calls.back().default_choice = default_choice;
        if (choices.empty()) return std::nullopt;
        const std::optional<int> c = choices.front();
        choices.pop_front();
        return c;
    }
    std::optional<QString> get_text(const QString& title, const QString& label,
                                    const QString& initial = {}) override
    {
        record("get_text", title, label, initial);
        return pop(texts);
    }
    std::optional<QString> open_file(const QString& title, const QString& dir, const QString& filter) override
    {
        record("open_file", title, dir, filter);
        return pop(paths);
    }
    std::optional<QString> save_file(const QString& title, const QString& path, const QString& filter) override
    {
        record("save_file", title, path, filter);
        return pop(paths);
    }
    std::optional<QString> choose_directory(const QString& title, const QString& dir) override
    {
        record("choose_directory", title, dir);
        return pop(paths);
    }

    std::optional<QDate> pick_date(const QString& title, const QDate& selected) override
    {
        record("pick_date", title, selected.toString(Qt::ISODate));
        if (dates.empty()) return std::nullopt;
        const std::optional<QDate> date = dates.front();
        dates.pop_front();
        return date;
    }

    std::unique_ptr<Shown> show_wait(const QString& title, const QString& text, const QString& button,
                                     std::function<void()> on_press) override
    {
        record("wait", title, text, button);
        wait_open = true;
        wait_button = std::move(on_press);
        if (press_wait_at_once) press_wait_button();
        struct Box : Shown {
            ScriptedPrompter* p;
            explicit Box(ScriptedPrompter* prompter) : p(prompter) {}
            ~Box() override
            {
                p->wait_open = false;
                p->wait_button = nullptr;
            }
        };
        return std::make_unique<Box>(this);
    }
    void press_wait_button()
    {
        if (wait_open && wait_button) wait_button();
    }

    // Helpers for assertions.
    const Call* last() const { return calls.empty() ? nullptr : &calls.back(); }
    int count(const QString& kind) const
    {
        int n = 0;
        for (const auto& c : calls) n += c.kind == kind ? 1 : 0;
        return n;
    }
    bool shown(const QString& title, const QString& text_part = {}) const
    {
        for (const auto& c : calls)
            if (c.title == title && (text_part.isEmpty() || c.text.contains(text_part))) return true;
        return false;
    }
    void clear() { calls.clear(); }

private:
    void record(const char* kind, const QString& title, const QString& text, const QString& extra = {})
    {
        calls.push_back({QString::fromLatin1(kind), title, text, extra, 0, Prompter::Answer::No, {}, Prompter::Tone::Question, {}});
    }
    static std::optional<QString> pop(std::deque<std::optional<QString>>& q)
    {
        if (q.empty()) return std::nullopt;
        const bool has = q.front().has_value();
        const QString value = has ? *q.front() : QString();
        q.pop_front();
        if (!has) return std::nullopt;
        return value;
    }
};

} // namespace mql::test
