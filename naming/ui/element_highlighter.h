#pragma once
// The inputs tied to naming elements, and their highlight: while an element is
// the highlighted one, every input tied to it shows the element's colour; the
// styles follow colour changes of the registry.
#include <QObject>
#include <QString>

#include "base/ordered_map.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace mql {

class ElementRegistry;

class ElementHighlighter : public QObject {
    Q_OBJECT
public:
    // A widget with styles of its own: `style(lit)` gives its normal and its highlight style.
    using StyleFor = std::function<QString(bool lit)>;

    explicit ElementHighlighter(const ElementRegistry& registry, QObject* parent = nullptr);

    // Style text of an input tied to `element_id`: its colour at `alpha` (0: #2d2d2d).
    QString widget_style(const std::string& element_id, double alpha, QWidget* widget) const;
    // Ties inputs to an element; they take the current highlight at once.
    void add(const std::string& element_id, const std::vector<QWidget*>& widgets);
    void add_styled(const std::string& element_id, QWidget* widget, StyleFor style);
    void remove(const std::string& element_id);
    // Lights the inputs of `element_id` (none: every input plain).
    void apply(const std::optional<std::string>& element_id);
    const std::optional<std::string>& highlighted() const { return highlighted_; }
    // Element colours may have changed: recomputes every style and shows it again.
    void restyle();

private:
    struct ElementWidget {
        QWidget* widget;
        QString normal_style;
        QString highlight_style;
        StyleFor style;  // set for widgets with styles of their own
    };
    const ElementRegistry& registry_;
    OrderedMap<std::string, std::vector<ElementWidget>> widgets_;
    std::optional<std::string> highlighted_;
};

} // namespace mql
