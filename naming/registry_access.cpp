/*
 * Builds the process-wide registry from the defaults on first use.
 */
#include "naming/registry_access.h"

namespace mql {

ElementDefs& element_registry()
{
    static ElementDefs defs = default_element_defs();
    return defs;
}

} // namespace mql
