/*
 * Wraps an element table in a QObject that tells its listeners when the table really changed. Each
 * mutator edits defs_ first and then calls notify, which either emits `changed` at once or, inside
 * a batch, only records that a signal is due. The outermost end_batch then emits it once, so
 * listeners read the finished table.
 */
#include "naming/element_registry.h"

namespace mql {

ElementRegistry::ElementRegistry(QObject* parent) : QObject(parent), defs_(default_element_defs()) {}

std::vector<std::string> ElementRegistry::ids() const
{
    std::vector<std::string> out;
    out.reserve(defs_.size());
    for (const auto& [id, def] : defs_) out.push_back(id);
    return out;
}

QString ElementRegistry::label(const std::string& element_id) const
{
    return QString::fromStdString(element_label(defs_, element_id));
}

QString ElementRegistry::colour(const std::string& element_id) const
{
    return QString::fromStdString(element_color(defs_, element_id));
}

QString ElementRegistry::rgba(const std::string& element_id, double alpha) const
{
    return QString::fromStdString(element_rgba(defs_, element_id, alpha));
}

bool ElementRegistry::add(const std::string& element_id, const std::string& label, const std::string& colour)
{
    // Without this test the assignment below would overwrite the label and colour of the existing
    // entry.
    if (defs_.contains(element_id)) return false;
    defs_[element_id] = ElementDef{label, colour};
    notify();
    return true;
}

bool ElementRegistry::relabel(const std::string& element_id, const std::string& label)
{
    ElementDef* def = defs_.find(element_id);
    if (!def) return false;
    // The same label counts as success but sends no signal, which spares listeners a needless
    // refresh.
    if (def->label == label) return true;
    def->label = label;
    notify();
    return true;
}

bool ElementRegistry::remove(const std::string& element_id)
{
    if (!defs_.contains(element_id)) return false;
    defs_.erase(element_id);
    notify();
    return true;
}

void ElementRegistry::reset()
{
    if (defs_ == builtin_element_defs()) return;
    defs_ = default_element_defs();
    notify();
}

void ElementRegistry::notify()
{
    if (batch_depth_ > 0)
        batch_changed_ = true;
    else
        emit changed();
}

void ElementRegistry::begin_batch() { ++batch_depth_; }

void ElementRegistry::end_batch()
{
    // Only the outermost end goes on; a call without an open batch is ignored, so the depth cannot
    // fall below zero.
    if (batch_depth_ == 0 || --batch_depth_ > 0) return;
    if (!batch_changed_) return;
    // Cleared before the signal, so a slot that opens its own batch starts with no change pending.
    batch_changed_ = false;
    emit changed();
}

} // namespace mql
