#pragma once
// The preview list: one view over the RenamePreviewModel whose delegate paints every
// row as the preview shows it. A clip row is the old name in a column shared by
// all rows (elided past its cap, whole in the tooltip), the skip toggle ("→" or
// "✕") and the new name in its element colours; double-clicking the new name
// opens an editor in its place. A heading row names its track.
#include "naming/composer.h"

#include <QColor>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <optional>
#include <string>

namespace mql {

class ElementRegistry;
class RenamePreviewModel;

// Where the parts of a row sit inside its item rectangle.
struct PreviewRowGeometry {
    QRect old_name;
    QRect toggle;
    QRect name_cell;
};

class PreviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 26;   // 22 for the name cell, 2 above and below
    static constexpr int ROW_GAP = 6;       // between rows
    static constexpr int CELL_HEIGHT = 22;
    static constexpr int TOGGLE_SIZE = 24;
    static constexpr int SPACING = 6;       // between the old name, the toggle and the new name
    static constexpr int MARGIN_X = 9;      // left and right of the rows
    static constexpr int PAD_X = 3;         // left and right of every segment value

    PreviewDelegate(const ElementRegistry& registry, QObject* parent = nullptr);

    void set_name_column_width(int width) { name_width_ = width; }
    // Width of the widest coloured name: rows are as wide (the list scrolls sideways when narrower).
    void set_widest_name(int width) { widest_name_ = width; }
    int name_column_width() const { return name_width_; }
    void set_highlighted_element(const std::optional<std::string>& element_id) { highlighted_ = element_id; }
    const std::optional<std::string>& highlighted_element() const { return highlighted_; }
    // The row whose toggle the pointer is over (-1: none).
    void set_hovered_toggle(int row) { hovered_toggle_ = row; }

    PreviewRowGeometry geometry(const QRect& item_rect) const;
    // The row whose name editor is open (invalid: none).
    QModelIndex editing_index() const { return editing_; }
    // Background of segment `segment` of a row as painted: the element colour when it
    // is the highlighted element (never for an edited name), none otherwise.
    std::optional<QColor> segment_background(const QModelIndex& index, std::size_t segment) const;
    // The font of the name cells and the width of a row's coloured name as painted.
    static QFont cell_font(const QFont& base);
    int display_width(const NameSegments& segments, const QFontMetrics& cell_metrics) const;
    // The old name as painted: elided when wider than the column.
    QString shown_old_name(const QString& old_name, const QFontMetrics& fm) const;
    // The mark before a row's new name: what an Apply did to it ("✓ Renamed"), or
    // that its name collides ("⚠ Same name"); empty when there is none.
    static QString badge_text(const QModelIndex& index);
    // Room kept before the new names for the marks (0: none shown).
    void set_badge_room(int width) { badge_room_ = width; }
    int badge_room() const { return badge_room_; }
    // The toggle's glyph and tooltip.
    static QString toggle_text(bool skipped);
    static QString toggle_tooltip(bool skipped);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void paint_heading(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paint_clip(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    const ElementRegistry* registry_ = nullptr;
    int name_width_ = 150;
    int widest_name_ = 20;
    int badge_room_ = 0;
    std::optional<std::string> highlighted_;
    int hovered_toggle_ = -1;
    mutable QPersistentModelIndex editing_;
};

class PreviewList : public QListView {
    Q_OBJECT
public:
    PreviewList(RenamePreviewModel& model, const ElementRegistry& registry, QWidget* parent = nullptr);

    RenamePreviewModel& preview_model() const { return *model_; }
    PreviewDelegate* delegate() const { return delegate_; }
    // The parts of model row `row` in viewport coordinates.
    PreviewRowGeometry row_geometry(int row) const;
    // Makes the text of an open name editor the row's new name (the editor stays open).
    void commit_open_editor();
    // The open name editor, if any.
    QWidget* open_editor() const;

protected slots:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Space skips or includes the current clip (F2 edits its new name).
    void keyPressEvent(QKeyEvent* event) override;
    // The focus lands on a clip, not on nothing or a track heading.
    void focusInEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void set_hover(int row, bool over_cell);

    RenamePreviewModel* model_ = nullptr;
    PreviewDelegate* delegate_ = nullptr;
    int hovered_toggle_ = -1;
};

} // namespace mql
