#pragma once
// A coloured chip standing for one naming element. Click to highlight the
// element; drag to move it within or between the naming bars.
#include <QFrame>
#include <QPoint>

#include <optional>
#include <string>

class QLabel;

namespace mql {

class NamingChip : public QFrame {
    Q_OBJECT
public:
    explicit NamingChip(const std::string& element_id, QWidget* parent = nullptr);

    const std::string& element_id() const { return element_id_; }
    void set_highlighted(bool on);
    bool is_highlighted() const { return highlighted_; }

    // Width for a label of `chars` characters.
    static int width_for_label(int chars);

signals:
    void clicked(const QString& element_id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void apply_style();

    std::string element_id_;
    QLabel* label_ = nullptr;
    std::optional<QPoint> press_pos_;
    bool dragging_ = false;
    bool highlighted_ = false;
};

} // namespace mql
