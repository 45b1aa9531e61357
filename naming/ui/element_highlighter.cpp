/*
 * Keeps, for each element id, the widgets tied to it together with a ready normal and highlight
 * style, and switches between the two as the highlighted element changes. Widgets join through
 * `add`, with styles built here by widget type, or through `add_styled`, with a callback that
 * builds them. `apply` swaps the stored texts, while `restyle` rebuilds them after a colour
 * change. The lists hold plain pointers that both methods dereference, so an element has to be
 * removed before its widgets are destroyed.
 */
#include "naming/ui/element_highlighter.h"

#include "ui/look.h"

#include "naming/element_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mql {

namespace {

// Styling a widget again costs as much as the first time (a combo box builds its
// popup anew): a widget that already has the style keeps it.
void set_style(QWidget* widget, const QString& style)
{
    if (widget->styleSheet() != style) widget->setStyleSheet(style);
}

} // namespace

ElementHighlighter::ElementHighlighter(const ElementRegistry& registry, QObject* parent)
    : QObject(parent), registry_(registry)
{
}

QString ElementHighlighter::widget_style(const std::string& element_id, double alpha, QWidget* widget) const
{
    // An alpha of 0 means the plain look, which ignores the element's colour. Theme names are
    // resolved by `look_sheet` first and the background is filled into %1 afterwards.
    const QString bg = alpha > 0 ? registry_.rgba(element_id, alpha) : look_sheet("@button");
    if (qobject_cast<QLabel*>(widget))
        return look_sheet("background: %1; border-radius: 3px; padding: 2px 4px; color: @text;").arg(bg);
    // Disabled inputs keep the application's disabled look.
    if (qobject_cast<QComboBox*>(widget))
        return look_sheet("QComboBox { background: %1; border: 1px solid @outline; border-radius: 4px; "
                              "padding: 4px 8px; color: @text; } "
                              "QComboBox:disabled { background: @base; color: @line; border-color: @hover; }")
            .arg(bg);
    if (qobject_cast<QLineEdit*>(widget))
        return look_sheet("QLineEdit { background: %1; border: 1px solid @outline; border-radius: 4px; "
                              "padding: 4px; color: @text; } "
                              "QLineEdit:disabled { background: @base; color: @line; border-color: @hover; }")
            .arg(bg);
    // Buttons and check boxes show no highlight; their disabled colour is restated
    // because a widget's own rule outranks the application's :disabled rule.
    if (qobject_cast<QPushButton*>(widget))
        return look_sheet("QPushButton { color: @text; } QPushButton:disabled { color: @text_faint; }");
    if (qobject_cast<QCheckBox*>(widget))
        return look_sheet("QCheckBox { color: @text; } QCheckBox:disabled { color: @line; }");
    return look_sheet("QWidget { color: @text; } QWidget:disabled { color: @line; }");
}

void ElementHighlighter::add(const std::string& element_id, const std::vector<QWidget*>& widgets)
{
    std::vector<ElementWidget>& list = widgets_[element_id];
    for (QWidget* w : widgets) {
        const QString normal = widget_style(element_id, 0, w);
        const QString lit = widget_style(element_id, 0.8, w);
        // Compares an optional with a string, so it is false when nothing is highlighted.
        set_style(w, highlighted_ == element_id ? lit : normal);
        list.push_back(ElementWidget{w, normal, lit, {}});
    }
}

void ElementHighlighter::add_styled(const std::string& element_id, QWidget* widget, StyleFor style)
{
    const QString normal = style(false);
    const QString lit = style(true);
    set_style(widget, highlighted_ == element_id ? lit : normal);
    // The callback is moved only after both calls above; it is kept so that `restyle` can ask it
    // again.
    widgets_[element_id].push_back(ElementWidget{widget, normal, lit, std::move(style)});
}

// Leaves the widgets' current style and `highlighted_` as they are, so inputs added later under
// the same id light up at once if it is still the highlighted one.
void ElementHighlighter::remove(const std::string& element_id) { widgets_.erase(element_id); }

void ElementHighlighter::apply(const std::optional<std::string>& element_id)
{
    // Copied before the overwrite, because the loop needs the old id to know which inputs to put
    // back. Going from "date" to "custom_1" restyles those two and skips the rest.
    const std::optional<std::string> was = highlighted_;
    highlighted_ = element_id;
    for (const auto& [id, widgets] : widgets_) {
        const bool lit = element_id && *element_id == id;
        // Only the inputs whose look changes are styled again.
        if (!lit && !(was && *was == id)) continue;
        for (const ElementWidget& ew : widgets) ew.widget->setStyleSheet(lit ? ew.highlight_style : ew.normal_style);
    }
}

void ElementHighlighter::restyle()
{
    for (auto& [id, widgets] : widgets_) {
        const bool lit = highlighted_ && *highlighted_ == id;
        for (ElementWidget& ew : widgets) {
            const QString normal = ew.style ? ew.style(false) : widget_style(id, 0, ew.widget);
            const QString highlight = ew.style ? ew.style(true) : widget_style(id, 0.8, ew.widget);
            // Only the variant now on screen decides whether the widget is touched. A new colour
            // for an unlit element just updates its stored highlight style, which `apply` uses
            // later.
            const bool changed = lit ? highlight != ew.highlight_style : normal != ew.normal_style;
            ew.normal_style = normal;
            ew.highlight_style = highlight;
            if (changed) ew.widget->setStyleSheet(lit ? highlight : normal);
        }
    }
}

} // namespace mql
