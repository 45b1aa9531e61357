/*
 * Lets the user pick a destination root and, if wanted, a template folder, and reports each choice
 * by signal. The paths are kept in `destination_` and `template_root_`; the labels only show them.
 * Loading a template also makes that folder the destination, but clearing the template leaves the
 * destination as it is. The Browse handlers ask the Prompter and then go through the same public
 * setters that other code can call, so both ways give the same state and signals.
 */
#include "sorting/ui/destination_section.h"

#include "ui/look.h"

#include "sorting/ui/levels_editor.h"
#include "sorting/ui/sort_labels.h"
#include "ui/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace mql {

namespace {

// The @ names are filled in by look_sheet, while %1 stays open for the text colour, which is SET
// or UNSET. Changing the colour therefore means applying the whole sheet again.
const QString DISPLAY_STYLE = look_sheet("color: %1; font-size: 10px; background: @base; border: 1px solid @border; border-radius: 4px;"
    " padding: 4px 6px;");
const QString CLEAR_STYLE = look_sheet("QPushButton { color: @danger_soft; background: @button; border: 1px solid @danger_border; padding: 0px;"
    " font-size: 14px; }"
    "QPushButton:disabled { color: @danger_off; border: 1px solid @danger_off_border; }");
const QString UNSET = look_sheet("@text_dim");
const QString SET = look_sheet("@text");

// A path display and its Browse button (named `browse_name`), side by side in `row`.
std::pair<QLabel*, QPushButton*> path_row(QHBoxLayout* row, const QString& empty_text, const QString& description,
                                          const QString& browse_name, QWidget* parent)
{
    // The label starts in the dim colour because `empty_text` stands for no choice. It takes the
    // spare width of the row, and the button stays at the top when a long path wraps.
    auto* label = new QLabel(empty_text, parent);
    label->setStyleSheet(DISPLAY_STYLE.arg(UNSET));
    label->setWordWrap(true);
    // Its text changes, so it is read by its text; what it is for is its description.
    label->setAccessibleDescription(description);
    row->addWidget(label, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse…"), parent);
    browse->setAccessibleName(browse_name);
    row->addWidget(browse, 0, Qt::AlignTop);
    return {label, browse};
}

} // namespace

DestinationSection::DestinationSection(Prompter& prompter, QWidget* parent) : QWidget(parent), prompter_(prompter)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);

    col->addWidget(section_label(QStringLiteral("Destination Root"), this));
    auto* dest_row = new QHBoxLayout;
    std::tie(dest_label_, dest_browse_btn_) =
        path_row(dest_row, QStringLiteral("(not set)"), QStringLiteral("Destination root"),
                 QStringLiteral("Browse for the destination root"), this);
    connect(dest_browse_btn_, &QPushButton::clicked, this, &DestinationSection::browse_destination);
    col->addLayout(dest_row);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(look_sheet("color: @border; background: @border;"));
    line->setFixedHeight(1);
    col->addWidget(line);

    col->addWidget(section_label(QStringLiteral("Folder Template"), this));
    QLabel* hint = hint_label(QStringLiteral("Load an existing folder to use its subfolder structure as the "
                                             "target layout. Drag clips into the folders on the right."),
                              this);
    // The height is measured only once the style is applied, as the font decides where the lines
    // break. Measuring at the narrowest width gives the largest number of lines, so the text also
    // fits when the column is wider.
    hint->ensurePolished();
    hint->setMinimumHeight(hint->heightForWidth(LevelsEditor::NARROWEST));
    col->addWidget(hint);
    auto* tpl_row = new QHBoxLayout;
    std::tie(template_label_, template_browse_btn_) =
        path_row(tpl_row, QStringLiteral("(none)"), QStringLiteral("Folder template"),
                 QStringLiteral("Browse for a template folder"), this);
    connect(template_browse_btn_, &QPushButton::clicked, this, &DestinationSection::browse_template);
    template_clear_btn_ = new QPushButton(QStringLiteral("×"), this);
    template_clear_btn_->setFixedSize(24, 24);
    template_clear_btn_->setFlat(true);
    // No template is loaded yet. From here on set_clearing_enabled decides the state of this
    // button.
    template_clear_btn_->setEnabled(false);
    template_clear_btn_->setToolTip(QStringLiteral("Clear template — return to chip mode"));
    template_clear_btn_->setAccessibleName(QStringLiteral("Clear template"));
    template_clear_btn_->setStyleSheet(CLEAR_STYLE + focus_ring_rule(QStringLiteral("QPushButton")));
    connect(template_clear_btn_, &QPushButton::clicked, this, &DestinationSection::clear_template);
    tpl_row->addWidget(template_clear_btn_, 0, Qt::AlignTop);
    col->addLayout(tpl_row);
}

// Covers the two Browse buttons only; the clear button has its own switch because it also depends
// on a template being loaded.
void DestinationSection::set_browsing_enabled(bool on)
{
    dest_browse_btn_->setEnabled(on);
    template_browse_btn_->setEnabled(on);
}

void DestinationSection::set_clearing_enabled(bool on)
{
    // The caller's wish is remembered apart from the button's state. If it is on with no template,
    // the button stays disabled; load_template calls this again with the remembered value and the
    // button comes on.
    clearing_enabled_ = on;
    template_clear_btn_->setEnabled(on && !template_root_.isEmpty());
}

// Stores and shows the path without a signal. load_template relies on this, so that one choice of
// a template does not also send destination_chosen.
void DestinationSection::_set_destination(const QString& path)
{
    destination_ = path;
    dest_label_->setText(QDir::toNativeSeparators(path));  // as the system writes it; the value stays
    dest_label_->setStyleSheet(DISPLAY_STYLE.arg(SET));
}

void DestinationSection::browse_destination()
{
    const std::optional<QString> dir =
        prompter_.choose_directory(QStringLiteral("Select Destination Root"), QDir::homePath());
    // A cancelled dialog changes nothing and emits nothing.
    if (!dir || dir->isEmpty()) return;
    set_destination(*dir);
}

void DestinationSection::set_destination(const QString& path)
{
    _set_destination(path);
    emit destination_chosen(path);
}

void DestinationSection::browse_template()
{
    // The dialog opens at the loaded template, else at the destination, else at the home folder.
    const QString start = !template_root_.isEmpty() ? template_root_
                          : !destination_.isEmpty() ? destination_
                                                    : QDir::homePath();
    const std::optional<QString> dir = prompter_.choose_directory(QStringLiteral("Select Template Folder"), start);
    if (!dir || dir->isEmpty()) return;
    load_template(*dir);
}

void DestinationSection::load_template(const QString& path)
{
    // Has to be set before set_clearing_enabled, which reads it to decide on the button. Only the
    // folder's own name is shown for the template; the full path appears in the destination label.
    template_root_ = path;
    template_label_->setText(QFileInfo(path).fileName());
    template_label_->setStyleSheet(DISPLAY_STYLE.arg(SET));
    set_clearing_enabled(clearing_enabled_);
    _set_destination(path);
    // A listener has to take the new destination from this signal too, as destination_chosen is
    // not sent. It comes last, when both paths and labels are up to date.
    emit template_loaded(path);
}

void DestinationSection::clear_template()
{
    // Emptied first, so that the set_clearing_enabled call below turns the button off while the
    // remembered wish stays for the next template.
    template_root_.clear();
    template_label_->setText(QStringLiteral("(none)"));
    template_label_->setStyleSheet(DISPLAY_STYLE.arg(UNSET));
    set_clearing_enabled(clearing_enabled_);
    emit template_cleared();
}

} // namespace mql
