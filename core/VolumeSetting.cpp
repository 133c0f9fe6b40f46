/*
 * Cleans, converts and encodes volume settings.
 */
#include "core/VolumeSetting.h"

#include <cmath>

namespace tonlark {

double VolumeSetting::sanitizedVolume(double v) {
    // Must come first: NaN would fail both comparisons below and be returned unchanged.
    if (!std::isfinite(v)) return 1;
    if (v <= 0) return 0;
    return v > 1 ? 1 : v;
}

double VolumeSetting::sanitizedBalance(double b) {
    if (!std::isfinite(b)) return 0;
    if (b <= -1) return -1;
    return b > 1 ? 1 : b;
}

float VolumeSetting::gain() const {
    if (muted || !std::isfinite(volume)) return 0;
    // Clamped again because the public fields can be set without the constructor. A volume of 0.5
    // gives a gain of 0.25.
    const double v = volume <= 0 ? 0 : volume > 1 ? 1 : volume;
    return static_cast<float>(v * v);
}

OrderedJson JsonCodec<VolumeSetting>::encode(const VolumeSetting& s) {
    return JsonWriter().field("volume", s.volume).field("muted", s.muted).field("balance", s.balance).take();
}

VolumeSetting JsonCodec<VolumeSetting>::decode(const Json& j) {
    const JsonReader r(j);
    // The constructor does the cleaning of stored numbers.
    return VolumeSetting(r.required<double>("volume"), r.required<bool>("muted"),
                         r.optional<double>("balance", 0));
}

}  // namespace tonlark
