/*
 * Builds the preview in stages on a single PreviewModel: a base tree from the levels or from a
 * template folder, then the destination overlay, then word matching for the files still unsorted.
 * Each build reads the scan stored by set_scan, so that call has to come first.
 */
#include "sorting/sort_preview.h"

namespace mql {

SortPreviewer::SortPreviewer(const ElementDefs& element_defs, NamingInputs naming_inputs)
    : value_([inputs = std::move(naming_inputs)](const std::string& id, const std::string& track, std::int64_t index) {
          return get_element_value(inputs, id, track, index);
      })
{
    // Matching by words looks at the values of all defined elements, not just those used in the
    // levels.
    for (const auto& [id, def] : element_defs) element_ids_.push_back(id);
}

void SortPreviewer::set_scan(ClipData clip_data, ResolvedMap resolved)
{
    clip_data_ = std::move(clip_data);
    resolved_ = std::move(resolved);
}

void SortPreviewer::clear_scan()
{
    clip_data_.clear();
    resolved_ = {};
}

void SortPreviewer::assign(PreviewModel& model) const
{
    auto_assign(model, resolved_, clip_data_, element_ids_, value_);
}

PreviewModel SortPreviewer::from_levels(const std::vector<std::string>& levels, const std::string& dest_root) const
{
    PreviewModel model = chip_preview(levels, resolved_, clip_data_, value_);
    overlay_destination(model, dest_root);
    return model;
}

PreviewModel SortPreviewer::from_template(const std::string& template_root, const std::string& dest_root) const
{
    PreviewModel model = template_tree(template_root, resolved_);
    overlay_destination(model, dest_root);
    // The overlay assigns only if the destination is a directory; this call covers the other case.
    assign(model);  // the template's own folders take the files whose names fit them
    return model;
}

bool SortPreviewer::overlay_destination(PreviewModel& model, const std::string& dest_root) const
{
    if (!overlay_existing_dest(model, dest_root)) return false;
    assign(model);
    return true;
}

} // namespace mql
