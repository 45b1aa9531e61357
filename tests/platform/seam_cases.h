#pragma once
// The cases of the platform file-system seam, as one table in plain C++ (no test
// framework, no Qt), so that every platform's implementation runs the same cases:
// each case works in the empty folder it is given and returns an empty string
// when it passes, otherwise what went wrong.
#include <string>
#include <vector>

namespace mql::platform_cases {

struct SeamCase {
    const char* name;
    std::string (*run)(const std::string& folder);  // folder: UTF-8, exists, empty
};

const std::vector<SeamCase>& seam_cases();

} // namespace mql::platform_cases
