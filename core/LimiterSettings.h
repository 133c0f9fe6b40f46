#pragma once

#include "core/Json.h"

namespace tonlark {

// The peak limiter of one application. Made through its constructor it is clean: ceiling
// clamped to −12…−1 dBFS (not finite → −1), release to 50…1000 ms (not finite → 250).
// The default is off, −1 dB, 250 ms.
struct LimiterSettings final {
    static constexpr double minimumCeilingDB = -12, maximumCeilingDB = -1, defaultCeilingDB = -1;
    static constexpr double minimumReleaseMS = 50, maximumReleaseMS = 1000, defaultReleaseMS = 250;

    bool enabled = false;
    double ceilingDB = defaultCeilingDB;  // highest output peak allowed, dBFS
    double releaseMS = defaultReleaseMS;  // how fast the gain recovers

    LimiterSettings() = default;
    LimiterSettings(bool enabled, double ceilingDB, double releaseMS)
        : enabled(enabled), ceilingDB(sanitizedCeiling(ceilingDB)), releaseMS(sanitizedRelease(releaseMS)) {}

    static double sanitizedCeiling(double dB);
    static double sanitizedRelease(double ms);
    LimiterSettings sanitized() const { return LimiterSettings(enabled, ceilingDB, releaseMS); }

    friend bool operator==(const LimiterSettings&, const LimiterSettings&) = default;
};

// {"enabled", "ceilingDB", "releaseMS"}, all required. Decoding keeps the stored numbers as
// they are; the readers clean them.
template <>
struct JsonCodec<LimiterSettings> {
    static OrderedJson encode(const LimiterSettings& s);
    static LimiterSettings decode(const Json& j);
};

}  // namespace tonlark
