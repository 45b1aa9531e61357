/*
 * Builds the naming inputs, the field rows and the chip bars, and turns their signals into one
 * stream of updates. An edited value goes to on_settings_changed, which refreshes the sample name
 * and emits settings_changed; a chip change first passes through _on_naming_changed, which sets
 * the enabled states. Both are ignored until finish_setup and only noted while a batch is open;
 * end_batch then runs them once. Highlighting takes a path of its own through set_highlight, which
 * keeps chips, inputs and group tints in step. Changes in the field rows also refit the window's
 * height, measured from a base height taken once.
 */
#include "naming/ui/naming_form.h"

#include "ui/look.h"

#include "naming/custom_fields.h"
#include "naming/element_defs.h"
#include "naming/element_registry.h"
#include "naming/ui/date_group.h"
#include "naming/ui/element_highlighter.h"
#include "naming/ui/fields_section.h"
#include "naming/ui/naming_convention_builder.h"
#include "ui/auto_width_combo_box.h"
#include "ui/screen.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

namespace mql {

namespace {

const QString GROUP_TITLE_STYLE = look_sheet("QGroupBox::title { color: @lavender; padding: 0 4px; }");
// Labels and check boxes let a group's tint show through.
const char* const GROUP_CHILDREN_STYLE = "QLabel, QCheckBox { background: transparent; }";
// What a line edit keeps clear on each side of its text, inside its frame and padding.
constexpr int LINE_EDIT_TEXT_MARGIN = 2;

QLineEdit* make_line_edit(const char* placeholder, const QString& tooltip, const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(QString::fromUtf8(placeholder));
    edit->setToolTip(tooltip);
    edit->setAccessibleName(name);
    return edit;
}

// Makes `edit` at least wide enough to show its whole placeholder.
void fit_placeholder(QLineEdit* edit)
{
    // Applies the style and any style sheet first; before that the font and frame measured below
    // may not be the ones the edit is shown with.
    edit->ensurePolished();
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit);
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QFontMetrics fm(edit->font());
    const QMargins tm = edit->textMargins();
    // A pixel either side for the glyphs' bearings.
    const int text_w = fm.horizontalAdvance(edit->placeholderText()) + 2 * LINE_EDIT_TEXT_MARGIN + tm.left()
                       + tm.right() + 2;
    const QSize size = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(text_w, fm.height()), edit);
    edit->setMinimumWidth(size.width());
}

// The start index is set before the form connects to the combo box, so choosing the default does
// not count as a change of settings.
AutoWidthComboBox* make_combo(const std::vector<std::string>& items, int current, const QString& tooltip,
                              const QString& name, QWidget* parent)
{
    auto* combo = new AutoWidthComboBox(parent);
    for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
    combo->setCurrentIndex(current);
    combo->setToolTip(tooltip);
    combo->setAccessibleName(name);
    return combo;
}

} // namespace

