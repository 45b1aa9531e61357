/*
 * Builds a modal form for the details, logo and content choices of a PDF report, and turns what
 * the user entered into a ReportOptions. The constructor creates the widgets, wires them up and
 * then fills them from the settings file, so the dialog opens with the stored choices. Accepting
 * or cancelling only closes it: the caller reads the form with get_opts() and stores options with
 * save_opts(), which writes to the same path the restore reads. The widgets are the only state in
 * between, so get_opts() reflects whatever they hold at the time of the call.
 */
#include "report/ui/report_settings_dialog.h"

#include "ui/look.h"

#include "report/ui/logo_drop_zone.h"
#include "ui/prompter.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace mql {

namespace {

const QString HEADING_STYLE = look_sheet("QLabel { color: @link_dim; font-size: 9px; font-weight: bold; letter-spacing: 1px; margin-top: 4px; }");
const QString FORM_LABEL_STYLE = look_sheet("QLabel { color: @text_dim; font-size: 11px; }");
const QString SAVE_STYLE = look_sheet("QPushButton { background: @go; color: white; border: none; border-radius: 4px; padding: 6px 14px; }"
    "QPushButton:hover { background: @go_hover; }");

QLabel* heading(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(HEADING_STYLE);
    return label;
}

// The box starts checked, so with no settings file every section offered here is included. The
// object name lets the widget be found with findChild().
QCheckBox* check_box(const QString& text, const char* name) {
    auto* box = new QCheckBox(text);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(text);
    box->setChecked(true);
    return box;
}

QPushButton* button(const QString& text, const char* name) {
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(text);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and a focused one
    // would then take over the Enter key from the dialog's default button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Widgets are created without a parent; adding them to a layout that ends up installed on the
// dialog makes the dialog their owner, so nothing here is deleted by hand.
ReportSettingsDialog::ReportSettingsDialog(Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter) {
    setWindowTitle(QStringLiteral("Report Settings"));
    setModal(true);
    setFixedWidth(460);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    layout->setAlignment(Qt::AlignTop);

    layout->addWidget(heading(QStringLiteral("PREPARED BY")));
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setSpacing(6);
    // Adds one labelled row and returns its edit so the caller can keep the pointer. The buddy
    // link ties the label to the edit for keyboard focus and accessibility.
    auto add_field = [&](const QString& label, const QString& placeholder, const char* name) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(placeholder);
        edit->setAccessibleName(label);
        auto* l = new QLabel(label);
        l->setStyleSheet(FORM_LABEL_STYLE);
        l->setBuddy(edit);
        form->addRow(l, edit);
        return edit;
    };
    author_ = add_field(QStringLiteral("Name"), QStringLiteral("Your name"), "author_name");
    company_ = add_field(QStringLiteral("Company"), QStringLiteral("Company name"), "company");
    address_ = add_field(QStringLiteral("Address"), QStringLiteral("Address"), "address");
    contact_ = add_field(QStringLiteral("Contact"), QStringLiteral("Email / phone"), "contact");
    layout->addLayout(form);

    layout->addWidget(heading(QStringLiteral("COMPANY LOGO")));
    auto* logo_row = new QHBoxLayout;
    logo_zone_ = new LogoDropZone;
    logo_zone_->setObjectName(QStringLiteral("logo_zone"));
    logo_zone_->set_prompter(&prompter_);
    logo_row->addWidget(logo_zone_);
    auto* logo_buttons = new QVBoxLayout;
    auto* browse = button(QStringLiteral("Browse\u2026"), "browse_logo");
    auto* clear = button(QStringLiteral("Clear"), "clear_logo");
    logo_buttons->addWidget(browse);
    logo_buttons->addWidget(clear);
    logo_buttons->addStretch();
    logo_row->addLayout(logo_buttons);
    logo_row->addStretch();
    layout->addLayout(logo_row);
    connect(browse, &QPushButton::clicked, this, &ReportSettingsDialog::_browse_logo);
    connect(clear, &QPushButton::clicked, this, [this] { logo_zone_->set_logo(QString()); });

    layout->addWidget(heading(QStringLiteral("INCLUDE IN REPORT")));
    matrix_ = check_box(QStringLiteral("Compliance overview matrix"), "include_matrix");
    graphs_ = check_box(QStringLiteral("Waveform graphs"), "include_graphs");
    st_ = check_box(QStringLiteral("Short-term loudness overlay on graphs"), "include_st");
    ch_peaks_ = check_box(QStringLiteral("Per-channel peak levels"), "include_ch_peaks");
    paths_ = check_box(QStringLiteral("File paths"), "include_paths");
    for (QCheckBox* b : {matrix_, graphs_, st_, ch_peaks_, paths_}) layout->addWidget(b);
    // The overlay is drawn on the graphs, so its box is greyed out while graphs are off. Only the
    // enabled state changes; the check mark stays, and turning graphs on again brings the earlier
    // choice back.
    connect(graphs_, &QCheckBox::toggled, st_, &QWidget::setEnabled);

    layout->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = button(QStringLiteral("Cancel"), "cancel");
    auto* save = button(QStringLiteral("Save PDF\u2026"), "save_pdf");
    save->setStyleSheet(SAVE_STYLE);
    // Makes Enter in a text field press this button, which works together with auto-default being
    // off on all the buttons.
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);

