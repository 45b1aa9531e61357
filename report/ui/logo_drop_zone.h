#pragma once
// The logo well of the report settings: shows the chosen logo, or a dashed
// "Drop logo here" placeholder, and takes image files dropped onto it.
#include <QLabel>
#include <QString>

namespace mql {

class Prompter;

class LogoDropZone : public QLabel {
    Q_OBJECT
public:
    explicit LogoDropZone(QWidget* parent = nullptr);

    // Where refusals of dropped files are reported; none: refused silently.
    void set_prompter(Prompter* prompter) { prompter_ = prompter; }

    const QString& path() const { return path_; }
    // Shows the image at `path`; an empty path, a missing file or one that is
    // not a readable image clears the logo. Emits logo_changed either way.
    void set_logo(const QString& path);
    // set_logo for a file the user chose: an unreadable image is refused with
    // a message and the current logo stays. Returns whether it was taken.
    bool offer_logo(const QString& path);

    // Whether a drag's files may be dropped here (by their name).
    static bool accepts_file_name(const QString& path);

signals:
    void logo_changed(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void show_placeholder();

    QString path_;
    Prompter* prompter_ = nullptr;
};

} // namespace mql
