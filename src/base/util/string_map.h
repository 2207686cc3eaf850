// The name hash of the resource tables and the string-keyed hash map BXStringMap.
//
// Every user of the hash confirms a match with a full byte-wise comparison. A null key is
// never equal to any key, itself included, so each null key inserted is a node of its own.
// Iteration order is unspecified.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "base/util/strings.h"

// h = h * 37 + byte, in 32 bits; null and the empty name hash to 0.
uint32_t BXI_HashString(const char* name);

struct BXStringHash {
    size_t operator()(const BXString& key) const { return BXI_HashString(key.text); }
};

struct BXStringEqual {
    bool operator()(const BXString& a, const BXString& b) const { return BXI_IsSameString(a.text, b.text); }
};

template <typename V>
class BXStringMap {
    using Map = std::unordered_map<BXString, V, BXStringHash, BXStringEqual>;

public:
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;

    // Inserts only when no equal key is present; reports the existing or the new node and
    // whether it inserted.
    std::pair<iterator, bool> Insert(const char* key, const V& value) {
        return map_.emplace(BXString(key), value);
    }
    iterator Erase(iterator node) { return map_.erase(node); }
    iterator Find(const char* key) {
        if (!key) return map_.end();
        return map_.find(BXString(key));
    }
    const_iterator Find(const char* key) const {
        if (!key) return map_.end();
        return map_.find(BXString(key));
    }
    size_t Count() const { return map_.size(); }
    void Clear() { map_.clear(); }

    iterator begin() { return map_.begin(); }
    iterator end() { return map_.end(); }
    const_iterator begin() const { return map_.begin(); }
    const_iterator end() const { return map_.end(); }

private:
    Map map_;
};
