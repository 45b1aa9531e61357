#pragma once
// The sort dialog's folder levels: the stacked levels (each with its depth
// marker, chip, up, down and remove buttons) and the palette of the elements
// not yet used, which wraps to show every chip. A click on a palette chip, or
// Enter or Space on a focused one, adds it as the last level.
#include "naming/element_defs.h"

#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QFrame;
class QVBoxLayout;

namespace mql {

class FlowLayout;

// A scroll area as tall as its content wants (at least `min_height`), so that a
// column gives it the room its rows need and scrolls only when space runs out.
class FitScrollArea : public QScrollArea {
public:
    FitScrollArea(int min_height, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int min_height_;
};

class LevelsEditor : public QWidget {
    Q_OBJECT
public:
    // The narrowest width the dialog gives the column.
    static constexpr int NARROWEST = 260;

    LevelsEditor(ElementDefs element_defs, QWidget* parent = nullptr);

    const std::vector<std::string>& levels() const { return levels_; }
    const ElementDefs& element_defs() const { return element_defs_; }

    // Each emits `levels_changed` (a repeated add changes nothing and emits nothing;
    // a move at either end rebuilds the rows and still emits).
    void add_level(const QString& element_id);
    void remove_level(const QString& element_id);
    void move_level(const QString& element_id, int direction);

    QScrollArea* levels_box() const { return levels_scroll_; }
    QWidget* palette_box() const { return palette_box_; }
    QWidget* levels_container() const { return levels_container_; }

signals:
    void levels_changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Enter or Space on a focused palette chip adds it as a level.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _populate_palette();
    // The palette never gets less height than its chips need at its width: the
    // layouts above it do not pass a height-for-width on.
    void _fit_palette();
    void _rebuild_level_rows();

    ElementDefs element_defs_;
    std::vector<std::string> levels_;
    FitScrollArea* levels_scroll_ = nullptr;
    QWidget* levels_container_ = nullptr;
    QVBoxLayout* levels_layout_ = nullptr;
    QFrame* palette_box_ = nullptr;
    FlowLayout* palette_layout_ = nullptr;
};

} // namespace mql
