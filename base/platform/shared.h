#pragma once
// What the platforms' implementations of the seam share (for them only; callers
// include file_system.h).
#include "base/platform/file_system.h"

#include <functional>
#include <optional>
#include <string>

namespace mql::platform {

// Whether names in the folder `dir` compare case-insensitively, told by a probe:
// a new lower-case name (ending in `unique_suffix()`) created in `dir`, looked up
// in upper case and removed again. nullopt when no probe could be made.
std::optional<bool> probe_case_insensitivity(const Handle& dir, const std::function<std::string()>& unique_suffix);

} // namespace mql::platform
