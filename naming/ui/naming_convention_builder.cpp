/*
 * Shows two chip bars, each in its own scroll area, above a line with a sample name. The bars
 * themselves hold the element lists and the getters read them back, so there is no second copy to
 * keep in step. Signals of both bars are passed on as the group's own, so an owner connects once
 * and then asks for the lists it needs. A whole layout is set by emptying both bars and filling
 * them again under one shared check for repeated ids.
 */
#include "naming/ui/naming_convention_builder.h"

#include "ui/look.h"

#include "naming/element_registry.h"
#include "naming/ui/naming_bar.h"
#include "ui/fitting_scroll_area.h"
#include "ui/wrap_anywhere_label.h"

#include <QLabel>
#include <QVBoxLayout>

#include <unordered_set>

namespace mql {

namespace {

// A bar shows at most this many lines of chips; beyond that it scrolls, so that a
// preset of many fields never makes the window taller than the screen.
constexpr int MAX_BAR_LINES = 5;

// A bar in a scroll area as tall as the bar's chips, up to MAX_BAR_LINES lines.
FittingScrollArea* bar_area(NamingBar* bar, QWidget* parent)
{
    auto* area = new FittingScrollArea(parent);
    area->set_keeps_height(true);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    area->setWidget(bar);
    area->viewport()->setAutoFillBackground(false);
    area->setMaximumHeight(bar->height_for_lines(MAX_BAR_LINES));
    // Tells the layout around the area that its size hint is out of date; otherwise the area could
    // keep its old height when chips wrap onto another line. Passing `area` as the context ends
    // the connection when the area is destroyed.
    QObject::connect(bar, &NamingBar::needed_height_changed, area, [area] { area->updateGeometry(); });
    return area;
}

} // namespace

NamingConventionBuilder::NamingConventionBuilder(const ElementRegistry& registry, QWidget* parent)
    : QGroupBox(QStringLiteral("Naming Convention"), parent), registry_(registry)
{
    setAccessibleName(title());
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(8, 8, 8, 8);

    auto* active_label = new QLabel(QStringLiteral("Active — drag to reorder:"), this);
    active_label->setStyleSheet(look_sheet("color: @ok; font-size: 10px;"));
    active_bar = new NamingBar(QStringLiteral("active"), registry, this);
    auto* inactive_label = new QLabel(QStringLiteral("Inactive — drag here to disable:"), this);
    inactive_label->setStyleSheet(look_sheet("color: @text_dim; font-size: 10px;"));
    inactive_bar = new NamingBar(QStringLiteral("inactive"), registry, this);
    // Word-wrapped, and wrapped inside a name too long for one line.
    sample_label = new WrapAnywhereLabel(this);
    sample_label->setAccessibleDescription(QStringLiteral("Sample of the composed clip name"));
    sample_label->setStyleSheet(look_sheet("color: @accent; font-size: 9px; font-style: italic;"));

    layout->addWidget(active_label);
    layout->addWidget(bar_area(active_bar, this));
    layout->addWidget(inactive_label);
    layout->addWidget(bar_area(inactive_bar, this));
    layout->addWidget(sample_label);

    for (NamingBar* bar : {active_bar, inactive_bar}) {
        // The fill at the end of this constructor already raises `changed`, but no owner can have
        // connected to this group by then.
        connect(bar, &NamingBar::changed, this, &NamingConventionBuilder::changed);
        connect(bar, &NamingBar::chip_clicked, this, &NamingConventionBuilder::chip_clicked);
    }

    // Every element of the registry starts active, in the registry's order.
    active_bar->add_chips(registry.ids());
}

std::vector<std::string> NamingConventionBuilder::get_active_elements() const
{
    return active_bar->chip_ids();
}

std::vector<std::string> NamingConventionBuilder::get_inactive_elements() const
{
    return inactive_bar->chip_ids();
}

void NamingConventionBuilder::set_elements(const std::vector<std::string>& active,
                                           const std::vector<std::string>& inactive)
{
    // Both bars are emptied before either is filled, so an id that moves from one bar to the other
    // is never in both. Each bar reports its own changes, so one call can emit `changed` several
    // times.
    active_bar->clear_chips();
    inactive_bar->clear_chips();
    std::unordered_set<std::string> placed;
    // `placed` is shared by both calls, and the active list goes first. With known ids, active {a,
    // b, a} and inactive {b, c} give a, b in the active bar and only c in the inactive one.
    const auto place = [&](NamingBar* bar, const std::vector<std::string>& ids) {
        std::vector<std::string> chips;
        for (const std::string& id : ids)
            if (registry_.known(id) && placed.insert(id).second) chips.push_back(id);
        bar->add_chips(chips);
    };
    place(active_bar, active);
    place(inactive_bar, inactive);
}

bool NamingConventionBuilder::is_active(const std::string& element_id) const
{
    return active_bar->contains(element_id);
}

void NamingConventionBuilder::activate(const std::string& element_id)
{
    // An element parked in the inactive bar stays there: activating it does not move its chip.
    if (!inactive_bar->contains(element_id)) active_bar->add_chip(element_id);
}

void NamingConventionBuilder::remove_element(const std::string& element_id)
{
    active_bar->remove_chip(element_id);
    inactive_bar->remove_chip(element_id);
}

void NamingConventionBuilder::update_preview(const QString& sample_name)
{
    sample_label->setText(QStringLiteral("Preview: ") + sample_name);
}

void NamingConventionBuilder::set_highlighted_chip(const std::optional<std::string>& element_id)
{
    active_bar->set_highlighted_chip(element_id);
    inactive_bar->set_highlighted_chip(element_id);
}

} // namespace mql
