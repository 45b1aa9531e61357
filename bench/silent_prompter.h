#pragma once
// A Prompter for benchmarks: shows nothing and answers every box with Cancel
// or nothing, so a dialog under measurement never waits for a user.
#include "ui/prompter.h"

namespace mql::bench {

class SilentPrompter : public Prompter {
public:
    void information(const QString&, const QString&) override {}
    void warning(const QString&, const QString&) override {}
    void critical(const QString&, const QString&) override {}
    Answer question(const QString&, const QString&, Buttons, Answer) override { return Answer::Cancel; }
    std::optional<int> choose(const QString&, const QString&, const QString&, const std::vector<Choice>&,
                              Tone = Tone::Question) override
    {
        return std::nullopt;
    }
    std::optional<QString> get_text(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> open_file(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> save_file(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> choose_directory(const QString&, const QString&) override { return {}; }
    std::optional<QDate> pick_date(const QString&, const QDate&) override { return {}; }
    std::unique_ptr<Shown> show_wait(const QString&, const QString&, const QString&, std::function<void()>) override
    {
        return std::make_unique<Shown>();
    }
};

} // namespace mql::bench
