/*
 * Holds the application's dark colours and turns them into Qt colours, brushes, style sheets and a
 * palette. Widgets name a colour by its role: look_colour returns one colour, while look_sheet
 * replaces each known "@role" in a style sheet, and the tone functions build on look_colour.
 * apply_look sets up the whole application in order: style, palette, application style sheet,
 * focus ring. The role table is shared by the lookups and is not changed once built.
 */
#include "ui/look.h"

#include "ui/focus_ring.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPalette>
#include <QStyleFactory>
#include <QVersionNumber>

#include <map>

namespace mql {

namespace {

// Role -> colour; one place for every colour a widget shows.
const std::map<QString, QString>& palette_roles()
{
    // Built on first use, so the table is ready even for sheets made during static initialisation.
    // Keys may hold only lower-case letters and '_', or look_sheet cannot name them: "@grey2"
    // would be read as "grey". Some roles share a value, such as line and text_off, yet each can
    // be changed without touching the other.
    static const std::map<QString, QString> roles{
    {"window", "#1e1e1e"},
    {"base", "#252525"},
    {"button", "#2d2d2d"},
    {"hover", "#333333"},
    {"panel", "#2a2a2a"},
    {"dark", "#1a1a1a"},
    {"darker", "#181818"},
    {"darkest", "#161616"},
    {"border", "#3a3a3a"},
    {"border_strong", "#444444"},
    {"border_mid", "#4a4a4a"},
    {"line", "#555555"},
    {"outline", "#696969"},
    {"white", "#ffffff"},
    {"text", "#d4d4d4"},
    {"text_soft", "#cccccc"},
    {"text_mid", "#c8c8c8"},
    {"text_light", "#bbbbbb"},
    {"text_grey", "#a0a0a0"},
    {"text_muted", "#9a9a9a"},
    {"text_quiet", "#999999"},
    {"placeholder", "#8a8a8a"},
    {"text_dim", "#888888"},
    {"text_low", "#777777"},
    {"text_lower", "#606060"},
    {"text_faint", "#666666"},
    {"text_off", "#555555"},
    {"accent", "#569cd6"},
    {"accent_hover", "#7ab8f5"},
    {"accent_strong", "#0066cc"},
    {"accent_deep", "#004488"},
    {"highlight", "#3a5a8a"},
    {"focus", "#5aa0ff"},
    {"link_dim", "#4a8ac4"},
    {"existing", "#5588bb"},
    {"lavender", "#a88db1"},
    {"plum", "#7a4a50"},
    {"go", "#2a6a2a"},
    {"go_hover", "#3a8a3a"},
    {"go_border", "#2a5a2a"},
    {"go_ground", "#1a2a1a"},
    {"go_text", "#66aa66"},
    {"ok", "#4caf50"},
    {"ok_ground", "#1a3a1a"},
    {"pass", "#55cc66"},
    {"news_text", "#88cc88"},
    {"news_link", "#aaffaa"},
    {"moss", "#88aa88"},
    {"progress", "#2a6a9a"},
    {"progress_hover", "#3a8aba"},
    {"selection", "#2a4a6a"},
    {"sort_ground", "#1a1a2a"},
    {"sort_text", "#6688cc"},
    {"sort_border", "#2a3a6a"},
    {"tree_selected", "#2a3a4a"},
    {"menu_selected", "#3a4a5a"},
    {"info_ground", "#1a2a3a"},
    {"fail", "#cc5555"},
    {"fail_ground", "#3a1a1a"},
    {"danger", "#cc4444"},
    {"danger_soft", "#cc6666"},
    {"danger_border", "#553333"},
    {"danger_border_dark", "#552222"},
    {"danger_off", "#7a4d4d"},
    {"danger_off_border", "#4a3535"},
    {"alert", "#ff7070"},
    {"alert_ground", "#5a1a1a"},
    {"alert_strong", "#ff6666"},
    {"alert_strong_ground", "#551a1a"},
    {"error_ground", "#2a1a1a"},
    {"error_text", "#cc7777"},
    {"error_border", "#664444"},
    {"error_field", "#1a0a0a"},
    {"toggle_off", "#cc4444"},
    {"waiting", "#e8a030"},
    {"warn", "#ffd60a"},
    {"warn_ground", "#7a5c00"},
    {"orange", "#cc8844"},
    };
    return roles;
}

} // namespace

// An unknown role gives an invalid QColor without any message, unlike look_sheet, which warns.
QColor look_colour(const QString& role)
{
    const auto& roles = palette_roles();
    const auto it = roles.find(role);
    return it == roles.end() ? QColor() : QColor(it->second);
}

// Copies the text between tokens unchanged and puts the colour in place of each token, so "color:
// @text;" becomes "color: #d4d4d4;". Inserted colours are not scanned again.
QString look_sheet(const QString& sheet)
{
    // "@name" (lower-case letters and '_') names a colour role. A plain scan,
    // not a regular expression: sheets are made during static initialisation,
    // and no pattern may be compiled before main() chooses Qt's engine for
    // them (configure_regexp_engine).
    const auto& roles = palette_roles();
    const auto is_name = [](QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_'); };
    QString out;
    out.reserve(sheet.size());
    const qsizetype n = sheet.size();
    qsizetype at = 0;
    while (at < n) {
        const qsizetype token = sheet.indexOf(QLatin1Char('@'), at);
        if (token < 0) break;
        // Takes the longest run of name characters, so "@text_soft" is never read as "@text"
        // followed by "_soft". A digit, a hyphen or a capital ends the name.
        qsizetype end = token + 1;
        while (end < n && is_name(sheet[end])) ++end;
        out += QStringView(sheet).mid(at, token - at);
        // The '@' is kept as plain text and the scan goes on right behind it: "@@text" gives
        // "@#d4d4d4".
        if (end == token + 1) { // a lone '@'
            out += QLatin1Char('@');
            at = end;
            continue;
        }
        const QString name = sheet.mid(token + 1, end - token - 1);
        const auto role = roles.find(name);
        if (role != roles.end()) {
            out += role->second;
        } else {
            // Warns once per run, for the first unknown role met; later ones pass silently. The
            // token stays in the sheet as written, '@' included.
            static bool said = false;
            if (!said) qWarning("look: no colour role \"%s\"", qPrintable(name));
            said = true;
            out += QStringView(sheet).mid(token, end - token);
        }
        at = end;
    }
    // The rest after the last token, or the whole sheet when it has no '@'.
    out += QStringView(sheet).mid(at);
    return out;
}

// The tone as a fixed lower-case word. This is not always a colour role: "missing" has no entry in
// the table, so use tone_colour_name for a colour.
QString tone_name(Tone tone)
{
    switch (tone) {
    case Tone::Pass: return QStringLiteral("pass");
    case Tone::Fail: return QStringLiteral("fail");
    case Tone::Existing: return QStringLiteral("existing");
    case Tone::Missing: return QStringLiteral("missing");
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets compilers
    // point out a tone that was added but not handled.
    return {};
}

// The tone's text colour as "#rrggbb", ready for a style sheet. Missing borrows the danger_soft
// role, while the other tones have a role of their own name.
QString tone_colour_name(Tone tone)
{
    switch (tone) {
    case Tone::Pass: return look_colour(QStringLiteral("pass")).name();
    case Tone::Fail: return look_colour(QStringLiteral("fail")).name();
    case Tone::Existing: return look_colour(QStringLiteral("existing")).name();
    case Tone::Missing: return look_colour(QStringLiteral("danger_soft")).name();
    }
    return {};
}

QBrush tone_foreground(Tone tone) { return QBrush(QColor(tone_colour_name(tone))); }

// Only Pass and Fail have a ground colour. Existing and Missing return an empty brush, which
// paints nothing, so they differ by text colour alone.
QBrush tone_background(Tone tone)
{
    switch (tone) {
    case Tone::Pass: return QBrush(look_colour(QStringLiteral("ok_ground")));
    case Tone::Fail: return QBrush(look_colour(QStringLiteral("fail_ground")));
    case Tone::Existing:
    case Tone::Missing: return {};
    }
    return {};
}

// Colours are written out here and do not pass through look_sheet, so a change in the role table
// has to be repeated in this text and in apply_look's palette. The placeholder rule must stay on
// its own line exactly as spelled: apply_look removes it by matching the full text, line break
// included.
const char* const APP_STYLE_SHEET = R"(
QMainWindow, QWidget { background-color: #1e1e1e; color: #d4d4d4; }
QGroupBox { border: 1px solid #3a3a3a; border-radius: 6px; margin-top: 6px; padding-top: 10px; color: #d4d4d4; }
QGroupBox::title { color: #569cd6; padding: 0 4px; }
QLineEdit, QComboBox { background-color: #2d2d2d; border: 1px solid #696969; border-radius: 4px; padding: 4px 8px; color: #d4d4d4; }
QLineEdit { placeholder-text-color: #8A8A8A; }
QLineEdit:disabled, QComboBox:disabled { background-color: #252525; color: #555; border-color: #333; }
QComboBox QAbstractItemView { background-color: #252525; color: #d4d4d4; border: none; outline: none; selection-background-color: #3a3a3a; selection-color: #d4d4d4; }
QComboBoxPrivateContainer { background: #252525; border: 1px solid #696969; }
QPushButton { background-color: #2d2d2d; border: 1px solid #555; border-radius: 4px; padding: 6px 12px; color: #d4d4d4; }
QPushButton:disabled { background-color: #333; color: #666; border: 1px solid #444; }
QPushButton:hover { background-color: #3a3a3a; border-color: #666; }
QCheckBox { color: #d4d4d4; }
QCheckBox:disabled { color: #555; }
QLabel { color: #d4d4d4; }
QDateEdit { background-color: #2d2d2d; border: 1px solid #696969; border-radius: 4px; padding: 4px; color: #d4d4d4; }
QDateEdit:disabled { background-color: #252525; color: #555; border-color: #333; }
QScrollArea { border: none; }
QToolTip { background-color: #2a2a2a; color: #d4d4d4; border: 1px solid #555; border-radius: 4px; padding: 6px 8px; font-size: 12px; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 10px; border: none; background: transparent; }
QComboBox::down-arrow { image: url(:/look/arrow-down.png); width: 8px; height: 5px; }
QComboBox::down-arrow:disabled { image: url(:/look/arrow-down-disabled.png); }
QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid #696969; border-radius: 3px; background-color: #2d2d2d; }
QCheckBox::indicator:checked { image: url(:/look/check.png); }
QCheckBox::indicator:disabled { background-color: #252525; border-color: #333; }
QCheckBox::indicator:checked:disabled { image: url(:/look/check-disabled.png); }
QMenuBar::item:selected, QMenuBar::item:pressed { background-color: #3a5a8a; color: #ffffff; }
QMenu { background-color: #252525; color: #d4d4d4; border: 1px solid #555; padding: 4px 0px; }
QMenu::item { background-color: transparent; padding: 5px 24px 5px 16px; }
QMenu::item:selected { background-color: #3a5a8a; color: #ffffff; }
QMenu::item:disabled { color: #666; }
QMenu::separator { height: 1px; background-color: #3a3a3a; margin: 4px 8px; }
)";

void apply_look(QApplication& app)
{
    // Fusion is drawn by Qt itself rather than by the platform, so it follows the palette set
    // below on every system. The application takes ownership of the style object.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // Read after the style is set; roles not named below keep the value they have here.
    QPalette pal = app.palette();
    // Setting a colour without a group covers active, inactive and disabled alike, so the greyed
    // look of disabled controls comes from the style sheet's :disabled rules.
    const auto set = [&pal](QPalette::ColorRole role, const char* colour) {
        pal.setColor(role, QColor(QString::fromLatin1(colour)));
    };
    set(QPalette::Window, "#1e1e1e");
    set(QPalette::WindowText, "#d4d4d4");
    set(QPalette::Base, "#252525");
    set(QPalette::AlternateBase, "#2d2d2d");
    set(QPalette::Text, "#d4d4d4");
    set(QPalette::Button, "#2d2d2d");
    set(QPalette::ButtonText, "#d4d4d4");
    set(QPalette::BrightText, "#ffffff");
    set(QPalette::Highlight, "#3a5a8a");
    set(QPalette::HighlightedText, "#ffffff");
    set(QPalette::ToolTipBase, "#2a2a2a");
    set(QPalette::ToolTipText, "#d4d4d4");
    set(QPalette::PlaceholderText, "#8A8A8A");
    set(QPalette::Light, "#3a3a3a");
    set(QPalette::Midlight, "#2d2d2d");
    set(QPalette::Mid, "#252525");
    set(QPalette::Dark, "#1a1a1a");
    set(QPalette::Shadow, "#111111");
    set(QPalette::Link, "#569cd6");
    app.setPalette(pal);

    QString sheet = QString::fromLatin1(APP_STYLE_SHEET);
    // Style sheets learnt placeholder-text-color in Qt 6.5; older runtimes print a
    // warning for every line edit they polish. The palette's PlaceholderText above
    // gives those the same colour.
    if (QLibraryInfo::version() < QVersionNumber(6, 5))
        sheet.remove(QStringLiteral("QLineEdit { placeholder-text-color: #8A8A8A; }\n"));
    app.setStyleSheet(sheet);
    // Does nothing if the ring is already installed, so calling apply_look again does not add a
    // second one.
    install_focus_ring(app);
}

// Builds a rule such as "QLineEdit:focus { border: 2px solid ...; padding: 3px 7px; }". Only the
// end of the selector gets ":focus", so pass a single selector, not a comma-separated list. A
// widget whose own sheet contains ":focus" is skipped by the drawn focus ring, so this border
// takes its place.
QString focus_ring_rule(const QString& selector, const QString& padding)
{
    QString rule = QStringLiteral("%1:focus { border: 2px solid %2;").arg(selector, QLatin1String(FOCUS_RING_COLOUR));
    // Where the unfocused border is 1px, a padding one pixel smaller on each side keeps the text
    // from shifting as the border grows to 2px. Empty leaves the padding to other rules.
    if (!padding.isEmpty()) rule += QStringLiteral(" padding: %1;").arg(padding);
    return rule + QStringLiteral(" }");
}

} // namespace mql
