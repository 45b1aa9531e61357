#pragma once
// A map template used as a meta type, as the session scan once passed its
// resolved map across threads.
#include <QMetaType>

#include <string>
#include <vector>

namespace mql::planted {
template <typename K, typename V>
struct Map {
    std::vector<std::pair<K, V>> items;
    bool operator==(const Map&) const = default;
};
using LineMap = Map<std::string, std::vector<std::string>>;
} // namespace mql::planted
