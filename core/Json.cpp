/*
 * Holds the number checks shared by the JSON codecs, and the parsing and printing of text. A value
 * that does not fit ends in mismatch(), whose exception the codecs pass up to the decoding entry
 * points.
 */
#include "core/Json.h"

#include "platform/defaults/BoundedJson.h"

namespace tonlark {

namespace json_detail {

void mismatch(const char* expected, const Json& got) {
    throw JsonDecodeError(std::string("expected ") + expected + ", found " + got.type_name());
}

double number(const Json& j) {
    // Booleans are a type of their own in the parsed value, never numbers.
    if (!j.is_number()) mismatch("a number", j);
    return j.get<double>();
}

namespace {
// An integral double within [min, max], exactly.
bool integralWithin(double d, long double min, long double max) {
    // Infinity equals its own truncation, so finiteness is tested separately. 3.0 passes within 0
    // to 10, while 3.5 fails because it truncates to 3.
    return std::isfinite(d) && std::trunc(d) == d && static_cast<long double>(d) >= min &&
           static_cast<long double>(d) <= max;
}
}  // namespace

std::int64_t signedInteger(const Json& j, std::int64_t min, std::int64_t max) {
    // The unsigned test must come first, because is_number_integer() is also true for unsigned
    // values and a large one would then be read as signed.
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(max)) return static_cast<std::int64_t>(u);
    } else if (j.is_number_integer()) {
        const auto i = j.get<std::int64_t>();
        if (i >= min && i <= max) return i;
    } else if (j.is_number_float()) {
        const double d = j.get<double>();
        if (integralWithin(d, static_cast<long double>(min), static_cast<long double>(max))) {
            return static_cast<std::int64_t>(d);
        }
    }
    mismatch("an integer within range", j);
}

std::uint64_t unsignedInteger(const Json& j, std::uint64_t max) {
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u <= max) return u;
    } else if (j.is_number_integer()) {
        const auto i = j.get<std::int64_t>();
        // The sign is checked before the cast, which would turn -1 into 2^64 - 1.
        if (i >= 0 && static_cast<std::uint64_t>(i) <= max) return static_cast<std::uint64_t>(i);
    } else if (j.is_number_float()) {
        const double d = j.get<double>();
        if (integralWithin(d, 0.0L, static_cast<long double>(max))) return static_cast<std::uint64_t>(d);
    }
    mismatch("an unsigned integer within range", j);
}

OrderedJson finite(double v) {
    // The library would print a non-finite number as null, which a required field could not read
    // back.
    if (!std::isfinite(v)) throw JsonEncodeError("a non-finite number cannot be written as JSON");
    return v;
}

}  // namespace json_detail

std::optional<Json> parseJson(std::string_view text, std::size_t maxDepth) {
    return parseBoundedJson(text, maxDepth, DeepJson::fail);
}

std::string printJson(const OrderedJson& json) {
    // An indent of -1 gives compact output. The replace handler substitutes invalid UTF-8, where
    // the default strict one would throw.
    return json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace tonlark
