#pragma once
// The element registry the widgets read (chips, preview cells, input styles).
// One per process: the main window resets it at construction and adds, renames
// and removes custom and iterator fields in it.
#include "naming/element_defs.h"

#include <QString>

#include <string>

namespace mql {

ElementDefs& element_registry();
inline bool element_known(const std::string& id) { return element_registry().contains(id); }
inline QString chip_label(const std::string& id)
{
    return QString::fromStdString(element_label(element_registry(), id));
}
inline QString chip_color(const std::string& id)
{
    return QString::fromStdString(element_color(element_registry(), id));
}
inline QString chip_rgba(const std::string& id, double alpha)
{
    return QString::fromStdString(element_rgba(element_registry(), id, alpha));
}

} // namespace mql
