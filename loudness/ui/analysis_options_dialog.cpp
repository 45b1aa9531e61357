/*
 * Builds the modal dialog in which the user picks delivery standards and the number of clips
 * analysed in parallel. The constructor makes one check box per entry of DELIVERY_STANDARDS, sets
 * the defaults and then lets _load put a saved choice over them. get_opts turns the current widget
 * state into options, and save_opts writes the options it is given to the path _load reads from.
 * The two buttons just close the dialog as accepted or rejected; saving is a separate call.
 */
#include "loudness/ui/analysis_options_dialog.h"

#include "ui/look.h"

#include "loudness/standards.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace mql {

namespace {

// Less both margins this leaves 380 - 2 * 22 = 336 pixels for the content, the width the note's
// height is computed for.
constexpr int DIALOG_WIDTH = 380;
constexpr int MARGIN = 22;

// The @ names are not Qt style sheet syntax, so these sheets go through look_sheet first. They are
// built once, during static initialisation.
const QString TITLE_STYLE = look_sheet("QLabel { font-size: 14px; font-weight: bold; color: @text; }");
const QString SUBTITLE_STYLE = look_sheet("QLabel { font-size: 11px; color: @text_quiet; }");
const QString SECTION_STYLE = look_sheet("QLabel { font-size: 10px; color: @text_dim; letter-spacing: 0.5px; margin-top: 6px; }");
const QString NOTE_STYLE = look_sheet("QLabel { font-size: 10px; color: @text_quiet; }");
const QString ROW_LABEL_STYLE = look_sheet("QLabel { font-size: 12px; color: @text; }");
const QString SEPARATOR_STYLE = look_sheet("QFrame { color: @border; background-color: @border; border: none; }");
const QString CHECK_STYLE = look_sheet("QCheckBox { font-size: 12px; color: @text; spacing: 6px; }"
    "QCheckBox::indicator { width: 14px; height: 14px; border-radius: 3px; }"
    "QCheckBox::indicator:unchecked { background-color: @base; border: 1px solid @outline; }"
    "QCheckBox::indicator:checked { background-color: @progress; border: 1px solid @progress; }");
const QString RUN_STYLE = look_sheet("QPushButton { background-color: @progress; color: white; font-weight: bold; border: none; border-radius: 4px;"
    " padding: 6px 16px; }"
    "QPushButton:hover { background-color: @progress_hover; }");
const QString CANCEL_STYLE = look_sheet("QPushButton { background-color: @hover; color: @text_soft; border: none; border-radius: 4px; padding: 6px 16px; }"
    "QPushButton:hover { background-color: @border_strong; }");

// The newline separates the paragraphs note_label builds. The arrows are non-ASCII, so the text
// has to be read with fromUtf8.
const char* const NOTE_TEXT = "     Measurements are chosen automatically based on selected standards.\n"
                              "     (Netflix / Amazon \u2192 Dialogue-gated LUFS, Cinema Trailer \u2192 Leq(m))";

// Plain text keeps QLabel from guessing that a string is markup. The label has no parent yet; the
// dialog takes ownership through the layout it is added to.
QLabel* label(const QString& text, const QString& style, const char* name) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The note's lines begin with five spaces; a line that wraps carries on under
// the text, not under the spaces, so the note stays one indented block.
QLabel* note_label() {
    auto* note = label(QString(), NOTE_STYLE, "note");
    note->setWordWrap(true);
    // Applies the style sheet's font now; otherwise the indent would be measured in the default
    // font rather than the 10px one.
    note->ensurePolished();
    const int indent = QFontMetrics(note->font()).horizontalAdvance(QStringLiteral("     "));
    QString html;
    for (const QString& line : QString::fromUtf8(NOTE_TEXT).split(QLatin1Char('\n'))) {
        // The negative text-indent cancels the margin for the first line. If five spaces measure
        // 15 pixels, that line starts at 0 and its spaces carry the text to 15, where wrapped
        // lines start too. pre-wrap keeps the spaces from collapsing.
        html += QStringLiteral("<p style=\"margin: 0; white-space: pre-wrap; margin-left: %1px; text-indent: -%1px;\">%2</p>")
                    .arg(indent)
                    .arg(line.toHtmlEscaped());
    }
    // label() set plain text, which would show the tags literally.
    note->setTextFormat(Qt::RichText);
    note->setText(html);
    // Gives assistive tools the wording without the HTML.
    note->setAccessibleName(QString::fromUtf8(NOTE_TEXT));
    return note;
}

QPushButton* button(const QString& text, const QString& style, const char* name) {
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(text);
    b->setStyleSheet(style);
    // Push buttons in a QDialog are auto-default, so a focused Cancel would take the Enter key.
    // With this off, Enter goes to the button marked as default, Run Analysis.
    b->setAutoDefault(false);
    return b;
}

} // namespace