NamingForm::NamingForm(ElementRegistry& registry, QWidget* window, QWidget* parent)
    : QWidget(parent), registry_(registry), window_(window)
{
    // Comes before the groups and the fields section: the group builders register their widgets
    // with it, and the section takes a reference to it.
    highlighter_ = new ElementHighlighter(registry_, this);
    setObjectName(QStringLiteral("naming_form"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    _build_project_group(layout);
    _build_group_row(layout);
    fields = new FieldsSection(registry_, *highlighter_, this);
    layout->addWidget(fields);

    // Presets row: filled by the presets feature (set_presets_row).
    presets_row = new QWidget(this);
    presets_row->setObjectName(QStringLiteral("presets_row"));
    presets_row->hide();
    layout->addWidget(presets_row);

    naming_builder = new NamingConventionBuilder(registry_, this);
    layout->addWidget(naming_builder);

    // The form's focus goes to its first input.
    setFocusProxy(project_input);
    // Connected only after every part has been built, because the handlers read the inputs, the
    // fields section and the chip bars together. Signals raised while the parts were being filled
    // do not reach this form.
    _connect_inputs();
    _connect_fields();
    connect(&registry_, &ElementRegistry::changed, this, &NamingForm::_on_registry_changed);
}

// Call it once: the host layout is installed on presets_row here, and Qt does not replace a layout
// that a widget already has. The placeholder row stays hidden, and takes no space, until then.
void NamingForm::set_presets_row(QWidget* row)
{
    auto* host = new QHBoxLayout(presets_row);
    host->setContentsMargins(0, 0, 0, 0);
    host->addWidget(row);
    presets_row->show();
}

void NamingForm::_build_project_group(QVBoxLayout* layout)
{
    project_group = new QGroupBox(QStringLiteral("Project Info"), this);
    project_group->setStyleSheet(
        look_sheet("QGroupBox { border: 1px solid @border; border-radius: 6px; margin-top: 6px; "
                       "padding-top: 10px; } ")
        + GROUP_TITLE_STYLE);
    auto* grid = new QGridLayout(project_group);
    project_input = make_line_edit(PROJECT_PLACEHOLDER,
                                   QStringLiteral("The project or film title — used as the first segment in clip names"),
                                   QStringLiteral("Project Name"), project_group);
    version_input = make_line_edit(VERSION_PLACEHOLDER,
                                   QStringLiteral("Export/deliverable version label (e.g. V1, V2_RC1)"),
                                   QStringLiteral("Export Version"), project_group);
    format_combo = make_combo(FORMAT_ITEMS, FORMAT_DEFAULT_INDEX,
                              QStringLiteral("Delivery format / platform (e.g. Theatrical, NF=Netflix, "
                                             "HE=Home Entertainment)"),
                              QStringLiteral("Format"), project_group);
    // Each row also registers its label and input under the element id, which must be the same id
    // the chips use, or a click on the chip would not light the row.
    _add_element_row(grid, 0, "project", QStringLiteral("Project Name:"), project_input);
    _add_element_row(grid, 1, "version", QStringLiteral("Export Version:"), version_input);
    _add_element_row(grid, 2, "format", QStringLiteral("Format:"), format_combo);
    layout->addWidget(project_group);
}

// Builds the date, clip type, language and technical groups side by side. It must run after
// _build_project_group, whose style sheet the technical group copies, and the tints are set before
// _fit_group_row measures anything, since borders and padding count towards the sizes.
void NamingForm::_build_group_row(QVBoxLayout* layout)
{
    auto* groups = new QHBoxLayout();
    groups->setSpacing(4);

    date_group = new DateGroup(*highlighter_, window_, this);

    clip_type_group = new QGroupBox(QStringLiteral("Clip Type"), this);
    auto* clip_col = new QVBoxLayout(clip_type_group);
    clip_col->setSpacing(4);
    clip_type_combo = make_combo(CLIP_TYPE_ITEMS, CLIP_TYPE_DEFAULT_INDEX,
                                 QStringLiteral("LP=Long Play (feature), Reels=multi-reel, S_Ep=Series episode"),
                                 QStringLiteral("Clip Type"), clip_type_group);
    clip_col->addWidget(clip_type_combo);
    // "Season:" and "Order:" share a label column, so both fields start at one x.
    auto* clip_rows = new QGridLayout();
    clip_rows->setHorizontalSpacing(4);
    clip_rows->setVerticalSpacing(4);
    season_label = new QLabel(QStringLiteral("Season:"), clip_type_group);
    season_label->setAccessibleName(season_label->text());
    season_input = make_line_edit(SEASON_PLACEHOLDER, QStringLiteral("Season number (used when clip type is S_Ep)"),
                                  QStringLiteral("Season"), clip_type_group);
    reel_order_label = new QLabel(QStringLiteral("Order:"), clip_type_group);
    reel_order_label->setAccessibleName(reel_order_label->text());
    reel_order_input = make_line_edit(REEL_ORDER_PLACEHOLDER,
                                      QStringLiteral("Custom reel/episode numbering.\nRange: 4-6 → numbers 4, 5, 6\n"
                                                     "List: 2,3,5 → numbers 2, 3, 5\nEmpty: numbers from 1 upward"),
                                      QStringLiteral("Order"), clip_type_group);
    season_label->setBuddy(season_input);
    reel_order_label->setBuddy(reel_order_input);
    clip_rows->addWidget(season_label, 0, 0);
    clip_rows->addWidget(season_input, 0, 1);
    clip_rows->addWidget(reel_order_label, 1, 0);
    clip_rows->addWidget(reel_order_input, 1, 1);
    clip_rows->setColumnStretch(1, 1);
    clip_col->addLayout(clip_rows);
    // Takes up the spare height below the rows, so they stay at the top when a neighbouring group
    // is taller.
    clip_col->addStretch(1);
    _register_widgets("clip_type", {clip_type_combo});

    language_group = new QGroupBox(QStringLiteral("Language"), this);
    auto* lang_col = new QVBoxLayout(language_group);
    lang_col->setSpacing(4);
    ov_dub_combo = make_combo(OV_DUB_ITEMS, OV_DUB_DEFAULT_INDEX,
                              QStringLiteral("OV=Original Version, DUB=Dubbed version"), QStringLiteral("OV/DUB"),
                              language_group);
    language_input = make_line_edit(LANGUAGE_PLACEHOLDER,
                                    QStringLiteral("Language code(s) for this deliverable (e.g. EN, DE, FR)"),
                                    QStringLiteral("Language"), language_group);
    lang_col->addWidget(ov_dub_combo);
    lang_col->addWidget(language_input);
    lang_col->addStretch(1);
    // The two inputs share a group box but are separate elements, so each is registered under its
    // own id and can be lit alone.
    _register_widgets("ov_dub", {ov_dub_combo});
    _register_widgets("language", {language_input});

    technical_group = new QGroupBox(QStringLiteral("Technical"), this);
    technical_group->setStyleSheet(project_group->styleSheet());
    auto* tech_grid = new QGridLayout(technical_group);
    tech_grid->setSpacing(3);
    tech_grid->setContentsMargins(4, 4, 4, 4);
    fps_combo = make_combo(FPS_ITEMS, FPS_DEFAULT_INDEX, QStringLiteral("Frame rate of the project/deliverable"),
                           QStringLiteral("FPS"), technical_group);
    sample_rate_combo = make_combo(SAMPLE_RATE_ITEMS, SAMPLE_RATE_DEFAULT_INDEX,
                                   QStringLiteral("Sample rate in kHz (e.g. 48 = 48kHz)"), QStringLiteral("Sample Rate"),
                                   technical_group);
    bit_depth_combo = make_combo(BIT_DEPTH_ITEMS, BIT_DEPTH_DEFAULT_INDEX, QStringLiteral("Bit depth of the audio files"),
                                 QStringLiteral("Bit Depth"), technical_group);
    _add_element_row(tech_grid, 0, "fps", QStringLiteral("FPS:"), fps_combo);
    _add_element_row(tech_grid, 1, "sample_rate", QStringLiteral("SR:"), sample_rate_combo);
    _add_element_row(tech_grid, 2, "bit_depth", QStringLiteral("Bit:"), bit_depth_combo);

    for (QGroupBox* g : {static_cast<QGroupBox*>(date_group), clip_type_group, language_group, technical_group})
        g->setAccessibleName(g->title());
    // Alpha 0 leaves the group untinted; set_highlight later swaps in the same sheet with a
    // visible tint.
    _style_group(date_group, "date", 0);
    _style_group(clip_type_group, "clip_type", 0);
    _style_group(language_group, "language", 0);
    _fit_group_row();
    for (QGroupBox* g : {static_cast<QGroupBox*>(date_group), clip_type_group, language_group, technical_group})
        groups->addWidget(g, 1);
    layout->addLayout(groups);
}

// Reserves the clip type group's size by measuring it with both optional rows present. A layout
// gives hidden widgets no space, so the rows are shown just for the measurement and hidden again
// afterwards. The placeholders are fitted first because they widen the inputs being measured.
void NamingForm::_fit_group_row()
{
    fit_placeholder(reel_order_input);
    fit_placeholder(language_input);

    // The group keeps room for both rows from the start: choosing a clip type shows
    // or hides them without moving anything else in the window.
    const std::array<QWidget*, 4> rows{season_label, season_input, reel_order_label, reel_order_input};
    for (QWidget* w : rows) w->show();
    clip_type_group->ensurePolished();
    // Drops sizes the layout may have cached before the rows were shown and the inputs widened.
    clip_type_group->layout()->invalidate();
    // The width is the smallest that still fits, so the group can share the row with its
    // neighbours, while the height is the preferred one with both rows in it.
    clip_type_group->setMinimumSize(clip_type_group->minimumSizeHint().width(), clip_type_group->sizeHint().height());
    for (QWidget* w : rows) w->hide();
}

void NamingForm::_connect_fields()
{
    connect(fields, &FieldsSection::field_added, this, &NamingForm::_on_field_added);
    connect(fields, &FieldsSection::field_removed, this, &NamingForm::_on_field_removed);
    connect(fields, &FieldsSection::rows_changed, this, &NamingForm::_update_scroll_height);
    connect(fields, &FieldsSection::fields_changed, this, &NamingForm::on_settings_changed);
}

void NamingForm::_on_field_added(const QString& element_id, bool place_chip)
{
    // False means the caller places the chip itself: apply_preset loads iterators this way and
    // then sets the order of all chips in one go.
    if (place_chip) naming_builder->activate(element_id.toStdString());
}

void NamingForm::_on_field_removed(const QString& element_id)
{
    const std::string id = element_id.toStdString();
    // Only this form's bars: other windows have bars of their own.
    naming_builder->remove_element(id);
    // A removed element must not stay highlighted, or its id would be applied again at the next
    // chip or registry change. With nothing highlighted the comparison is simply false.
    if (_highlighted_element == id) set_highlight(std::nullopt);
}

void NamingForm::_connect_inputs()
{
    for (QLineEdit* e : {project_input, version_input, reel_order_input, language_input})
        connect(e, &QLineEdit::textChanged, this, &NamingForm::on_settings_changed);
    for (AutoWidthComboBox* c : {format_combo, ov_dub_combo, fps_combo, sample_rate_combo, bit_depth_combo})
        connect(c, &QComboBox::currentIndexChanged, this, &NamingForm::on_settings_changed);
    // The clip type has its own slot, since it also shows or hides the season and order rows; that
    // slot ends in on_settings_changed like the others.
    connect(clip_type_combo, &QComboBox::currentIndexChanged, this, &NamingForm::_on_clip_type_changed);
    connect(date_group, &DateGroup::changed, this, &NamingForm::on_settings_changed);
    // A change of date format through this signal refreshes the sample name only and emits no
    // settings_changed. It does not wait for an open batch either.
    connect(date_group, &DateGroup::format_changed, this, [this] {
        if (initialized_) _update_sample_name();
    });
    connect(naming_builder, &NamingConventionBuilder::changed, this, &NamingForm::_on_naming_changed);
    connect(naming_builder, &NamingConventionBuilder::chip_clicked, this, &NamingForm::on_chip_clicked);
}

// Opens the gate that on_settings_changed and _on_naming_changed check. Changes made before this
// call were dropped, not stored, so the enabled states and the sample name are brought up to date
// by hand. No settings_changed is emitted here.
void NamingForm::finish_setup()
{
    initialized_ = true;
    _update_input_states();
    _update_sample_name();
}

// Takes a snapshot of the widgets' current values for composing names. Values are read whether or
// not their input is enabled; active_elements carries the ids of the active bar in chip order. The
// fields section adds its own part last.
NamingInputs NamingForm::naming_inputs() const
{
    NamingInputs in;
    in.active_elements = naming_builder->get_active_elements();
    in.project = project_input->text().toStdString();
    in.version = version_input->text().toStdString();
    in.format = format_combo->currentText().toStdString();
    in.use_today = date_group->use_today();
    in.date_format = date_group->date_format();
    in.selected_date = date_group->selected_date();
    in.clip_type = clip_type_combo->currentText().toStdString();
    in.season = season_input->text().toStdString();
    in.reel_order = reel_order_input->text().toStdString();
    in.ov_dub = ov_dub_combo->currentText().toStdString();
    in.language = language_input->text().toStdString();
    in.fps = fps_combo->currentText().toStdString();
    in.sample_rate = sample_rate_combo->currentText().toStdString();
    in.bit_depth = bit_depth_combo->currentText().toStdString();
    fields->fill_inputs(in);
    return in;
}

RememberedInputs NamingForm::remembered_inputs() const
{
    // The values are matched to the struct by position, so their order here must follow the order
    // of its members.
    return RememberedInputs{project_input->text().toStdString(), version_input->text().toStdString(),
                            format_combo->currentText().toStdString(), language_input->text().toStdString()};
}

void NamingForm::restore_inputs(const RememberedInputs& inputs)
{
    project_input->setText(QString::fromStdString(inputs.project));
    version_input->setText(QString::fromStdString(inputs.version));
    // findText gives -1 for a format that is not in the list, and the current choice then stays.
    // The text inputs have no such check and take whatever was remembered, empty text included.
    const int format = format_combo->findText(QString::fromStdString(inputs.format), Qt::MatchExactly);
    if (format >= 0) format_combo->setCurrentIndex(format);
    language_input->setText(QString::fromStdString(inputs.language));
}

// ---- Settings, enable states and the date --------------------------------------

void NamingForm::begin_batch()
{
    // Batches nest. Only the outermost one starts a fill, while the registry is told at every
    // level: two nested batches mean one begin_fill and two registry begin_batch calls, so every
    // begin needs its own end_batch.
    if (batch_depth_++ == 0) fields->begin_fill();
    registry_.begin_batch();
}

void NamingForm::end_batch()
{
    // Runs while batch_depth_ still counts this batch, so an update that the registry sets off in
    // this form through the gated handlers is noted and not run yet.
    registry_.end_batch();
    if (--batch_depth_ > 0) return;
    fields->end_fill();
    // The flags are cleared before any handler runs. A listener that opens a new batch in response
    // therefore starts with clean flags, and the same work is not repeated.
    const bool naming = std::exchange(pending_naming_, false);
    const bool settings = std::exchange(pending_settings_, false);
    const bool scroll = std::exchange(pending_scroll_, false);
    if (scroll) _update_scroll_height();
    // _on_naming_changed ends in on_settings_changed, so running both would emit settings_changed
    // twice for one batch.
    if (naming)
        _on_naming_changed();
    else if (settings)
        on_settings_changed();
}

// The common end of input and chip changes. Before finish_setup a change is dropped; inside a
// batch it is kept as a single flag, so ten edits in one batch lead to one refresh and one
// settings_changed.
void NamingForm::on_settings_changed()
{
    if (!initialized_) return;
    if (batch_depth_ > 0) {
        pending_settings_ = true;
        return;
    }
    _update_sample_name();
    emit settings_changed();
}

void NamingForm::_update_sample_name()
{
    naming_builder->update_preview(QString::fromStdString(sample_clip_name(naming_inputs())));
}

// An input can be edited only while its element is in the active bar; one that is parked or
// missing is greyed out but keeps its value. The season follows the clip type, as it has no
// element id of its own. Rows of the fields section are not touched here.
void NamingForm::_update_input_states()
{
    auto active = [this](const char* id) { return naming_builder->is_active(id); };
    date_group->set_element_active(active("date"));
    project_input->setEnabled(active("project"));
    version_input->setEnabled(active("version"));
    format_combo->setEnabled(active("format"));
    clip_type_combo->setEnabled(active("clip_type"));
    season_input->setEnabled(active("clip_type"));
    ov_dub_combo->setEnabled(active("ov_dub"));
    language_input->setEnabled(active("language"));
    fps_combo->setEnabled(active("fps"));
    bit_depth_combo->setEnabled(active("bit_depth"));
    sample_rate_combo->setEnabled(active("sample_rate"));
}

void NamingForm::_on_naming_changed()
{
    if (!initialized_) return;
    if (batch_depth_ > 0) {
        pending_naming_ = true;
        return;
    }
    // Rebuilt chips start plain: keep the highlighted element lit on them.
    naming_builder->set_highlighted_chip(_highlighted_element);
    // Runs before on_settings_changed, so that listeners of settings_changed find the enabled
    // states already matching the chips.
    _update_input_states();
    on_settings_changed();
}

// S_Ep shows both the season and order rows, Reels only the order row, and any other type neither.
// The rows switch at once, even before finish_setup or inside a batch, because only the call at
// the end is held back. The room for them was reserved by _fit_group_row.
void NamingForm::_on_clip_type_changed()
{
    const QString type = clip_type_combo->currentText();
    const bool season = type == QLatin1String("S_Ep");
    const bool order = season || type == QLatin1String("Reels");
    season_label->setVisible(season);
    season_input->setVisible(season);
    reel_order_label->setVisible(order);
    reel_order_input->setVisible(order);
    on_settings_changed();
}

void NamingForm::set_prompter(Prompter* prompter) { date_group->set_prompter(prompter); }

// ---- Highlighting --------------------------------------------------------------

void NamingForm::_register_widgets(const std::string& element_id, const std::vector<QWidget*>& widgets)
{
    highlighter_->add(element_id, widgets);
}

void NamingForm::_add_element_row(QGridLayout* grid, int row, const std::string& element_id, const QString& label,
                                  QWidget* input)
{
    auto* text = new QLabel(label, input->parentWidget());
    // The label names its input for screen readers (before the group's title).
    text->setBuddy(input);
    grid->addWidget(text, row, 0);
    grid->addWidget(input, row, 1);
    // Label and input are registered together, so a highlight covers the whole row.
    _register_widgets(element_id, {text, input});
}

void NamingForm::_style_group(QGroupBox* group, const std::string& element_id, double alpha)
{
    // setStyleSheet replaces the whole sheet, so the title and child rules have to be added again
    // each time. The tint fills the %1 place, with the colour taken from the registry at this
    // moment; a later colour change needs another call.
    group->setStyleSheet(look_sheet("QGroupBox { background: %1; border: 1px solid @border; border-radius: 6px; "
                                        "margin-top: 6px; padding-top: 10px; } ")
                             .arg(registry_.rgba(element_id, alpha))
                         + GROUP_TITLE_STYLE + QLatin1Char(' ')
                         + QString::fromLatin1(GROUP_CHILDREN_STYLE));
}

// Works as a toggle: a click on the lit element's chip clears the highlight, and a click on
// another chip moves it there.
void NamingForm::on_chip_clicked(const QString& element_id)
{
    const std::string id = element_id.toStdString();
    if (_highlighted_element == id)
        set_highlight(std::nullopt);
    else
        set_highlight(id);
}

// The one place that changes the highlight. The id is stored first, as later chip and registry
// changes apply it again from there; then the chips, the inputs and the group tints follow.
// Passing nullopt clears all of them.
void NamingForm::set_highlight(const std::optional<std::string>& element_id)
{
    _highlighted_element = element_id;
    naming_builder->set_highlighted_chip(element_id);
    highlighter_->apply(element_id);
    const auto is = [&](const char* id) { return element_id && *element_id == id; };
    _style_group(date_group, "date", is("date") ? 0.8 : 0);
    _style_group(clip_type_group, "clip_type", is("clip_type") ? 0.8 : 0);
    // This group stands for two elements, so either id tints it, in both cases with the colour of
    // "language".
    _style_group(language_group, "language", is("language") || is("ov_dub") ? 0.8 : 0);
    // An empty string means that nothing is highlighted. The signal is sent on every call, even
    // when the id is the same as before.
    emit highlight_changed(element_id ? QString::fromStdString(*element_id) : QString());
}

void NamingForm::_on_registry_changed()
{
    // Colours may have changed: the inputs and the groups show them again.
    highlighter_->restyle();
    // Setting the same id again sends it through the whole path, which rebuilds the group sheets
    // with the registry's current colours.
    set_highlight(_highlighted_element);
}

// ---- Window height -------------------------------------------------------------

int NamingForm::_field_count() const { return fields ? fields->field_count() : 0; }

namespace {

// The tallest the window may be: the screen's available height less 60.
int window_height_limit()
{
    const std::optional<QSize> screen = available_screen_size();
    // With 1080 pixels available the limit is 1020. Without a known screen the largest size Qt
    // allows stands in, which in effect means no limit.
    return screen ? screen->height() - 60 : QWIDGETSIZE_MAX;
}

// Lets the window's layouts take the sizes just asked for (rows and chips added or
// removed, list heights changed), so that its size hint and minimum are current.
void lay_out(QWidget* window)
{
    // Layout requests normally wait for the event loop. A null receiver delivers those of all
    // widgets now, nested ones included, before the window's own layout is computed again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout* layout = window->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

} // namespace

void NamingForm::_capture_base_height()
{
    // Taken once; later calls do nothing. _fit_window_height adds the height of the rows to this
    // value, so it has to stand for the window without field rows.
    if (_base_window_h) return;
    lay_out(window_);
    const int limit = window_height_limit();
    // Its natural height (every part as tall as it wants), at least 750 or the screen's
    // height less 60; never taller than that limit: on a short screen the form scrolls
    // inside the window.
    const int natural = window_->sizeHint().height();
    // With a limit of 1020, a natural height of 600 gives 750 and one of 900 stays 900. With a
    // limit of 640, a natural height of 700 gives 640.
    _base_window_h = std::min(std::max(natural, std::min(750, limit)), limit);
    window_->resize(window_->width(), *_base_window_h);
    keep_on_screen(window_);
}

void NamingForm::_update_scroll_height()
{
    if (batch_depth_ > 0) {
        pending_scroll_ = true;
        return;
    }
    fields->show_list(_field_count() > 0);
    // The fit waits for the next pass of the event loop, when the code that changed the rows has
    // finished. Several calls in a row queue several fits, and a fit still waiting is dropped if
    // the form is destroyed.
    QTimer::singleShot(0, this, &NamingForm::_fit_window_height);
}

void NamingForm::_fit_window_height()
{
    const int limit = window_height_limit();
    // Measuring from the base height and not from the current one keeps repeated fits from adding
    // the rows' height again and again.
    const int base = _base_window_h ? *_base_window_h : window_->height();
    int target = base;
    // Without fields the list takes no height and the window goes back to its base height.
    if (_field_count() == 0) {
        fields->set_list_heights(0, 0);
    } else {
        // The rows get up to half the limit; beyond that they scroll in their list.
        const int scroll_h = std::min(fields->rows_height(), limit / 2);
        fields->set_list_heights(scroll_h, scroll_h);
        lay_out(window_);
        // The chip bars may have grown since the base height was taken (a preset's
        // chips): the window grows for them too, up to the limit.
        target = std::min(std::max(base + scroll_h, window_->sizeHint().height()), limit);
    }
    // Needed in the empty case too: a minimum size left over from the taller list would keep the
    // resize from shrinking the window.
    lay_out(window_);
    window_->resize(window_->width(), target);
    keep_on_screen(window_);
}

// The counterpart of apply_preset: it holds the chip layout and the fields with their settings,
// but not the values typed into the project, version or language inputs.
PresetRecord NamingForm::preset_record() const
{
    PresetRecord record;
    record.active = naming_builder->get_active_elements();
    record.inactive = naming_builder->get_inactive_elements();
    record.custom = fields->custom_entries();
    record.iterators = fields->iterator_entries();
    return record;
}

// Replaces all fields and the chip layout with those of the preset. The order matters: old fields
// go first, then the preset's fields are added, and only then are the chips placed, because
// set_elements leaves out ids the registry does not know yet.
void NamingForm::apply_preset(const PresetRecord& record)
{
    // One registry change, one fit of the field rows and one settings change for the
    // whole preset: loading stays linear in the number of fields.
    const UpdateBatch batch(*this);
    FieldsSection& section = *fields;
    section.remove_all_fields();
    for (const auto& [id, e] : record.custom) {
        // A stored colour that is not a hex colour is replaced by the next one for this kind of
        // field, so the field still loads.
        const std::string colour = is_hex_colour(e.color) ? e.color : section.colours().next(FieldKind::Custom);
        section.add_loaded_custom_field(id, e.name, colour, e.value);
    }
    for (const auto& [id, e] : record.iterators) {
        FieldsSection::IteratorArgs args;
        args.id = id;
        args.name = e.name;
        args.colour = is_hex_colour(e.color) ? e.color : section.colours().next(FieldKind::Iterator);
        args.prefix = e.settings.prefix;
        args.format = e.settings.format;
        args.start = e.settings.start;
        args.per_track = e.settings.per_track;
        args.place_chip = false;
        section.add_iterator_field(args);
    }
    naming_builder->set_elements(record.active, record.inactive);
    // Inside the batch this only sets the pending flag, so an initialized form reports the loaded
    // preset even if no other step raised a change.
    on_settings_changed();
}

} // namespace mql
