#pragma once
// The new-name cell of a preview row: the composed name as coloured segments,
// editable by double-click. The segments are painted directly (no rich-text
// label), so a preview of thousands of rows builds quickly.
#include "naming/composer.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>

class QLineEdit;

namespace mql {

class ElementRegistry;

class ColoredNameWidget : public QWidget {
    Q_OBJECT
public:
    // Segment colours come from `registry` when painted.
    ColoredNameWidget(NameSegments segments, const ElementRegistry& registry, QWidget* parent = nullptr);

    // The name that will be sent: the editor's text while editing, else the full name.
    QString text() const;
    bool is_editing() const { return editing_; }
    const NameSegments& segments() const { return segments_; }
    void set_highlighted_element(const std::optional<std::string>& element_id);
    // Background of the segment at `index` as painted: the element colour when it is
    // the highlighted element, none (transparent) otherwise.
    std::optional<QColor> segment_background(std::size_t index) const;
    // Width of the coloured display.
    int display_width() const { return display_width_; }
    // Starts editing as a double-click does.
    void start_editing();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void edited(const QString& new_text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void finish_editing();
    void measure();

    NameSegments segments_;
    const ElementRegistry* registry_ = nullptr;
    QString full_name_;
    bool editing_ = false;
    bool plain_ = false;  // edited: one uncoloured segment
    std::optional<std::string> highlighted_;
    int display_width_ = 0;
    QLineEdit* editor_ = nullptr;  // created on the first edit
};

} // namespace mql
