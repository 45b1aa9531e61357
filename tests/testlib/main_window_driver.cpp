/*
 * Plays the user of a real main window by sending mouse and drag events to its widgets, then reads
 * the outcome back from the preview panel and its model. Questions the window asks are answered
 * from queues in a prompter shared with it, so an answer is queued before the click that leads to
 * the question. Clips are addressed by track and index, which row() turns into a model row; the
 * skip toggle and the name editor are then reached through that row's geometry. Widgets are looked
 * up afresh on each call rather than kept.
 */
#include "testlib/main_window_driver.h"

#include "testlib/widget_lookup.h"

#include "naming/ui/naming_bar.h"
#include "naming/ui/naming_convention_builder.h"
#include "naming/ui/fields_section.h"
#include "naming/ui/naming_form.h"
#include "naming/ui/preset_row.h"
#include "naming/ui/preview_list.h"
#include "naming/ui/preview_panel.h"
#include "naming/ui/rename_flow.h"
#include "testlib/naming_form_parts.h"
#include "ui/auto_width_combo_box.h"
#include "ui/naming_chip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace mql::test {

// sendEvent delivers each event before it returns, so `mime` can live on the stack. The drop is
// sent whatever the bar made of the enter and move events; only the drop's own acceptance is
// reported, and the event loop then runs what the bar may have posted.
bool drop_on_bar(NamingBar* bar, const QString& text, QPoint pos)
{
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QDropEvent drop(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &drop);
    const bool taken = drop.isAccepted();
    QApplication::processEvents();
    return taken;
}

void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

MainWindowDriver::MainWindowDriver(const std::string& ptsl_address)
    : MainWindowDriver(ptsl_address, LoudnessReportHooks{})
{
}

MainWindowDriver::MainWindowDriver(const std::string& ptsl_address, LoudnessReportHooks loudness_report)
    : prompter_(std::make_shared<ScriptedPrompter>())
{
    // The window gets a shared pointer to the same prompter, so answers the driver queues later
    // reach it.
    MainWindowOptions opts;
    opts.ptsl_address = ptsl_address;
    opts.prompter = prompter_;
    opts.loudness_report = std::move(loudness_report);
    window_ = std::make_unique<MainWindow>(opts);
    window_->show();
    QApplication::processEvents();
}

// Members are destroyed in reverse order of declaration: the window goes first, while the driver
// still holds the prompter.
MainWindowDriver::~MainWindowDriver() = default;

NamingForm& MainWindowDriver::form() const { return *window_->naming_form(); }
PreviewPanel& MainWindowDriver::panel() const { return *window_->preview_panel(); }
RenameFlow& MainWindowDriver::flow() const { return *window_->rename_flow(); }

void MainWindowDriver::set_project(const QString& text) { test::parts(form()).project_input->setText(text); }
void MainWindowDriver::set_clip_type(const QString& item) { test::parts(form()).clip_type_combo->setCurrentText(item); }

void MainWindowDriver::set_active_elements(const std::vector<std::string>& ids)
{
    const NamingFormParts parts(form());
    // A point 8 pixels in from the bottom right corner, past the chips already there: (392, 32) on
    // a bar of 400x40.
    const auto end_of = [](NamingBar* bar) { return QPoint(bar->width() - 8, bar->height() - 8); };
    // Emptying the active bar first makes the order depend on `ids` alone, as each later drop goes
    // to the end.
    for (const std::string& id : form().naming_inputs().active_elements)
        drop_on_bar(parts.inactive_bar, QString::fromStdString(id), end_of(parts.inactive_bar));
    for (const std::string& id : ids)
        drop_on_bar(parts.active_bar, QString::fromStdString(id), end_of(parts.active_bar));
}

PresetRow& MainWindowDriver::presets() const { return *window_->preset_row(); }

std::string MainWindowDriver::add_custom_field()
{
    FieldsSection& fields = *test::parts(form()).fields;
    click(add_custom_button(fields));
    const auto entries = fields.custom_entries();
    // The last entry is taken as the new one, so the id is right as long as new fields are
    // appended. Empty when there are no entries at all.
    return entries.empty() ? std::string() : (entries.end() - 1)->first;
}

std::string MainWindowDriver::add_iterator_field()
{
    FieldsSection& fields = *test::parts(form()).fields;
    click(add_iterator_button(fields));
    const auto entries = fields.iterator_entries();
    return entries.empty() ? std::string() : (entries.end() - 1)->first;
}

void MainWindowDriver::save_preset(const QString& name)
{
    // The name must be waiting before the click, which may ask for it at once.
    prompter_->texts.push_back(name);
    click(presets().save_btn);
}

bool MainWindowDriver::load_preset(const QString& name)
{
    // The whole name must match, case included: "film" does not find "Film". A missing preset
    // returns before the click, so nothing is loaded in its place.
    const int index = presets().preset_combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) return false;
    presets().preset_combo->setCurrentIndex(index);
    click(presets().load_btn);
    return true;
}

void MainWindowDriver::generate_preview()
{
    click(child_named<QPushButton>(*window_, QStringLiteral("Generate Preview")));
}
QPushButton* MainWindowDriver::apply_button() const { return panel().findChild<QPushButton*>(QStringLiteral("apply_btn")); }
QPushButton* MainWindowDriver::undo_button() const { return panel().findChild<QPushButton*>(QStringLiteral("undo_btn")); }

void MainWindowDriver::apply() { click(apply_button()); }

void MainWindowDriver::undo(Prompter::Answer answer)
{
    // If the button is disabled the click does nothing, and this answer stays queued for a later
    // question.
    prompter_->answers.push_back(answer);
    click(undo_button());
}

// Null when the panel has no label of that name.
QLabel* MainWindowDriver::preview_label(const char* object_name) const
{
    return panel().findChild<QLabel*>(QString::fromLatin1(object_name));
}

bool MainWindowDriver::apply_enabled() const { return panel().apply_enabled(); }
bool MainWindowDriver::undo_enabled() const { return panel().undo_enabled(); }
int MainWindowDriver::row_count() const { return panel().row_count(); }

int MainWindowDriver::row(const std::string& track, std::size_t index) const
{
    return panel().model().row_of(track, index);
}

QString MainWindowDriver::new_name(const std::string& track, std::size_t index) const
{
    const int r = row(track, index);
    // A clip that is not in the preview gives an empty string.
    return r < 0 ? QString() : QString::fromStdString(panel().model().entry(r).new_name);
}

void MainWindowDriver::click_skip_toggle(const std::string& track, std::size_t index)
{
    PreviewList* list = panel().list();
    const int r = row(track, index);
    // Scrolling comes before the geometry is read, because the click needs the row's position in
    // the viewport as it is then. The clip must be in the preview: `r` is used as found.
    list->scrollTo(panel().model().index(r));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->row_geometry(r).toggle.center());
}

void MainWindowDriver::type_new_name(const std::string& track, std::size_t index, const QString& text)
{
    PreviewList* list = panel().list();
    const int r = row(track, index);
    list->scrollTo(panel().model().index(r));
    const QPoint at = list->row_geometry(r).name_cell.center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    // setText replaces the whole name and does not commit it. When no line edit has opened,
    // nothing is typed and the caller is not told, so a test should check the resulting name.
    if (auto* editor = qobject_cast<QLineEdit*>(list->open_editor())) editor->setText(text);
}

} // namespace mql::test
