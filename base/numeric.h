#pragma once
// Small numeric helpers shared across subsystems.
#include <limits>

namespace mql {

// "Not measured" in records and results.
inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Nearest integer value, ties to the even one (2.5 gives 2, -23.5 gives -24),
// whatever rounding mode the calling thread has set. NaN stays NaN.
double round_half_even(double v);

} // namespace mql
