#pragma once

// The JSON form of the program's stored values.
//
// Every stored value type T is coded by a specialisation of `JsonCodec<T>`:
//     template <> struct JsonCodec<T> {
//         static OrderedJson encode(const T&);   // throws JsonEncodeError when T cannot be written
//         static T decode(const Json&);   // throws JsonDecodeError on any mismatch
//     };
// Decoding reads the parsed value (`Json`, whose objects are plain maps: lookups are
// logarithmic and copies never recurse while an object grows); encoding builds an
// `OrderedJson`, whose objects keep the order in which the codec writes its fields.
// Decoding is strict and all-or-nothing: inside codecs a missing required key or a value of
// the wrong type ANYWHERE throws JsonDecodeError, which fails the whole value being decoded
// (a map with one bad entry is undecodable as a whole). Only the top-level entry points
// (`decodeJson`, `encodeJson`) turn failures into an empty std::optional. The one exception
// are fields a codec reads with JsonReader::field: such a field that does not decode takes
// its default, the value still decodes, and decodeJsonPartly says it was not read whole.
//
// The rules of the form:
//  - objects use the field names as keys; JsonWriter keeps the order in which fields are
//    written; keys the decoder does not know are ignored; when a key appears twice in the
//    text, the later value counts;
//  - text is parsed at most `maxJsonDepth` arrays and objects deep; deeper text does not
//    parse (and so does not decode);
//  - a required field must be present and not null; an optional field (std::optional) is
//    left out when absent, and reads as absent when missing or null;
//  - numbers: a floating-point field accepts any JSON number (integers too) but not a
//    Boolean; an integer field accepts an integer, or a number with an integral value,
//    within the type's range; a float field accepts numbers within float's range; a
//    non-finite number cannot be encoded (JsonEncodeError);
//  - dates (`Date`) are numbers of seconds since 2001-01-01 00:00:00 UTC; a date that was
//    read and not changed is written back with the digits it was read with;
//  - UUIDs are their 36-character text, written upper-case, read in either case;
//  - vectors and sets are arrays; maps keyed by text are objects; maps keyed by anything
//    else (UUIDs, enumerations) are arrays alternating key and value;
//  - enumerations are their raw-value strings (specialise `JsonEnum<E>`); an unknown raw
//    value fails;
//  - encoding is compact (no white space), numbers in their shortest round-trip form; bytes
//    of text that are not valid UTF-8 are written as U+FFFD, so a value always encodes.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Uuid.h"
#include "platform/clock/Date.h"

namespace tonlark {

// A parsed JSON value, as decoders read it.
using Json = nlohmann::json;
// A JSON value as encoders build it: its objects keep their keys in the order written.
using OrderedJson = nlohmann::ordered_json;

// How many arrays and objects deep parsed text may nest.
inline constexpr std::size_t maxJsonDepth = 512;

// A stored value does not have the expected form. what() reads "path: reason", for example
// "apps.Safari.volume: expected a number, found string".
class JsonDecodeError final : public std::runtime_error {
public:
    explicit JsonDecodeError(std::string reason, std::string path = {})
        : std::runtime_error(path.empty() ? reason : path + ": " + reason),
          reason_(std::move(reason)),
          path_(std::move(path)) {}
    const std::string& reason() const { return reason_; }
    // Keys and array positions from the decoded value down to the mismatch, joined by ".".
    const std::string& path() const { return path_; }

private:
    std::string reason_, path_;
};

// A value cannot be written as JSON (a non-finite number).
class JsonEncodeError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T, class Enable = void>
struct JsonCodec;

// Raw values of an enumeration. Specialise with
//     static constexpr std::array<std::pair<E, std::string_view>, N> cases{{...}};
template <class E>
struct JsonEnum;

template <class E>
std::string_view rawValue(E value) {
    for (const auto& entry : JsonEnum<E>::cases) {
        if (entry.first == value) return entry.second;
    }
    return {};
}

// The case whose raw value is exactly `raw` (case-sensitive), or nothing.
template <class E>
std::optional<E> fromRawValue(std::string_view raw) {
    for (const auto& entry : JsonEnum<E>::cases) {
        if (entry.second == raw) return entry.first;
    }
    return std::nullopt;
}

template <class T>
OrderedJson toJson(const T& value) {
    return JsonCodec<T>::encode(value);
}

template <class T>
T fromJson(const Json& json) {
    return JsonCodec<T>::decode(json);
}

namespace json_detail {
[[noreturn]] void mismatch(const char* expected, const Json& got);
double number(const Json& j);
std::int64_t signedInteger(const Json& j, std::int64_t min, std::int64_t max);
std::uint64_t unsignedInteger(const Json& j, std::uint64_t max);
OrderedJson finite(double v);
// How many fields read with JsonReader::field fell back to their default on this thread.
inline thread_local int fallbackFields = 0;
// Adds `context` in front of the path of a decoding error raised by `decode`.
template <class F>
auto within(std::string_view context, F&& decode) -> decltype(decode()) {
    try {
        return decode();
    } catch (const JsonDecodeError& e) {
        throw JsonDecodeError(
            e.reason(), e.path().empty() ? std::string(context) : std::string(context) + "." + e.path());
    }
}
}  // namespace json_detail

// Reads the fields of one JSON object; constructing it throws unless the value is an object.
class JsonReader final {
public:
    explicit JsonReader(const Json& json) : json_(json) {
        if (!json.is_object()) json_detail::mismatch("an object", json);
    }

