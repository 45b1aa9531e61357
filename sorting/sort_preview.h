#pragma once
// The plan the sort dialog shows for the scanned session: from the folder
// levels or from a template folder, with the files already at the destination
// overlaid and the others assigned to the folders their names fit.
#include "naming/composer.h"
#include "naming/element_defs.h"
#include "sorting/sort_plan.h"

#include <string>
#include <vector>

namespace mql {

class SortPreviewer {
public:
    SortPreviewer(const ElementDefs& element_defs, NamingInputs naming_inputs);

    // The last scan's result; empty before the first scan ends and after clear_scan.
    void set_scan(ClipData clip_data, ResolvedMap resolved);
    void clear_scan();
    const ResolvedMap& resolved() const { return resolved_; }

    PreviewModel from_levels(const std::vector<std::string>& levels, const std::string& dest_root) const;
    PreviewModel from_template(const std::string& template_root, const std::string& dest_root) const;
    // Overlays what already lies in `dest_root` on `model` and assigns the unsorted
    // files; false, with `model` unchanged, when nothing lies there.
    bool overlay_destination(PreviewModel& model, const std::string& dest_root) const;

private:
    void assign(PreviewModel& model) const;

    std::vector<std::string> element_ids_;
    ElementValueFn value_;
    ClipData clip_data_;
    ResolvedMap resolved_;
};

} // namespace mql
