/*
 * Builds a one-line strip of controls for the stored naming presets and carries out what its
 * buttons ask for. Loading, exporting and filling the list read the preset file afresh, so the
 * combo box holds only names and no records are cached between actions. Saving, deleting and
 * importing take the whole map through presets_for_change, alter that copy, write it back in full
 * and then refill the list from disk. The layout itself lives in the naming form, which supplies a
 * record on save and takes one on load. User input and warnings go through the prompter, while
 * failed writes are only logged.
 */
#include "naming/ui/preset_row.h"

#include "ui/look.h"

#include "base/atomic_file.h"
#include "naming/custom_fields.h"
#include "naming/element_registry.h"
#include "naming/ui/fields_section.h"
#include "naming/ui/naming_convention_builder.h"
#include "naming/ui/naming_form.h"
#include "ui/auto_width_combo_box.h"
#include "ui/failure_report.h"
#include "ui/prompter.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>


namespace mql {

namespace {

const QString LEVEL_WARNING = QStringLiteral("warning");
const QString LEVEL_ERROR = QStringLiteral("error");

// The colours are inserted before look_sheet runs, so the @ names in them go through it together
// with @text_low. They land directly in front of "padding", so a non-empty string has to end with
// a semicolon, as "color: @ok; " does; an empty one leaves just the padding.
QPushButton* make_button(const QString& text, const char* colours, QWidget* parent)
{
    auto* btn = new QPushButton(text, parent);
    btn->setFixedHeight(22);
    btn->setStyleSheet(look_sheet(QStringLiteral("QPushButton { %1padding: 0 10px; } QPushButton:hover { border-color: @text_low; }")
                                      .arg(QString::fromLatin1(colours))));
    btn->setAccessibleName(text);
    return btn;
}

// A write that failed: nothing handles it, so it is recorded as such, and the
// operation goes no further.
void log_unhandled_write_failure(const std::string& what)
{
    log_outcome(QStringLiteral("UNHANDLED EXCEPTION:\nPresetWriteError: %1").arg(QString::fromStdString(what)),
                LEVEL_ERROR);
}

// For message texts only; lookups and stored keys use the bare name.
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// The presets a save, delete or import starts from. A preset file that cannot
// be read is set aside first (and the user told once, naming the file), so the
// write that follows does not wipe it; nullopt when the change must not go on.
std::optional<PresetMap> presets_for_change(Prompter& prompter)
{
    QDir().mkpath(QFileInfo(preset_file_path()).absolutePath());
    PresetChangeStart start = start_preset_change(preset_file_path());
    // On this path the user sees no message: the error is logged, and the nullopt makes the
    // calling action stop before it changes or writes anything.
    if (start.error) {
        log_unhandled_write_failure(*start.error);
        return std::nullopt;
    }
    if (start.set_aside) {
        const QString problem = QString::fromStdString(start.problem);
        // Both values go into one arg call, which fills %1 and %2 in a single pass. With chained
        // calls, a "%2" occurring inside the first text would be taken for a placeholder.
        log_outcome(QStringLiteral("Unreadable presets file set aside as %1: %2").arg(*start.set_aside, problem),
                    LEVEL_WARNING);
        prompter.warning(QStringLiteral("Presets File Unreadable"),
                         QStringLiteral("The presets file could not be read (%1).\n\nIt has been kept as:\n%2\n\n"
                                        "A new presets file is started; the presets in the old one are not lost.")
                             .arg(problem, *start.set_aside));
    }
    // A member of a local object is not moved implicitly on return, so without std::move the whole
    // map would be copied.
    return std::move(start.presets);
}

} // namespace

// Lays out the controls and connects the buttons, but does not read the preset file: until
// refresh_preset_combo runs, the list holds just the placeholder.
PresetRow::PresetRow(Prompter& prompter, NamingForm& form, QWidget* parent)
    : QWidget(parent), prompter_(prompter), form_(form)
{
    setObjectName(QStringLiteral("preset_row"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    auto* label = new QLabel(QStringLiteral("Presets:"), this);
    label->setStyleSheet(look_sheet("color: @lavender; font-size: 10px;"));
    preset_combo = new AutoWidthComboBox(this);
    preset_combo->setFixedHeight(22);
    // The row's controls are 22 pixels tall: less padding than other combo boxes, so
    // the descenders of a preset's name stay inside.
    preset_combo->setStyleSheet(QStringLiteral("QComboBox { padding: 2px 8px; }"));
    preset_combo->setAccessibleName(QStringLiteral("Preset"));
    // The placeholder has to stay the first item, because refresh_preset_combo falls back to index
    // 0 to mean that no preset is selected.
    preset_combo->addItem(QString::fromUtf8(PRESET_PLACEHOLDER));
    label->setBuddy(preset_combo);

    load_btn = make_button(QStringLiteral("Load"), "", this);
    save_btn = make_button(QStringLiteral("Save"), "color: @ok; background-color: @ok_ground; ", this);
    delete_btn = make_button(QStringLiteral("Delete"), "color: @danger; background-color: @fail_ground; ", this);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFixedSize(1, 16);
    separator->setStyleSheet(look_sheet("QFrame { color: @border_strong; background: @border_strong; border: none; }"));
    export_btn = make_button(QStringLiteral("Export"), "color: @accent; background-color: @info_ground; ", this);
    export_btn->setToolTip(QStringLiteral("Export preset to .mqlpreset file"));
    import_btn = make_button(QStringLiteral("Import"), "color: @accent; background-color: @info_ground; ", this);
    import_btn->setToolTip(QStringLiteral("Import preset from .mqlpreset file"));

    row->addWidget(label);
    // The combo box is the only item with a stretch factor, so it takes the spare width while the
    // buttons keep their own size.
    row->addWidget(preset_combo, 1);
    row->addWidget(load_btn);
    row->addWidget(save_btn);
    row->addWidget(delete_btn);
    row->addWidget(separator, 0, Qt::AlignVCenter);
    row->addWidget(export_btn);
    row->addWidget(import_btn);

    connect(load_btn, &QPushButton::clicked, this, &PresetRow::load_preset);
    connect(save_btn, &QPushButton::clicked, this, &PresetRow::save_preset);
    connect(delete_btn, &QPushButton::clicked, this, &PresetRow::delete_preset);
    connect(export_btn, &QPushButton::clicked, this, &PresetRow::export_preset);
    connect(import_btn, &QPushButton::clicked, this, &PresetRow::import_preset);
}

// For actions that only read. Anything that writes the map back starts from presets_for_change
// instead, which sets an unreadable file aside before it can be overwritten.
PresetMap PresetRow::_load_preset_file() const
{
    // The folder is made when missing, as every writer of the data folder does.
    QDir().mkpath(QFileInfo(preset_file_path()).absolutePath());
    return load_preset_file(preset_file_path());
}

// Returns false once the failure is logged. Callers then return without refreshing, so the list
// keeps its names and the altered map, a local of the caller, is dropped.
bool PresetRow::_save_preset_file(const PresetMap& presets)
{
    if (const auto error = save_preset_file(preset_file_path(), presets)) {
        log_unhandled_write_failure(*error);
        return false;
    }
    return true;
}

// The placeholder's text is turned into an empty string, so callers need only isEmpty() to see
// that nothing is selected.
QString PresetRow::selected_preset() const
{
    const QString text = preset_combo->currentText();
    return text == QString::fromUtf8(PRESET_PLACEHOLDER) ? QString() : text;
}

void PresetRow::refresh_preset_combo()
{
    // The selection is remembered by text, because clear() drops it and a preset's index can
    // differ after the refill.
    const QString current = preset_combo->currentText();
    // Keeps the combo box from emitting signals until the end of this function, so listeners do
    // not see the passing states of the refill.
    const QSignalBlocker block(preset_combo);
    preset_combo->clear();
    preset_combo->addItem(QString::fromUtf8(PRESET_PLACEHOLDER));
    for (const auto& [name, record] : _load_preset_file()) preset_combo->addItem(QString::fromStdString(name));
    const int index = preset_combo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // findText gives -1 when the remembered name is gone. With "A" and "B" listed and "B" just
    // deleted, the refill holds the placeholder and "A", "B" is not found, and index 0 is chosen.
    preset_combo->setCurrentIndex(index >= 0 ? index : 0);
}

void PresetRow::save_preset()
{
    const std::optional<QString> answer = prompter_.get_text(QStringLiteral("Save Preset"), QStringLiteral("Preset name:"));
    if (!answer) return;
    // Outer spaces are dropped before the name becomes a key: "  Film A " is stored as "Film A",
    // and an answer of spaces alone ends the save.
    const QString name = answer->trimmed();
    if (name.isEmpty()) return;
    // Read before the overwrite question, since the map is what tells whether the name is taken.
    std::optional<PresetMap> presets = presets_for_change(prompter_);
    if (!presets) return;
    // An existing preset of that name is replaced only when the user says so (as Import asks).
    if (presets->contains(name.toStdString())
        && prompter_.question(QStringLiteral("Preset exists"),
                              QStringLiteral("Preset %1 already exists. Overwrite?").arg(quoted(name)),
                              Prompter::YesButton | Prompter::NoButton, Prompter::Answer::No)
               != Prompter::Answer::Yes)
        return;
    // The form is asked for its layout only here, after the prompts, and the record replaces one
    // of the same name or adds a new entry.
    presets->insert_or_assign(name.toStdString(), preset_record_to_json(form_.preset_record()));
    if (!_save_preset_file(*presets)) return;
    // The refresh reads the file, so it must follow the successful write; only then can the new
    // name be found and selected.
    refresh_preset_combo();
    preset_combo->setCurrentIndex(preset_combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void PresetRow::load_preset()
{
    const QString name = selected_preset();
    if (name.isEmpty()) return;
    const PresetMap presets = _load_preset_file();
    // The pointer refers into the local map, so the map has to live until the record is parsed.
    // The file is read anew here, so a listed name may no longer be in it, and then nothing
    // happens.
    const preset_json* stored = presets.find(name.toStdString());
    if (!stored) return;
    // The whole record is checked before anything changes: a record that cannot be
    // used leaves the current layout as it is.
    std::string problem;
    const std::optional<PresetRecord> record = parse_preset_record(*stored, &problem);
    if (!record) {
        report_failure(prompter_,
                       QStringLiteral("Preset load failed: preset %1: %2").arg(quoted(name), QString::fromStdString(problem)),
                       LEVEL_WARNING, QStringLiteral("Load Error"),
                       QStringLiteral("Could not load preset %1:\n%2").arg(quoted(name), QString::fromStdString(problem)));
        return;
    }
    // Replaces the form's current fields and bars without asking first.
    form_.apply_preset(*record);
}

void PresetRow::delete_preset()
{
    const QString name = selected_preset();
    if (name.isEmpty()) return;
    // Asked before the file is touched, so any answer but Yes leaves the disk as it was, without
    // even an unreadable file being set aside.
    if (prompter_.question(QStringLiteral("Delete Preset"), QStringLiteral("Delete the preset %1?").arg(quoted(name)),
                           Prompter::YesButton | Prompter::CancelButton, Prompter::Answer::Cancel)
        != Prompter::Answer::Yes)
        return;
    std::optional<PresetMap> presets = presets_for_change(prompter_);
    if (!presets) return;
    presets->erase(name.toStdString());
    if (!_save_preset_file(*presets)) return;
    // The deleted name is no longer found in the refilled list, so the selection returns to the
    // placeholder.
    refresh_preset_combo();
}

void PresetRow::export_preset()
{
    const QString name = selected_preset();
    if (name.isEmpty()) {
        // Unlike Load and Delete, which quietly do nothing without a selection, Export tells the
        // user to pick a preset.
        prompter_.warning(QStringLiteral("Export Preset"), QStringLiteral("Please select a preset to export."));
        return;
    }
    const PresetMap presets = _load_preset_file();
    const preset_json* stored = presets.find(name.toStdString());
    if (!stored) return;
    const std::optional<QString> path = prompter_.save_file(
        QStringLiteral("Export Preset"), name + QString::fromLatin1(PRESET_EXTENSION), QStringLiteral("MQL Preset (*.mqlpreset)"));
    if (!path || path->isEmpty()) return;
    // The record is wrapped in a map of one entry, so the file carries the preset's name itself
    // and renaming the file does not change it. The record is copied as stored, without being
    // parsed.
    PresetMap single;
    single.insert_or_assign(name.toStdString(), *stored);
    if (!write_file_atomically(*path, QByteArray::fromStdString(presets_to_text(single))))
        log_unhandled_write_failure("could not write the preset to " + path->toStdString());
}

void PresetRow::import_preset()
{
    const std::optional<QString> path = prompter_.open_file(QStringLiteral("Import Preset"), QDir::currentPath(),
                                                            QStringLiteral("MQL Preset (*.mqlpreset);;JSON (*.json)"));
    if (!path || path->isEmpty()) return;
    // The chosen file is read before the stored presets are opened for change, so a failed import
    // leaves them untouched.
    const PresetImport imported = read_preset_import(*path);
    if (!imported.ok()) {
        const QString error = QString::fromStdString(imported.error);
        // An empty bad_preset means that the failure is reported for the file as a whole;
        // otherwise the message names the preset at fault. Either way nothing is imported, even if
        // other presets in the file are usable.
        if (imported.bad_preset.empty()) {
            report_failure(prompter_, QStringLiteral("Preset import failed: %1").arg(error), LEVEL_WARNING,
                           QStringLiteral("Import Error"), QStringLiteral("Could not read file:\n%1").arg(error));
        } else {
            const QString preset = quoted(QString::fromStdString(imported.bad_preset));
            report_failure(prompter_, QStringLiteral("Preset import failed: preset %1: %2").arg(preset, error),
                           LEVEL_WARNING, QStringLiteral("Import Error"),
                           QStringLiteral("Could not import preset %1:\n%2").arg(preset, error));
        }
        return;
    }
    std::optional<PresetMap> stored = presets_for_change(prompter_);
    if (!stored) return;
    PresetMap& presets = *stored;
    QString last;
    for (const auto& [name, record] : imported.presets) {
        // Set before the question, so a declined preset can still end up selected. If the file
        // holds "A" and "B" and the user keeps the stored "B", "A" is added, "B" stays unchanged,
        // and "B" is selected at the end.
        last = QString::fromStdString(name);
        if (presets.contains(name)
            && prompter_.question(QStringLiteral("Preset exists"),
                                  QStringLiteral("Preset %1 already exists. Overwrite?").arg(quoted(last)),
                                  Prompter::YesButton | Prompter::NoButton, Prompter::Answer::No)
                   != Prompter::Answer::Yes)
            continue;
        presets.insert_or_assign(name, record);
    }
    // One write after the loop covers all accepted presets, so a failed write does not leave the
    // import half reported in the list.
    if (!_save_preset_file(presets)) return;
    refresh_preset_combo();
    // An empty file names no preset: the selection stays.
    if (!last.isEmpty()) preset_combo->setCurrentIndex(preset_combo->findText(last, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace mql
