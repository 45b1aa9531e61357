#pragma once
// A bar of naming chips that wraps them onto lines and takes chips dropped
// from itself (reorder) or from a peer bar of the same window (move). Chips are
// added and removed one by one; nothing rebuilds the whole bar but a reorder.
#include <QFrame>
#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mql {

class ElementRegistry;
class FlowLayout;
class NamingChip;

class NamingBar : public QFrame {
    Q_OBJECT
public:
    // Where a drop at a point would insert, and where the marker line goes.
    struct InsertPos {
        int index = 0;
        int x = 0;
        int top = 0;
        int bottom = 0;
        bool operator==(const InsertPos&) const = default;
    };

    // Chips take their labels and colours from `registry` and follow its changes.
    NamingBar(QString bar_type, const ElementRegistry& registry, QWidget* parent = nullptr);

    const QString& bar_type() const { return bar_type_; }
    const std::vector<std::string>& chip_ids() const { return chip_ids_; }
    bool contains(const std::string& element_id) const;

    void add_chip(const std::string& element_id, int index = -1);
    // Appends every id not in the bar yet (one `changed` when any was added).
    void add_chips(const std::vector<std::string>& element_ids);
    void remove_chip(const std::string& element_id);
    // Removes every chip at once (one `changed`).
    void clear_chips();
    // The chip of `element_id` is lit, every other plain (chips added later too).
    void set_highlighted_chip(const std::optional<std::string>& element_id);
    // The other bars of the window this bar belongs to: a drop moves a chip out of them.
    QList<NamingBar*> peers() const;

    // The chip widgets in order (valid until the next reorder).
    QList<NamingChip*> chips() const;
    InsertPos get_insert_index(const QPoint& p) const;
    std::optional<InsertPos> drop_marker() const { return drop_; }

    // The drop logic: moves `text` (an element id) to the insert position stored by
    // the last drag move, or the one for `pos`. False (nothing changed) for a text
    // that is not a registered element. The caller emits `changed` of this bar.
    bool accept_drop(const QString& text, const QPoint& pos);

    int height_for(int width) const;
    QSize sizeHint() const override;

    // The height `lines` lines of chips take, frame included.
    int height_for_lines(int lines) const;

signals:
    void changed();
    void chip_clicked(const QString& element_id);
    // The height the chips need (the bar's minimum height) changed.
    void needed_height_changed();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    NamingChip* make_chip(const std::string& element_id);
    void insert_chip(int index, NamingChip* chip);
    // Takes the chip of `element_id` out (deleted later: it may be the source of the
    // drag that is dropping right now); false when the bar has none.
    bool take_chip(const std::string& element_id);
    // Puts the chip widgets in the order of chip_ids_.
    void reorder_chips();
    // Gives every chip its current registry label and colour (widths follow the labels).
    void refresh_chips();
    void fit_height();
    // Tab goes through the chips in bar order.
    void fit_tab_order();
    // The keyboard's moves: within the bar, and to a peer bar (appended, focused there).
    void move_by_key(const QString& element_id, int delta);
    void switch_by_key(const QString& element_id);
    void bar_by_key(const QString& element_id, int direction);

    QString bar_type_;
    const ElementRegistry* registry_ = nullptr;
    std::vector<std::string> chip_ids_;
    FlowLayout* flow_ = nullptr;
    std::optional<InsertPos> drop_;
    std::optional<std::string> highlighted_;
    // The colour each chip was last given (restyling a chip is costly).
    std::unordered_map<std::string, QString> chip_colours_;
};

} // namespace mql
