#pragma once
// The sort dialog's destination root and folder template: shows both, asks for
// the folders through the Prompter and says what the user chose. Loading a
// template also makes it the destination; clearing it returns the plan to the
// folder levels and keeps the destination.
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace mql {

class Prompter;

class DestinationSection : public QWidget {
    Q_OBJECT
public:
    explicit DestinationSection(Prompter& prompter, QWidget* parent = nullptr);

    const QString& destination() const { return destination_; }
    // Empty while the plan follows the folder levels.
    const QString& template_root() const { return template_root_; }

    // The two Browse buttons (off while a scan or a transfer runs).
    void set_browsing_enabled(bool on);
    // The clear button, which also needs a loaded template (off while files move).
    void set_clearing_enabled(bool on);

    // As if the user had chosen them (each emits its signal).
    void set_destination(const QString& path);
    void load_template(const QString& path);

public slots:
    void browse_destination();
    void browse_template();
    void clear_template();

signals:
    void destination_chosen(const QString& path);
    void template_loaded(const QString& path);  // now the destination as well
    void template_cleared();

private:
    void _set_destination(const QString& path);

    Prompter& prompter_;
    QString destination_;
    QString template_root_;
    bool clearing_enabled_ = true;
    QLabel* dest_label_ = nullptr;
    QLabel* template_label_ = nullptr;
    QPushButton* dest_browse_btn_ = nullptr;
    QPushButton* template_browse_btn_ = nullptr;
    QPushButton* template_clear_btn_ = nullptr;
};

} // namespace mql
