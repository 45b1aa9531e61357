/*
 * Entries live in a vector, and the index maps each key to its position there, so a lookup hashes
 * the key and then indexes the vector. Every change has to keep both in step: additions go through
 * operator[], and erase corrects the stored positions. References, pointers and iterators follow
 * the vector's rules, so adding or erasing entries can invalidate them.
 */
#pragma once
// Insertion-ordered map: a vector of pairs plus a hash index. Iteration follows
// insertion order; erase keeps the order of the remaining entries.
#include <cstddef>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mql {

template <typename K, typename V, typename Hash = std::hash<K>>
class OrderedMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    // A repeated key keeps its first position and takes its last value: {a,1}, {b,2}, {a,3} gives
    // a=3, b=2.
    OrderedMap(std::initializer_list<value_type> init) {
        for (const auto& kv : init) insert_or_assign(kv.first, kv.second);
    }

    // Inserts a default value at the end when the key is new.
    V& operator[](const K& key) {
        auto it = index_.find(key);
        if (it != index_.end()) return items_[it->second].second;
        // Read before the append, size() is exactly the position the new entry will take.
        index_.emplace(key, items_.size());
        items_.emplace_back(key, V{});
        return items_.back().second;
    }
    // Keeps the key's position when it already exists.
    V& insert_or_assign(const K& key, V value) {
        V& slot = (*this)[key];
        slot = std::move(value);
        return slot;
    }
    const V& at(const K& key) const {
        auto it = index_.find(key);
        if (it == index_.end()) throw std::out_of_range("OrderedMap::at: no such key");
        return items_[it->second].second;
    }
    V& at(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) throw std::out_of_range("OrderedMap::at: no such key");
        return items_[it->second].second;
    }
    const V* find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    V* find(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    bool contains(const K& key) const { return index_.count(key) != 0; }
    bool erase(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        const std::size_t pos = it->second;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
        index_.erase(it);
        // Entries behind the gap moved down by one: erasing position 1 of 4 turns the stored
        // positions 2 and 3 into 1 and 2. This walks the whole index, so erase takes linear time.
        for (auto& [k, i] : index_)
            if (i > pos) --i;
        return true;
    }
    void clear() { items_.clear(); index_.clear(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // Values may be changed through these iterators, but not keys: the index would still hold the
    // old key.
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    // Order counts: the same pairs inserted in a different order compare unequal.
    bool operator==(const OrderedMap& other) const { return items_ == other.items_; }

private:
    std::vector<value_type> items_;
    std::unordered_map<K, std::size_t, Hash> index_;
};

} // namespace mql