    // Must come last: it writes into the widgets created above, and the graphs connection has to
    // exist already so that restoring an unchecked graphs box also disables the overlay box.
    _load_settings();
}

void ReportSettingsDialog::_browse_logo() {
    const auto chosen = prompter_.open_file(QStringLiteral("Select Logo"), QString(),
                                            QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
    // A cancelled picker or an empty path leaves the present logo in place; removing it is left to
    // the Clear button.
    if (chosen && !chosen->isEmpty()) logo_zone_->offer_logo(*chosen);
}

// Text fields lose leading and trailing white space, so "  Studio 4 " becomes "Studio 4" and a
// field of blanks becomes empty. The logo path is passed on untrimmed.
ReportOptions ReportSettingsDialog::get_opts() const {
    ReportOptions o;
    o.author_name = author_->text().trimmed().toStdString();
    o.company = company_->text().trimmed().toStdString();
    o.address = address_->text().trimmed().toStdString();
    o.contact = contact_->text().trimmed().toStdString();
    o.logo_path = logo_zone_->path().toStdString();
    o.include_matrix = matrix_->isChecked();
    o.include_graphs = graphs_->isChecked();
    // A disabled overlay box can still be checked, so its state alone is not enough: with graphs
    // off and the overlay checked, the result is false.
    o.include_st = st_->isChecked() && graphs_->isChecked();
    o.include_ch_peaks = ch_peaks_->isChecked();
    o.include_paths = paths_->isChecked();
    return o;
}

// Stores the options it is given, not the form's content; to keep what the user sees, pass the
// result of get_opts().
void ReportSettingsDialog::save_opts(const ReportOptions& opts) {
    save_report_settings(opts, report_settings_path());
}

// Restores the saved choice; a missing or malformed file, or a value of the
// wrong kind, stops the restore there and keeps what is already set.
void ReportSettingsDialog::_load_settings() {
    QFile f(report_settings_path());
    if (!f.open(QIODevice::ReadOnly)) return;
    // The last argument turns parse exceptions off. Malformed text then yields a discarded value,
    // which is not an object, so the next check covers it as well as valid JSON of another kind,
    // such as an array.
    const nlohmann::json j = nlohmann::json::parse(f.readAll().toStdString(), nullptr, false);
    if (!j.is_object()) return;
    const std::pair<const char*, QLineEdit*> texts[] = {
        {"author_name", author_}, {"company", company_}, {"address", address_}, {"contact", contact_}};
    for (const auto& [key, edit] : texts) {
        const auto it = j.find(key);
        // An absent key is not an error: the field is emptied and the loop goes on, unlike a value
        // of the wrong type.
        if (it == j.end()) {
            edit->clear();
            continue;
        }
        // Leaves the whole function, not just the loop. With a number under "company", the name is
        // already restored, while the company, address, contact, logo and all boxes keep their
        // initial state.
        if (!it->is_string()) return;
        edit->setText(QString::fromStdString(it->get<std::string>()));
    }
    if (const auto it = j.find("logo_path"); it != j.end()) {
        if (!it->is_string()) return;
        const QString path = QString::fromStdString(it->get<std::string>());
        // The file may have been moved or deleted since the path was stored; such a path is
        // skipped and the zone keeps its initial state.
        if (!path.isEmpty() && QFileInfo(path).isFile()) logo_zone_->set_logo(path);
    }
    const std::pair<const char*, QCheckBox*> boxes[] = {{"include_matrix", matrix_},
                                                        {"include_graphs", graphs_},
                                                        {"include_st", st_},
                                                        {"include_ch_peaks", ch_peaks_},
                                                        {"include_paths", paths_}};
    // Unchecking graphs_ here fires its toggled signal and disables st_, yet the stored overlay
    // value is still applied, because setChecked() also works on a disabled box.
    for (const auto& [key, box] : boxes) {
        const auto it = j.find(key);
        // A key the file lacks counts as included, the same default that check_box() sets.
        if (it == j.end()) {
            box->setChecked(true);
            continue;
        }
        if (!it->is_boolean()) return;
        box->setChecked(it->get<bool>());
    }
}

} // namespace mql
