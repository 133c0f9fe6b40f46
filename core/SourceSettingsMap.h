#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/StoredJson.h"
#include "platform/defaults/UserDefaults.h"

namespace tonlark {

// One JSON object in the user-defaults database mapping source identifiers to settings of
// type T (which has a JsonCodec and a `sanitized()` copy). The database stays the only copy:
// every read looks at the stored bytes, and decodes them again only when they changed since
// the last read. Undecodable stored data reads as an empty map; the first write replaces it
// after keeping it as a backup (see StoredJson.h). The database must outlive the map.
template <class T>
class SourceSettingsMap final {
public:
    using Map = std::map<std::string, T>;

    SourceSettingsMap(UserDefaults& defaults, std::string key) : defaults_(defaults), key_(std::move(key)) {}

    // The cleaned entry for the identifier, or `fallback` when there is none (or the stored
    // map cannot be decoded).
    T value(const std::string& sourceID, const T& fallback) const {
        const Map* map = stored();
        if (map == nullptr) return fallback;
        const auto it = map->find(sourceID);
        return it == map->end() ? fallback : it->second.sanitized();
    }

    // Lets `change` edit the stored map (empty when missing or undecodable) and stores the
    // whole map again, even when nothing changed, as one step of the database. `change` may
    // run again on a map another process changed meanwhile (see updateStoredJson): it must
    // own what it uses. Nothing is written when the map cannot be encoded.
    void update(std::function<void(Map&)> change) {
        updateStoredJson<Map>(defaults_, key_, Map{}, std::move(change));
    }

    UserDefaults& defaults() const { return defaults_; }
    const std::string& key() const { return key_; }

private:
    // The decoded stored map, or null when there is none or it does not decode.
    const Map* stored() const {
        const auto revision = defaults_.revision();
        if (revision && cache_ && cache_->revision == revision) return cache_->map ? &*cache_->map : nullptr;
        auto data = defaults_.data(key_);
        if (!data) {
            cache_.reset();
            return nullptr;
        }
        if (!cache_ || cache_->bytes != *data) {
            auto map = decodeJson<Map>(*data);
            cache_ = Cache{std::move(*data), std::move(map), revision};
        }
        cache_->revision = revision;
        return cache_->map ? &*cache_->map : nullptr;
    }

    struct Cache {
        UserDefaults::Data bytes;
        std::optional<Map> map;
        std::optional<std::uint64_t> revision;
    };

    UserDefaults& defaults_;
    std::string key_;
    mutable std::optional<Cache> cache_;
};

}  // namespace tonlark
