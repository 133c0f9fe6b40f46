/*
 * Typed readers built on the virtual object(), so each implementation supplies only the raw
 * lookup. A stored type that does not match gives an empty optional, and only the two number
 * readers go on to try a second type.
 */
#include "platform/defaults/UserDefaults.h"

#include <cmath>

namespace tonlark {

namespace {
template <class T>
std::optional<T> as(const std::optional<UserDefaults::Value>& v) {
    if (v) {
        if (const T* p = std::get_if<T>(&*v)) {
            return *p;
        }
    }
    return std::nullopt;
}
}  // namespace

std::optional<UserDefaults::Data> UserDefaults::data(const std::string& key) const {
    return as<Data>(object(key));
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const { return as<bool>(object(key)); }

std::optional<std::int64_t> UserDefaults::integer(const std::string& key) const {
    // Looked up once, so both attempts below judge the same value.
    const auto v = object(key);
    if (auto i = as<std::int64_t>(v)) {
        return i;
    }
    if (auto d = as<double>(v)) {
        // 2^63 is exactly representable; every integral double in [-2^63, 2^63) fits.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9223372036854775808.0 &&
            *d < 9223372036854775808.0) {
            return static_cast<std::int64_t>(*d);
        }
    }
    return std::nullopt;
}

std::optional<double> UserDefaults::real(const std::string& key) const {
    const auto v = object(key);
    if (auto d = as<double>(v)) {
        return d;
    }
    if (auto i = as<std::int64_t>(v)) {
        // Rounds beyond 2^53: 9007199254740993 reads as 9007199254740992.
        return static_cast<double>(*i);
    }
    return std::nullopt;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    return as<std::string>(object(key));
}

std::optional<Date> UserDefaults::date(const std::string& key) const { return as<Date>(object(key)); }

}  // namespace tonlark
