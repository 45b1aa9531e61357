// The meta-type check's planted fault, second unit: `std::vector<std::string>` is
// first written with its allocator here.
#include <memory>
#include <string>
#include <vector>

using FullLines = std::vector<std::string, std::allocator<std::string>>;

#include "planted_map.h"

const void* planted_full() { return QMetaType::fromType<mql::planted::LineMap>().iface(); }