    bool contains(std::string_view key) const { return json_.find(key) != json_.end(); }

    // The field's value; throws when it is missing, null or of the wrong type.
    template <class T>
    T required(std::string_view key) const {
        const auto it = json_.find(key);
        if (it == json_.end()) {
            throw JsonDecodeError("missing", std::string(key));
        }
        return json_detail::within(key, [&] { return fromJson<T>(*it); });
    }

    // The field's value, or nothing when it is missing or null; throws for a wrong type.
    template <class T>
    std::optional<T> optional(std::string_view key) const {
        const auto it = json_.find(key);
        if (it == json_.end() || it->is_null()) {
            return std::nullopt;
        }
        return json_detail::within(key, [&] { return fromJson<T>(*it); });
    }

    // The field's value, or `fallback` when it is missing or null; throws for a wrong type.
    template <class T>
    T optional(std::string_view key, T fallback) const {
        auto v = optional<T>(key);
        return v ? std::move(*v) : std::move(fallback);
    }

    // The field's value; `fallback` when it is missing or null or does not decode, which is
    // counted as a field that fell back (see decodeJsonPartly). Never throws.
    template <class T>
    T field(std::string_view key, T fallback) const {
        const auto it = json_.find(key);
        if (it != json_.end() && !it->is_null()) {
            try {
                return fromJson<T>(*it);
            } catch (const JsonDecodeError&) {
            } catch (const nlohmann::json::exception&) {
            }
        }
        ++json_detail::fallbackFields;
        return fallback;
    }
    // An optional field: absent when missing or null, and when it does not decode, which is
    // counted as a field that fell back. Never throws.
    template <class T>
    std::optional<T> optionalField(std::string_view key) const {
        const auto it = json_.find(key);
        if (it == json_.end() || it->is_null()) return std::nullopt;
        try {
            return fromJson<T>(*it);
        } catch (const JsonDecodeError&) {
        } catch (const nlohmann::json::exception&) {
        }
        ++json_detail::fallbackFields;
        return std::nullopt;
    }

private:
    const Json& json_;
};

// Builds one JSON object field by field, in order.
class JsonWriter final {
public:
    template <class T>
    JsonWriter& field(std::string_view key, const T& value) {
        json_[std::string(key)] = toJson(value);
        return *this;
    }
    // An optional field is left out when absent.
    template <class T>
    JsonWriter& field(std::string_view key, const std::optional<T>& value) {
        if (value) field(key, *value);
        return *this;
    }
    OrderedJson take() { return std::move(json_); }

private:
    OrderedJson json_ = OrderedJson::object();
};

// Parses JSON text; nothing when it is not valid JSON, not UTF-8 or nested deeper than
// `maxJsonDepth`. Parsing takes time linear in the text and never recurses.
std::optional<Json> parseJson(std::string_view text, std::size_t maxDepth = maxJsonDepth);
// Compact JSON text; bytes of text that are not valid UTF-8 become U+FFFD.
std::string printJson(const OrderedJson& json);

// Decodes a whole value from JSON text; nothing on any failure.
template <class T>
std::optional<T> decodeJson(std::string_view text) {
    auto json = parseJson(text);
    if (!json) return std::nullopt;
    try {
        return fromJson<T>(*json);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

template <class T>
std::optional<T> decodeJson(const std::vector<std::uint8_t>& bytes) {
    return decodeJson<T>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A decoded value, and whether it was read whole: false when it did not decode at all, or
// when some of its fields fell back to their defaults (JsonReader::field).
template <class T>
struct PartlyDecoded {
    std::optional<T> value;
    bool whole = false;
};

template <class T>
PartlyDecoded<T> decodeJsonPartly(std::string_view text) {
    const int before = std::exchange(json_detail::fallbackFields, 0);
    PartlyDecoded<T> result;
    result.value = decodeJson<T>(text);
    result.whole = result.value.has_value() && json_detail::fallbackFields == 0;
    json_detail::fallbackFields = before;
    return result;
}

template <class T>
PartlyDecoded<T> decodeJsonPartly(const std::vector<std::uint8_t>& bytes) {
    return decodeJsonPartly<T>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Encodes a whole value as compact JSON text; nothing when it cannot be encoded.
template <class T>
std::optional<std::string> encodeJson(const T& value) {
    try {
        return printJson(toJson(value));
    } catch (const JsonEncodeError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// ---- Codecs of the basic types -------------------------------------------------------------

template <>
struct JsonCodec<bool> {
    static OrderedJson encode(bool v) { return v; }
    static bool decode(const Json& j) {
        if (!j.is_boolean()) json_detail::mismatch("a Boolean", j);
        return j.get<bool>();
    }
};

template <>
struct JsonCodec<double> {
    static OrderedJson encode(double v) { return json_detail::finite(v); }
    static double decode(const Json& j) { return json_detail::number(j); }
};

template <>
struct JsonCodec<float> {
    static OrderedJson encode(float v) { return json_detail::finite(static_cast<double>(v)); }
    static float decode(const Json& j) {
        const double d = json_detail::number(j);
        if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
            json_detail::mismatch("a number within float's range", j);
        }
        return static_cast<float>(d);
    }
};

template <class T>
struct JsonCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static OrderedJson encode(T v) { return v; }
    static T decode(const Json& j) {
        if constexpr (std::is_signed_v<T>) {
            return static_cast<T>(
                json_detail::signedInteger(j, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        } else {
            return static_cast<T>(json_detail::unsignedInteger(j, std::numeric_limits<T>::max()));
        }
    }
};

template <>
struct JsonCodec<std::string> {
    static OrderedJson encode(const std::string& v) { return v; }
    static std::string decode(const Json& j) {
        if (!j.is_string()) json_detail::mismatch("a string", j);
        return j.get<std::string>();
    }
};

template <>
struct JsonCodec<Date> {
    static OrderedJson encode(Date d) { return json_detail::finite(d.exactReferenceSeconds()); }
    static Date decode(const Json& j) { return Date::fromReferenceSeconds(json_detail::number(j)); }
};

template <>
struct JsonCodec<Uuid> {
    static OrderedJson encode(const Uuid& u) { return u.text(); }
    static Uuid decode(const Json& j) {
        if (j.is_string()) {
            if (auto u = Uuid::parse(j.get_ref<const std::string&>())) return *u;
        }
        json_detail::mismatch("a UUID", j);
    }
};

template <class E>
struct JsonCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static OrderedJson encode(E e) { return std::string(rawValue(e)); }
    static E decode(const Json& j) {
        if (j.is_string()) {
            if (auto e = fromRawValue<E>(j.get_ref<const std::string&>())) return *e;
        }
        json_detail::mismatch("a known raw value", j);
    }
};

namespace json_detail {
template <class Sequence>
OrderedJson encodeArray(const Sequence& elements) {
    OrderedJson a = OrderedJson::array();
    a.get_ref<OrderedJson::array_t&>().reserve(elements.size());
    for (const auto& e : elements) a.push_back(toJson(e));
    return a;
}
}  // namespace json_detail

template <class T>
struct JsonCodec<std::vector<T>> {
    static OrderedJson encode(const std::vector<T>& v) { return json_detail::encodeArray(v); }
    static std::vector<T> decode(const Json& j) {
        if (!j.is_array()) json_detail::mismatch("an array", j);
        std::vector<T> v;
        v.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            v.push_back(json_detail::within(std::to_string(i), [&] { return fromJson<T>(j[i]); }));
        }
        return v;
    }
};

template <class T>
struct JsonCodec<std::set<T>> {
    static OrderedJson encode(const std::set<T>& s) { return json_detail::encodeArray(s); }
    static std::set<T> decode(const Json& j) {
        const auto v = JsonCodec<std::vector<T>>::decode(j);
        return std::set<T>(v.begin(), v.end());
    }
};

// Maps keyed by text: a JSON object.
template <class T>
struct JsonCodec<std::map<std::string, T>> {
    static OrderedJson encode(const std::map<std::string, T>& m) {
        OrderedJson o = OrderedJson::object();
        // The keys of a map are unique and already in order: append them without a lookup.
        auto& fields = o.get_ref<OrderedJson::object_t&>();
        fields.reserve(m.size());
        for (const auto& entry : m) fields.emplace_back(entry.first, toJson(entry.second));
        return o;
    }
    static std::map<std::string, T> decode(const Json& j) {
        if (!j.is_object()) json_detail::mismatch("an object", j);
        const auto& fields = j.get_ref<const Json::object_t&>();
        std::map<std::string, T> m;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // Both are sorted by key: each insertion lands at the end.
            m.emplace_hint(m.end(), it->first, json_detail::within(it->first, [&] { return fromJson<T>(it->second); }));
        }
        return m;
    }
};

// Maps keyed by anything but text: an array alternating key and value (a later duplicate
// key wins).
template <class K, class T>
struct JsonCodec<std::map<K, T>, std::enable_if_t<!std::is_same_v<K, std::string>>> {
    static OrderedJson encode(const std::map<K, T>& m) {
        OrderedJson a = OrderedJson::array();
        a.get_ref<OrderedJson::array_t&>().reserve(2 * m.size());
        for (const auto& entry : m) {
            a.push_back(toJson(entry.first));
            a.push_back(toJson(entry.second));
        }
        return a;
    }
    static std::map<K, T> decode(const Json& j) {
        if (!j.is_array() || j.size() % 2 != 0) json_detail::mismatch("an array of key and value pairs", j);
        std::map<K, T> m;
        for (std::size_t i = 0; i < j.size(); i += 2) {
            json_detail::within(std::to_string(i), [&] {
                K key = fromJson<K>(j[i]);
                m.insert_or_assign(std::move(key), fromJson<T>(j[i + 1]));
                return 0;
            });
        }
        return m;
    }
};

}  // namespace tonlark
