#pragma once

#include <map>
#include <string>

#include "core/StoredJson.h"
#include "platform/defaults/UserDefaults.h"

namespace tonlark {

// One JSON object in the user-defaults database mapping source identifiers to settings of
// type T (which has a JsonCodec and a `sanitized()` copy). The map is decoded anew on every
// read and write, so the database stays the only copy. Undecodable stored data reads as an
// empty map; the first write replaces it after keeping it under the key + ".unreadable".
// The database must outlive the map.
template <class T>
class SourceSettingsMap final {
public:
    using Map = std::map<std::string, T>;

    SourceSettingsMap(UserDefaults& defaults, std::string key) : defaults_(defaults), key_(std::move(key)) {}

    // The cleaned entry for the identifier, or `fallback` when there is none (or the stored
    // map cannot be decoded).
    T value(const std::string& sourceID, const T& fallback) const {
        const auto map = readStoredJson<Map>(defaults_, key_);
        if (!map) return fallback;
        const auto it = map->find(sourceID);
        return it == map->end() ? fallback : it->second.sanitized();
    }

    // Lets `change` edit the stored map (empty when missing or undecodable) and stores the
    // whole map again, even when nothing changed. Nothing is written when it cannot be encoded.
    template <class Change>
    void update(Change&& change) {
        Map map = readStoredJson<Map>(defaults_, key_).value_or(Map{});
        change(map);
        writeStoredJson(defaults_, key_, map);
    }

    UserDefaults& defaults() const { return defaults_; }
    const std::string& key() const { return key_; }

private:
    UserDefaults& defaults_;
    std::string key_;
};

}  // namespace tonlark
