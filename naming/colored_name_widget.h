#pragma once
// The new-name cell of a preview row: the composed name as coloured segments,
// editable by double-click.
#include "naming/composer.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace mql {

class ColoredNameWidget : public QWidget {
    Q_OBJECT
public:
    explicit ColoredNameWidget(NameSegments segments, QWidget* parent = nullptr);

    // The name that will be sent: the editor's text while editing, else the full name.
    QString text() const;
    bool is_editing() const { return editing_; }
    const NameSegments& segments() const { return segments_; }
    void set_highlighted_element(const std::optional<std::string>& element_id);
    // Rich text of the display label (also used to measure the row).
    QString display_html() const;
    // Starts editing as a double-click does.
    void start_editing();

signals:
    void edited(const QString& new_text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish_editing();
    void refresh_display();

    NameSegments segments_;
    QString full_name_;
    bool editing_ = false;
    bool plain_ = false;  // edited: one uncoloured segment
    std::optional<std::string> highlighted_;
    QLabel* display_ = nullptr;
    QLineEdit* editor_ = nullptr;  // created on the first edit
};

} // namespace mql
