/*
 * Rounds with the to-nearest mode set temporarily, then restores the calling thread's own mode.
 */
#include "base/numeric.h"

#include <cfenv>
#include <cmath>

namespace mql {

double round_half_even(double v)
{
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(saved);
    return r;
}

} // namespace mql
