// The meta-type check's planted fault, first unit: `std::vector<std::string>` is
// first written without its allocator here.
#include <string>
#include <vector>

using PlainLines = std::vector<std::string>;

#include "planted_map.h"

const void* planted_plain() { return QMetaType::fromType<mql::planted::LineMap>().iface(); }
