#pragma once
#include <stdexcept>

namespace mql {

// A clip that could not be measured; what() is the message for its error record.
class AnalysisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace mql
