/*
 * Carries out the prompting interface with Qt widgets, its only state being the window that boxes
 * open over.
 */
#pragma once
// The application's Prompter: real Qt message boxes, inputs and file pickers.
#include "ui/prompter.h"

#include <QPointer>
#include <QWidget>

namespace mql {

class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    // Counts from the next box on; one already on screen keeps its parent. Null gives boxes
    // without a parent.
    void set_parent(QWidget* parent) { parent_ = parent; }

    void information(const QString& title, const QString& text) override;
    void warning(const QString& title, const QString& text) override;
    void critical(const QString& title, const QString& text) override;
    // Default arguments follow the static type of the call, so these must match Prompter's, or the
    // same call would offer other buttons through the base class.
    Answer question(const QString& title, const QString& text, Buttons buttons = YesButton | NoButton,
                    Answer default_answer = Answer::No) override;
    std::optional<int> choose(const QString& title, const QString& text, const QString& informative,
                              const std::vector<Choice>& buttons, Tone tone = Tone::Question) override;
    std::optional<QString> get_text(const QString& title, const QString& label,
                                    const QString& initial = {}) override;
    std::optional<QString> open_file(const QString& title, const QString& dir,
                                     const QString& filter) override;
    std::optional<QString> save_file(const QString& title, const QString& path,
                                     const QString& filter) override;
    std::optional<QString> choose_directory(const QString& title, const QString& dir) override;
    std::optional<QDate> pick_date(const QString& title, const QDate& selected) override;
    std::unique_ptr<Shown> show_wait(const QString& title, const QString& text, const QString& button,
                                     std::function<void()> on_press) override;

private:
    // Not owned. It turns null when the window is destroyed, so a later box opens without a parent
    // instead of using a dangling pointer.
    QPointer<QWidget> parent_;
};

} // namespace mql