AnalysisOptionsDialog::AnalysisOptionsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Analysis Options"));
    setModal(true);
    setFixedWidth(DIALOG_WIDTH);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
    layout->setSpacing(8);

    layout->addWidget(label(QStringLiteral("Loudness Analysis Options"), TITLE_STYLE, "title"));
    layout->addWidget(label(QStringLiteral("Select which compliance standards to check."), SUBTITLE_STYLE, "subtitle"));
    layout->addSpacing(6);

    layout->addWidget(label(QStringLiteral("STANDARDS & REFERENCE PROFILES"), SECTION_STYLE, "standards_heading"));
    for (const auto& [name, spec] : DELIVERY_STANDARDS) {
        const QString text = QString::fromStdString(_standard_display_label(name));
        auto* box = new QCheckBox(text);
        // The object name is the table key, while the visible text is the display label:
        // "Broadcast US" is shown as "US Broadcast / ATSC A/85".
        box->setObjectName(QString::fromStdString(name));
        box->setAccessibleName(text);
        box->setStyleSheet(CHECK_STYLE);
        box->setChecked(true);
        layout->addWidget(box);
        // Keeps the key beside the box, in table order, for get_opts, standard_box and _load. The
        // dialog owns the box; this pointer does not.
        boxes_.emplace_back(name, box);
    }

    QLabel* note = note_label();
    layout->addWidget(note);

    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("separator"));
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(SEPARATOR_STYLE);
    auto* line_box = new QVBoxLayout;
    line_box->setContentsMargins(0, 4, 0, 4);
    line_box->addWidget(line);
    layout->addLayout(line_box);

    layout->addWidget(label(QStringLiteral("PERFORMANCE"), SECTION_STYLE, "performance_heading"));
    auto* workers_row = new QHBoxLayout;
    auto* workers_label = label(QStringLiteral("Analyse clips in parallel:"), ROW_LABEL_STYLE, "workers_label");
    workers_ = new QSpinBox;
    workers_->setObjectName(QStringLiteral("max_workers"));
    workers_->setAccessibleName(QStringLiteral("Clips analysed in parallel"));
    // The range has to come before the value, because QSpinBox clamps a value to the range in
    // force. _load also reads the maximum set here.
    workers_->setRange(1, max_workers_limit());
    workers_->setValue(default_max_workers());
    workers_label->setBuddy(workers_);
    workers_row->addWidget(workers_label);
    workers_row->addWidget(workers_);
    workers_row->addStretch();
    layout->addLayout(workers_row);

    layout->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = button(QStringLiteral("Cancel"), CANCEL_STYLE, "cancel");
    run_ = button(QStringLiteral("Run Analysis"), RUN_STYLE, "run_analysis");
    run_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(run_);
    layout->addLayout(buttons);
    // Taller than needed: the rows stay together at the top.
    layout->addStretch(1);
    // The width is fixed, so the wrapped note's height is known: the dialog's
    // minimum keeps both of its lines whole.
    note->setMinimumHeight(note->heightForWidth(DIALOG_WIDTH - 2 * MARGIN));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(run_, &QPushButton::clicked, this, &QDialog::accept);

    // Has to come last: it needs the boxes and the spin box, and its values replace the defaults
    // set above.
    _load();
}

// Expects the table key, not the display label; any other name gives null.
QCheckBox* AnalysisOptionsDialog::standard_box(const std::string& name) const {
    for (const auto& [n, box] : boxes_)
        if (n == name) return box;
    return nullptr;
}

// Ticked keys are passed in table order. With no box ticked the list is empty and is handed on as
// it is.
AnalysisOptions AnalysisOptionsDialog::get_opts() const {
    std::vector<std::string> ticked;
    for (const auto& [name, box] : boxes_)
        if (box->isChecked()) ticked.push_back(name);
    return derive_analysis_options(ticked, workers_->value());
}

// Writes opts, not the state of the widgets; pass the result of get_opts to keep what the user
// sees.
void AnalysisOptionsDialog::save_opts(const AnalysisOptions& opts) {
    save_analysis_opts(opts, analysis_opts_path());
}

// Restores the saved choice; a missing or unusable file keeps the defaults.
void AnalysisOptionsDialog::_load() {
    const auto restored = load_analysis_opts(analysis_opts_path(), workers_->maximum(), default_max_workers());
    if (!restored) return;
    // Ticks are matched by position up to the shorter list. Given five ticks for seven boxes, the
    // last two would stay checked from the constructor.
    for (std::size_t i = 0; i < boxes_.size() && i < restored->ticked.size(); ++i)
        boxes_[i].second->setChecked(restored->ticked[i]);
    // The spin box clamps this to its own range, 1 to max_workers_limit().
    workers_->setValue(restored->max_workers);
}

} // namespace mql
