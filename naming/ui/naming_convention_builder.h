#pragma once
// The "Naming Convention" group: the active bar (element order of every
// composed name), the inactive bar (parked elements) and the sample-name line.
#include <QGroupBox>

#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace mql {

class ElementRegistry;
class NamingBar;

class NamingConventionBuilder : public QGroupBox {
    Q_OBJECT
public:
    // The bars read labels and colours from `registry`.
    explicit NamingConventionBuilder(const ElementRegistry& registry, QWidget* parent = nullptr);

    std::vector<std::string> get_active_elements() const;
    std::vector<std::string> get_inactive_elements() const;
    // Both bars anew (a preset's layout). Ids the registry does not know are left
    // out; an id named twice, or in both lists, takes its first place: an element
    // sits in one bar only.
    void set_elements(const std::vector<std::string>& active, const std::vector<std::string>& inactive);
    bool is_active(const std::string& element_id) const;
    // A new element's chip at the end of the active bar.
    void activate(const std::string& element_id);
    // The element's chip out of whichever bar holds it.
    void remove_element(const std::string& element_id);
    void update_preview(const QString& sample_name);
    void set_highlighted_chip(const std::optional<std::string>& element_id);

signals:
    void changed();
    void chip_clicked(const QString& element_id);

private:
    const ElementRegistry& registry_;
    NamingBar* active_bar = nullptr;
    NamingBar* inactive_bar = nullptr;
    QLabel* sample_label = nullptr;
};

} // namespace mql
