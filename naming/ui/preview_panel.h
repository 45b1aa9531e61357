#pragma once
// The right-hand panel of the main window: the preview list (old name, skip
// toggle, editable new name per clip, a heading per track), the stale-preview
// and duplicate warnings, and the Apply and Undo buttons. The rows live in a
// RenamePreviewModel; the panel shows its warnings and offers Apply and Undo.
#include "naming/composer.h"
#include "naming/rename_preview_model.h"
#include "naming/rename_ops.h"
#include "timeline/clip_data.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace mql {

class ElementRegistry;
class PreviewList;

class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    // The old-name column is as wide as the widest old name, at least MIN and at most MAX.
    static constexpr int OLD_NAME_MIN_WIDTH = 150;
    static constexpr int OLD_NAME_MAX_WIDTH = 300;
    // The panel never gets narrower: the old-name column, the toggle and the start of
    // the new names stay in view; the list scrolls sideways for the rest.
    static constexpr int MIN_WIDTH = 320;

    // Name cells take their element colours from `registry` and repaint when it changes.
    explicit PreviewPanel(const ElementRegistry& registry, QWidget* parent = nullptr);

    // Replaces every row with the clips of `clip_data`, names composed from `inputs`,
    // and shows the duplicate warnings of the new rows.
    void build_rows(const ClipData& clip_data, const NamingInputs& inputs);
    const RenamePreviewModel& model() const { return model_; }
    RenamePreviewModel& model() { return model_; }
    // The list, for input events and geometry in tests.
    PreviewList* list() const { return list_; }
    int row_count() const { return model_.clip_count(); }
    // The rows as they would be sent now (edited names included, editors still open too).
    std::vector<RenameRow> rename_rows();
    const PreviewWarnings& warnings() const { return model_.warnings(); }
    // The rows hold no clip (no track selected, or only empty tracks): the panel
    // says so instead of showing an empty list, and nothing can be applied.
    static QString no_clips_text();
    bool no_clips_shown() const;

    // "Settings changed — click Generate Preview to update".
    void set_stale(bool stale);
    // Marks every row with what an Apply did to it (rows in rename_rows() order).
    void show_outcomes(const std::vector<RowOutcome>& outcomes);
    void set_apply_enabled(bool enabled);
    void set_undo_enabled(bool enabled);
    bool apply_enabled() const;
    bool undo_enabled() const;
    // "Apply Renaming" and "↩ Undo Last Rename", for the window's shortcuts.
    QPushButton* apply_button() const { return apply_btn_; }
    QPushButton* undo_button() const { return undo_btn_; }
    void set_highlighted_element(const std::optional<std::string>& element_id);
    const std::optional<std::string>& highlighted_element() const;
    // Smallest width that shows the widest row (old-name column, toggle, new name),
    // measured with `fm` for the plain names.
    int required_width(const QFontMetrics& fm) const;
    // At least as tall as the panel's parts need at its narrowest, wrapped warnings
    // included, so the window around it keeps room for them at any width.
    QSize minimumSizeHint() const override;
    // Width of the old-name column of the current rows.
    int name_column_width() const;

signals:
    void apply_requested();
    void undo_requested();
    // The duplicate checks ran again (a skip toggled or a name edited).
    void warnings_changed();

private:
    // Room for the rows' marks while any row has one.
    void fit_badges();
    void show_warnings();
    int widest_old_name() const;
    // Width of the widest coloured name as painted.
    int widest_cell() const;

    RenamePreviewModel model_;
    int widest_cell_ = 0;
    PreviewList* list_ = nullptr;
    QLabel* stale_warning_ = nullptr;
    QLabel* dup_warning_ = nullptr;
    QLabel* orig_dup_warning_ = nullptr;
    QLabel* no_clips_note_ = nullptr;
    QPushButton* apply_btn_ = nullptr;
    QPushButton* undo_btn_ = nullptr;
};

} // namespace mql
