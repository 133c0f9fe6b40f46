/*
 * Cleans equaliser gains and converts them to and from JSON.
 */
#include "core/EqualizerSettings.h"

#include <algorithm>
#include <cmath>

namespace tonlark {

double EqualizerSettings::sanitizedBand(double dB) {
    // Infinity also becomes 0 rather than the nearest limit, and NaN must be caught here because
    // clamp would pass it through.
    if (!std::isfinite(dB)) return 0;
    return std::clamp(dB, minimumDB, maximumDB);
}

bool EqualizerSettings::isFlat() const {
    return sanitizedBand(low) == 0 && sanitizedBand(mid) == 0 && sanitizedBand(high) == 0;
}

OrderedJson JsonCodec<EqualizerSettings>::encode(const EqualizerSettings& s) {
    return JsonWriter().field("low", s.low).field("mid", s.mid).field("high", s.high).take();
}

EqualizerSettings JsonCodec<EqualizerSettings>::decode(const Json& j) {
    const JsonReader r(j);
    // Assigning the fields directly bypasses the clamping constructor, so a stored 9 stays 9.
    EqualizerSettings s;
    s.low = r.required<double>("low");
    s.mid = r.required<double>("mid");
    s.high = r.required<double>("high");
    return s;
}

}  // namespace tonlark
