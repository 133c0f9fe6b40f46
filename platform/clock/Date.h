#pragma once

#include <compare>

namespace tonlark {

// A point in wall-clock time, held as seconds since 1970-01-01 00:00:00 UTC.
// Stored values use seconds since 2001-01-01 (the reference date) or since 1970.
struct Date final {
    static constexpr double referenceDateOffset = 978307200.0;  // 2001-01-01 in seconds since 1970

    double secondsSince1970 = 0;

    static constexpr Date fromSecondsSince1970(double s) { return Date{s}; }
    static constexpr Date fromReferenceSeconds(double s) { return Date{s + referenceDateOffset}; }

    constexpr double secondsSinceReferenceDate() const { return secondsSince1970 - referenceDateOffset; }
    constexpr double secondsSince(Date other) const { return secondsSince1970 - other.secondsSince1970; }
    constexpr Date addingSeconds(double s) const { return Date{secondsSince1970 + s}; }

    friend constexpr auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace tonlark
