#pragma once
// Preview, renaming and undo as the user drives them: "Generate Preview" exports
// and parses the selected tracks, composes the new names into the preview panel
// and runs both duplicate checks; "Apply Renaming" renames the clips in Pro Tools
// and records them for undo; "↩ Undo Last Rename" renames them back. Reports every
// outcome in the diagnostics log and in a message box, and widens the window so
// the preview fits.
#include "base/stop_token.h"
#include "naming/rename_runner.h"
#include "timeline/clip_data.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace mql {

struct FeatureHost;
class PTSLClient;
struct UserMessage;
class NamingForm;
class PreviewPanel;
class Prompter;

class RenameFlow : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QWidget* window = nullptr;          // widened for the preview
        const FeatureHost* host = nullptr;  // connection, prompter, log, waiting for Pro Tools
        NamingForm* form = nullptr;         // names and the highlighted element
        PreviewPanel* panel = nullptr;      // rows, warnings, Apply and Undo
        // The width of what the window shows beside the preview panel (the window
        // knows its own layout); null: only where the panel is placed counts.
        std::function<int()> beside_preview;
    };
    explicit RenameFlow(Parts parts, QObject* parent = nullptr);

    const ClipData& clip_data() const { return clip_data_; }
    PreviewPanel* panel() const { return parts_.panel; }
    // Whether a preview was generated (the right-hand panel is shown from then on).
    bool preview_shown() const { return preview_shown_; }

public slots:
    void generate_preview();
    // Composes the rows of the last exported clips from the current naming inputs.
    void build_preview_rows();
    void apply_renaming();
    void undo_renaming();
    // A naming setting changed: an open preview is stale and cannot be applied.
    void on_settings_changed();

signals:
    // The first successful preview: the window shows the right-hand panel.
    void preview_opened();

private:
    void _on_connection_changed(bool connected);
    // The duplicate checks ran again: Apply follows them while the preview may be applied.
    void _on_warnings_changed();
    void set_apply_btn_state(bool enabled);
    void _widen_for_preview();
    void _report_connection_lost(const QString& log_msg);
    std::shared_ptr<PTSLClient> _connected_client();
    void _take_outcome(const RenameOutcome& outcome);
    // The runner's view of a run: stopped when the wait is.
    static RenameRunner::Host _runner_host(StopToken stop);
    void _show(const UserMessage& message);

    Parts parts_;
    ClipData clip_data_;
    bool preview_shown_ = false;
    // A generated preview that may still be applied (no settings change, no
    // connection loss and no Apply since it was generated).
    bool preview_applicable_ = false;
};

} // namespace mql
