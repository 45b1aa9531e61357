#pragma once
// Every message box, question, text input and file or folder picker goes through
// this interface. The application uses QtPrompter; tests use a scripted one that
// records what was shown and answers from a queue.
#include <QString>
#include <QStringList>
#include <optional>

namespace mql {

class Prompter {
public:
    enum class Answer { Yes, No, Cancel };
    virtual ~Prompter() = default;

    virtual void information(const QString& title, const QString& text) = 0;
    virtual void warning(const QString& title, const QString& text) = 0;
    virtual void critical(const QString& title, const QString& text) = 0;
    // Yes/No question (Cancel only when `with_cancel`); `default_yes` picks the default button.
    virtual Answer question(const QString& title, const QString& text,
                            bool with_cancel = false, bool default_yes = false) = 0;
    // Single-line text input; nullopt when the user cancelled.
    virtual std::optional<QString> get_text(const QString& title, const QString& label,
                                            const QString& initial = {}) = 0;
    // File pickers; nullopt when cancelled. `filter` uses Qt's "Name (*.ext)" form.
    virtual std::optional<QString> open_file(const QString& title, const QString& dir,
                                             const QString& filter) = 0;
    virtual std::optional<QString> save_file(const QString& title, const QString& path,
                                             const QString& filter) = 0;
    virtual std::optional<QString> choose_directory(const QString& title, const QString& dir) = 0;
};

} // namespace mql
