#include "ui/look.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPalette>
#include <QStyleFactory>
#include <QVersionNumber>

namespace mql {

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
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QPalette pal = app.palette();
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
}

QString focus_ring_rule(const QString& selector, const QString& padding)
{
    QString rule = QStringLiteral("%1:focus { border: 2px solid %2;").arg(selector, QLatin1String(FOCUS_RING_COLOUR));
    if (!padding.isEmpty()) rule += QStringLiteral(" padding: %1;").arg(padding);
    return rule + QStringLiteral(" }");
}

} // namespace mql
