#pragma once
// Every message box, question, text input and file or folder picker goes through
// this interface. The application uses QtPrompter; tests use a scripted one that
// records what was shown and answers from a queue.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace mql {

class Prompter {
public:
    // A box on screen while it lives (see show_wait).
    class Shown {
    public:
        virtual ~Shown() = default;
        // The object the box's own input goes to, for guards that drop all other input.
        virtual QObject* input_target() const { return nullptr; }
    };

    enum class Answer { Yes, No, Cancel };
    // The buttons a question offers (a combination of these).
    enum Button : unsigned { YesButton = 1u, NoButton = 2u, CancelButton = 4u };
    using Buttons = unsigned;
    virtual ~Prompter() = default;

    virtual void information(const QString& title, const QString& text) = 0;
    virtual void warning(const QString& title, const QString& text) = 0;
    virtual void critical(const QString& title, const QString& text) = 0;
    // A question offering exactly `buttons`, with `default_answer`'s button as the
    // default. Closing the box otherwise answers Cancel when offered, else No.
    virtual Answer question(const QString& title, const QString& text,
                            Buttons buttons = YesButton | NoButton, Answer default_answer = Answer::No) = 0;
    // A box with buttons of its own: `text`, an informative text below it, and the
    // buttons in order, with the icon of `tone` (a question unless the box reports
    // an outcome); the button marked `is_default` answers Enter (none marked: the
    // toolkit's own choice). Result: the index of the chosen button, or nullopt when
    // the box was closed without one.
    enum class ButtonRole { Accept, Reject, Destructive };
    enum class Tone { Question, Information, Warning, Critical };
    struct Choice {
        QString label;
        ButtonRole role = ButtonRole::Accept;
        bool is_default = false;
    };
    virtual std::optional<int> choose(const QString& title, const QString& text, const QString& informative,
                                      const std::vector<Choice>& buttons, Tone tone = Tone::Question) = 0;
    // Single-line text input; nullopt when the user cancelled.
    virtual std::optional<QString> get_text(const QString& title, const QString& label,
                                            const QString& initial = {}) = 0;
    // File pickers; nullopt when cancelled. `filter` uses Qt's "Name (*.ext)" form.
    virtual std::optional<QString> open_file(const QString& title, const QString& dir,
                                             const QString& filter) = 0;
    virtual std::optional<QString> save_file(const QString& title, const QString& path,
                                             const QString& filter) = 0;
    virtual std::optional<QString> choose_directory(const QString& title, const QString& dir) = 0;
    // A calendar starting at `selected`; nullopt when it was closed without a date.
    virtual std::optional<QDate> pick_date(const QString& title, const QDate& selected) = 0;
    // A small modal box that says what the application is waiting for, with one
    // button; pressing it calls `on_press` (the box stays until it is dropped).
    // Returns at once; the box is on screen while the result lives.
    virtual std::unique_ptr<Shown> show_wait(const QString& title, const QString& text, const QString& button,
                                             std::function<void()> on_press) = 0;
};

} // namespace mql
