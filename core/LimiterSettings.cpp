/*
 * Brings limiter values into range and converts the settings to and from JSON.
 */
#include "core/LimiterSettings.h"

#include <algorithm>
#include <cmath>

namespace tonlark {

double LimiterSettings::sanitizedCeiling(double dB) {
    // Tested before clamping, since clamp would let NaN through and turn an infinity into a bound
    // instead of the default.
    if (!std::isfinite(dB)) return defaultCeilingDB;
    return std::clamp(dB, minimumCeilingDB, maximumCeilingDB);
}

double LimiterSettings::sanitizedRelease(double ms) {
    if (!std::isfinite(ms)) return defaultReleaseMS;
    return std::clamp(ms, minimumReleaseMS, maximumReleaseMS);
}

OrderedJson JsonCodec<LimiterSettings>::encode(const LimiterSettings& s) {
    return JsonWriter()
        .field("enabled", s.enabled)
        .field("ceilingDB", s.ceilingDB)
        .field("releaseMS", s.releaseMS)
        .take();
}

LimiterSettings JsonCodec<LimiterSettings>::decode(const Json& j) {
    const JsonReader r(j);
    // Filled member by member, which bypasses the clamping constructor.
    LimiterSettings s;
    s.enabled = r.required<bool>("enabled");
    s.ceilingDB = r.required<double>("ceilingDB");
    s.releaseMS = r.required<double>("releaseMS");
    return s;
}

}  // namespace tonlark
