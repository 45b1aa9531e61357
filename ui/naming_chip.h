#pragma once
// A coloured chip standing for one naming element. Click to highlight the
// element; drag to move it (the drag carries the element id as text). Shared by
// the naming builder and the sort dialog's element palette; its owner gives it
// the element's label and colour and updates them when the registry changes.
#include <QFrame>
#include <QPoint>

#include <optional>
#include <string>

class QLabel;

namespace mql {

class NamingChip : public QFrame {
    Q_OBJECT
public:
    NamingChip(const std::string& element_id, const QString& label, const QString& colour,
               QWidget* parent = nullptr);

    const std::string& element_id() const { return element_id_; }
    void set_highlighted(bool on);
    bool is_highlighted() const { return highlighted_; }
    QString label() const;
    // New label (the width follows) and colour ("#rrggbb").
    void set_label(const QString& label);
    void set_colour(const QString& colour);

    // Width for a label of `chars` characters; a chip is wider where its label's
    // text needs more (a wider font).
    static int width_for_label(int chars);
    static constexpr int HEIGHT = 24;

signals:
    void clicked(const QString& element_id);
    // From the keyboard (the chip takes the focus): Ctrl+Left / Ctrl+Right ask to move
    // it one place earlier (-1) or later (+1); Enter asks to switch it to the other
    // bar, Ctrl+Up / Ctrl+Down to the bar above (-1) or below (+1). Space is a click.
    void move_requested(const QString& element_id, int delta);
    void switch_requested(const QString& element_id);
    void bar_requested(const QString& element_id, int direction);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void apply_style();
    void fit_width();

    std::string element_id_;
    QString colour_;
    QLabel* label_ = nullptr;
    std::optional<QPoint> press_pos_;
    bool dragging_ = false;
    bool highlighted_ = false;
};

} // namespace mql
