#pragma once

// JSON values kept in the user-defaults database, one value per key, stored as data holding
// UTF-8 JSON text. Every JSON store of the program reads and writes through these helpers,
// so they all follow the same two rules:
//  - reading: a missing value, a value that is not data, or data that does not decode as a
//    whole gives nothing (the store then uses its defaults);
//  - writing: before a write (or removal) first replaces a stored value that does not
//    decode, that value is kept under the key + ".unreadable", so a bad entry never erases
//    the user's settings silently. The copy is made once: when that key already holds
//    something, it is left as it is.

#include <functional>
#include <optional>
#include <string>

#include "core/Json.h"
#include "platform/defaults/UserDefaults.h"

namespace tonlark {

// The key under which the undecodable value of `key` is kept: key + ".unreadable".
std::string unreadableKey(const std::string& key);

// Before `key` is replaced: when it holds a value for which `decodes` answers false (or a
// value that is not data), copies that value to unreadableKey(key) unless something is
// already stored there.
void keepUnreadableValue(UserDefaults& defaults, const std::string& key,
                         const std::function<bool(const UserDefaults::Data&)>& decodes);

// The value stored under `key`, or nothing when it is missing or undecodable.
template <class T>
std::optional<T> readStoredJson(const UserDefaults& defaults, const std::string& key) {
    const auto data = defaults.data(key);
    if (!data) return std::nullopt;
    return decodeJson<T>(*data);
}

// Stores `value` as compact JSON under `key`, after keeping an undecodable previous value.
// Returns false, and writes nothing, when the value cannot be encoded.
template <class T>
bool writeStoredJson(UserDefaults& defaults, const std::string& key, const T& value) {
    const auto text = encodeJson(value);
    if (!text) return false;
    keepUnreadableValue(defaults, key,
                        [](const UserDefaults::Data& d) { return decodeJson<T>(d).has_value(); });
    defaults.setData(key, *text);
    return true;
}

// Removes `key`, after keeping an undecodable previous value.
template <class T>
void removeStoredJson(UserDefaults& defaults, const std::string& key) {
    keepUnreadableValue(defaults, key,
                        [](const UserDefaults::Data& d) { return decodeJson<T>(d).has_value(); });
    defaults.remove(key);
}

}  // namespace tonlark
