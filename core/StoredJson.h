#pragma once

// JSON values kept in the user-defaults database, one value per key, stored as data holding
// UTF-8 JSON text. Every JSON store of the program reads and writes through these helpers,
// so they all follow the same rules:
//  - reading: a missing value, a value that is not data, or data that does not decode as a
//    whole gives nothing (the store then uses its defaults); a value whose codec reads some
//    fields leniently (JsonReader::field) gives its good fields, and the bad ones take their
//    defaults;
//  - writing: a write (or removal) that replaces a stored value that does not decode whole first
//    keeps that value as a backup: under key + ".unreadable" when that is free, otherwise
//    under the first free of key + ".unreadable.2" to ".unreadable.5". A new backup never
//    replaces an earlier one; once all five are taken, the oldest goes (the others move down
//    one place) to make room for the newest;
//  - a write decodes the stored value it replaces once, to decide about the backup, and the
//    check, the backup and the write are one step of the database (UserDefaults::transact);
//  - text that is not valid UTF-8 is written with U+FFFD in its place, so a value always
//    encodes unless it holds a non-finite number.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/Json.h"
#include "platform/defaults/UserDefaults.h"

namespace tonlark {

// The key under which the first undecodable value of `key` is kept: key + ".unreadable".
std::string unreadableKey(const std::string& key);
// How many backups one key keeps at most.
inline constexpr int maxUnreadableCopies = 5;

// Keeps `stored`, the undecodable value of `key`, in the first free backup key (see above).
void keepUnreadableValue(UserDefaults& defaults, const std::string& key, const UserDefaults::Value& stored);

namespace stored_json_detail {
// The decoded value stored under `key`, nothing when there is none, and whether something
// that does not decode whole is stored there.
template <class T>
std::pair<std::optional<T>, bool> readForWrite(const UserDefaults& defaults, const std::string& key) {
    const auto stored = defaults.object(key);
    if (!stored) return {std::nullopt, false};
    const auto* data = std::get_if<UserDefaults::Data>(&*stored);
    if (data == nullptr) return {std::nullopt, true};
    auto decoded = decodeJsonPartly<T>(*data);
    return {std::move(decoded.value), !decoded.whole};
}

template <class T>
void replace(UserDefaults& defaults, const std::string& key, bool keepOld, const std::optional<std::string>& text) {
    if (keepOld) {
        if (const auto stored = defaults.object(key)) keepUnreadableValue(defaults, key, *stored);
    }
    if (text) {
        defaults.setData(key, *text);
    } else {
        defaults.remove(key);
    }
}
}  // namespace stored_json_detail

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
    auto text = encodeJson(value);
    if (!text) return false;
    defaults.transact([key, text = std::move(text)](UserDefaults& d) {
        const bool undecodable = stored_json_detail::readForWrite<T>(d, key).second;
        stored_json_detail::replace<T>(d, key, undecodable, text);
    });
    return true;
}

// Removes `key`, after keeping an undecodable previous value.
template <class T>
void removeStoredJson(UserDefaults& defaults, const std::string& key) {
    defaults.transact([key](UserDefaults& d) {
        const bool undecodable = stored_json_detail::readForWrite<T>(d, key).second;
        stored_json_detail::replace<T>(d, key, undecodable, std::nullopt);
    });
}

// Reads, changes and stores the value under `key` as one step of the database, so a change
// another process makes to the same value at the same time is not lost. `change` gets the
// stored value (or `fallback` when there is none or it does not decode, which is then kept
// as a backup) and edits it in place. It may run more than once (see UserDefaults::transact):
// it must own what it uses and give the same result on the same value. Nothing is written
// when the result cannot be encoded.
template <class T>
void updateStoredJson(UserDefaults& defaults, const std::string& key, T fallback,
                      std::function<void(T&)> change) {
    defaults.transact([key, fallback = std::move(fallback), change = std::move(change)](UserDefaults& d) {
        auto [stored, undecodable] = stored_json_detail::readForWrite<T>(d, key);
        T value = stored ? std::move(*stored) : fallback;
        change(value);
        const auto text = encodeJson(value);
        if (!text) return;
        stored_json_detail::replace<T>(d, key, undecodable, text);
    });
}

}  // namespace tonlark
