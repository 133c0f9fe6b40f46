#pragma once

#include <compare>

namespace tonlark {

// A point in wall-clock time, held as seconds since 1970-01-01 00:00:00 UTC.
// Stored values use seconds since 2001-01-01 (the reference date) or since 1970. A date made
// from seconds since the reference date also keeps that number, so that writing it back as
// seconds since the reference date gives the same digits it was read with (the conversion to
// seconds since 1970 rounds).
struct Date final {
    static constexpr double referenceDateOffset = 978307200.0;  // 2001-01-01 in seconds since 1970

    double secondsSince1970 = 0;

    static constexpr Date fromSecondsSince1970(double s) { return Date{s}; }
    static constexpr Date fromReferenceSeconds(double s) {
        Date d{s + referenceDateOffset};
        d.referenceSeconds_ = s;
        d.hasReferenceSeconds_ = true;
        return d;
    }

    constexpr double secondsSinceReferenceDate() const { return secondsSince1970 - referenceDateOffset; }
    // Seconds since the reference date: the number this date was made from when it was made
    // from one (and has not been moved since), otherwise the converted value.
    constexpr double exactReferenceSeconds() const {
        if (hasReferenceSeconds_ && referenceSeconds_ + referenceDateOffset == secondsSince1970) {
            return referenceSeconds_;
        }
        return secondsSinceReferenceDate();
    }
    constexpr double secondsSince(Date other) const { return secondsSince1970 - other.secondsSince1970; }
    constexpr Date addingSeconds(double s) const { return Date{secondsSince1970 + s}; }

    // Dates compare by the instant alone.
    friend constexpr bool operator==(const Date& a, const Date& b) {
        return a.secondsSince1970 == b.secondsSince1970;
    }
    friend constexpr auto operator<=>(const Date& a, const Date& b) {
        return a.secondsSince1970 <=> b.secondsSince1970;
    }

    double referenceSeconds_ = 0;
    bool hasReferenceSeconds_ = false;
};

}  // namespace tonlark
