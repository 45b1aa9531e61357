/*
 * Marks the inputs of one naming element by switching their style sheets. Registration stores a
 * normal and a highlighted sheet for each widget, so apply() only swaps ready-made strings when
 * the highlight moves. restyle() computes both again from the registry or the widget's own
 * callback and keeps the current highlight. highlighted_ ties these together: it decides which
 * sheet a widget gets on registration and on restyling.
 */
#include "naming/ui/element_highlighter.h"

#include "naming/element_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mql {

ElementHighlighter::ElementHighlighter(const ElementRegistry& registry, QObject* parent)
    : QObject(parent), registry_(registry)
{
}

// An alpha of 0 selects the fixed dark background, anything above it the element's colour. The
// casts also match subclasses, so an AutoWidthComboBox is styled as a combo box.
QString ElementHighlighter::widget_style(const std::string& element_id, double alpha, QWidget* widget) const
{
    const QString bg = alpha > 0 ? registry_.rgba(element_id, alpha) : QStringLiteral("#2d2d2d");
    if (qobject_cast<QLabel*>(widget))
        return QStringLiteral("background: %1; border-radius: 3px; padding: 2px 4px; color: #d4d4d4;").arg(bg);
    // Disabled inputs keep the application's disabled look.
    if (qobject_cast<QComboBox*>(widget))
        return QStringLiteral("QComboBox { background: %1; border: 1px solid #696969; border-radius: 4px; "
                              "padding: 4px 8px; color: #d4d4d4; } "
                              "QComboBox:disabled { background: #252525; color: #555; border-color: #333; }")
            .arg(bg);
    if (qobject_cast<QLineEdit*>(widget))
        return QStringLiteral("QLineEdit { background: %1; border: 1px solid #696969; border-radius: 4px; "
                              "padding: 4px; color: #d4d4d4; } "
                              "QLineEdit:disabled { background: #252525; color: #555; border-color: #333; }")
            .arg(bg);
    // Buttons and check boxes show no highlight; their disabled colour is restated
    // because a widget's own rule outranks the application's :disabled rule.
    if (qobject_cast<QPushButton*>(widget))
        return QStringLiteral("QPushButton { color: #d4d4d4; } QPushButton:disabled { color: #666; }");
    if (qobject_cast<QCheckBox*>(widget))
        return QStringLiteral("QCheckBox { color: #d4d4d4; } QCheckBox:disabled { color: #555; }");
    return QStringLiteral("QWidget { color: #d4d4d4; } QWidget:disabled { color: #555; }");
}

void ElementHighlighter::add(const std::string& element_id, const std::vector<QWidget*>& widgets)
{
    // Creates the list on first use; a later call with the same id appends to it.
    std::vector<ElementWidget>& list = widgets_[element_id];
    for (QWidget* w : widgets) {
        const QString normal = widget_style(element_id, 0, w);
        const QString lit = widget_style(element_id, 0.8, w);
        // A widget registered while its element is highlighted comes up lit without waiting for
        // apply().
        w->setStyleSheet(highlighted_ == element_id ? lit : normal);
        // The empty last member tells restyle() to use widget_style() for this widget.
        list.push_back(ElementWidget{w, normal, lit, {}});
    }
}

void ElementHighlighter::add_styled(const std::string& element_id, QWidget* widget, StyleFor style)
{
    const QString normal = style(false);
    const QString lit = style(true);
    widget->setStyleSheet(highlighted_ == element_id ? lit : normal);
    // The callback is moved away here, so both sheets have to be computed before this line.
    widgets_[element_id].push_back(ElementWidget{widget, normal, lit, std::move(style)});
}

// Leaves the widgets' current sheets and highlighted_ alone, so inputs added again under a still
// highlighted id start lit.
void ElementHighlighter::remove(const std::string& element_id) { widgets_.erase(element_id); }

void ElementHighlighter::apply(const std::optional<std::string>& element_id)
{
    // Kept because the old element must get its normal look back. Moving from one element to
    // another styles two groups; passing nullopt styles only the former one.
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
            // Compares only the sheet now showing, and before the stored ones are overwritten. A
            // change in the other sheet is just saved for the next apply(), which spares the
            // widget a needless restyle.
            const bool changed = lit ? highlight != ew.highlight_style : normal != ew.normal_style;
            ew.normal_style = normal;
            ew.highlight_style = highlight;
            if (changed) ew.widget->setStyleSheet(lit ? highlight : normal);
        }
    }
}

} // namespace mql
