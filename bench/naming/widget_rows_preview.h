#pragma once
// A copy of the preview as it was built before the preview model: two widgets per
// row (the row painting its old name and toggle, the coloured name cell), every
// row alive in a scroll area. Kept in the benchmark only, to measure the model
// and view side by side with it in one run.
#include "base/ordered_map.h"
#include "naming/composer.h"
#include "naming/element_registry.h"
#include "naming/rename_ops.h"
#include "timeline/clip_data.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
// editable by double-click. The segments are painted directly (no rich-text
// label), so a preview of thousands of rows builds quickly.




namespace mql::widget_rows {
using mql::ElementRegistry;
using mql::NameSegments;
using mql::ClipRecord;
using mql::ClipData;
using mql::NamingInputs;
using mql::RenameRow;
using mql::OrderedMap;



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

} // namespace mql::widget_rows
// The right-hand panel of the main window: the preview rows (old name, skip
// toggle, editable new name), the stale-preview and duplicate warnings, and
// the Apply and Undo buttons.




namespace mql::widget_rows {
using mql::ElementRegistry;
using mql::NameSegments;
using mql::ClipRecord;
using mql::ClipData;
using mql::NamingInputs;
using mql::RenameRow;
using mql::OrderedMap;


class ColoredNameWidget;

// One preview row: old name, skip toggle and new-name cell. The old name and the
// toggle are painted by the row itself (two widgets per row instead of five),
// which keeps a preview of thousands of clips quick to build.
class PreviewRowWidget : public QWidget {
    Q_OBJECT
public:
    PreviewRowWidget(std::string track, ClipRecord clip, NameSegments segments, const ElementRegistry& registry,
                     QWidget* parent = nullptr);

    const std::string& track() const { return track_; }
    const ClipRecord& clip() const { return clip_; }
    ColoredNameWidget* cell() const { return cell_; }
    bool skipped() const { return skipped_; }
    void set_skipped(bool on);
    // What a click on the toggle does: flips the flag and emits skip_toggled.
    void toggle_skip();
    // The old-name column: every row of a preview gets the same width, so arrows and
    // new names line up; a name wider than the column is elided and shown whole as
    // the tooltip.
    void set_name_column_width(int width);
    int name_column_width() const { return name_width_; }
    // Width of the old name as text, and the text as painted (elided when wider than the column).
    int old_name_width() const;
    const QString& shown_old_name() const { return shown_old_name_; }
    QRect name_rect() const;
    // The toggle's area in row coordinates, its glyph and tooltip.
    QRect toggle_rect() const;
    QString toggle_text() const;
    QString toggle_tooltip() const;

signals:
    void skip_toggled(bool skipped);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void place_cell();

    std::string track_;
    ClipRecord clip_;
    QString old_name_;
    QString shown_old_name_;
    int name_width_ = 150;
    ColoredNameWidget* cell_ = nullptr;
    bool skipped_ = false;
    bool hover_ = false;
};

class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    // The old-name column is as wide as the widest old name, at least MIN and at most MAX.
    static constexpr int OLD_NAME_MIN_WIDTH = 150;
    static constexpr int OLD_NAME_MAX_WIDTH = 300;

    // Name cells take their element colours from `registry` and repaint when it changes.
    explicit PreviewPanel(const ElementRegistry& registry, QWidget* parent = nullptr);

    // Replaces every row with the clips of `clip_data`, names composed from `inputs`.
    // Iterators that do not restart per track count across all tracks in preview order.
    void build_rows(const ClipData& clip_data, const NamingInputs& inputs,
                    const std::optional<std::string>& highlighted);
    // Track -> rows in clip-data order.
    const OrderedMap<std::string, std::vector<PreviewRowWidget*>>& rename_fields() const { return rename_fields_; }
    int row_count() const;
    // The rows as they would be sent now (edited names included, editors still open too).
    std::vector<RenameRow> rename_rows() const;

    bool _check_duplicate_names();
    bool _check_duplicate_original_names();
    void set_apply_btn_state(bool enabled);
    void set_undo_btn_state(bool enabled);
    void set_highlighted_element(const std::optional<std::string>& element_id);
    // Smallest width that shows the widest row (old-name column, toggle, new name).
    int required_width(const QFontMetrics& fm) const;
    // Width of the old-name column of the current rows.
    int name_column_width() const { return name_column_width_; }

    QLabel* stale_warning = nullptr;
    QLabel* dup_warning = nullptr;
    QLabel* orig_dup_warning = nullptr;
    QPushButton* apply_btn = nullptr;
    QPushButton* undo_btn = nullptr;
    QScrollArea* scroll = nullptr;

signals:
    // A skip toggle flipped (the owner re-runs the duplicate checks).
    void skip_toggled();

private:
    const ElementRegistry* registry_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* list_layout_ = nullptr;
    OrderedMap<std::string, std::vector<PreviewRowWidget*>> rename_fields_;
    int name_column_width_ = OLD_NAME_MIN_WIDTH;
};

} // namespace mql::widget_rows