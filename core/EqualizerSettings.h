#pragma once

#include "core/Json.h"

namespace tonlark {

// The three-band equaliser of one application, gains in dB. Made through its constructor
// every band is clean: clamped to −6…+6, a non-finite band becomes 0.
struct EqualizerSettings final {
    static constexpr double minimumDB = -6, maximumDB = 6;

    double low = 0;   // below about 200 Hz
    double mid = 0;   // about 200 Hz to 4 kHz
    double high = 0;  // above about 4 kHz

    EqualizerSettings() = default;
    EqualizerSettings(double low, double mid, double high)
        : low(sanitizedBand(low)), mid(sanitizedBand(mid)), high(sanitizedBand(high)) {}

    static double sanitizedBand(double dB);
    EqualizerSettings sanitized() const { return EqualizerSettings(low, mid, high); }

    // All three bands, cleaned, are exactly 0 (so a non-finite band counts as 0).
    bool isFlat() const;

    friend bool operator==(const EqualizerSettings&, const EqualizerSettings&) = default;
};

// {"low", "mid", "high"}, all required. Decoding keeps the stored numbers as they are; the
// readers clean them.
template <>
struct JsonCodec<EqualizerSettings> {
    static OrderedJson encode(const EqualizerSettings& s);
    static EqualizerSettings decode(const Json& j);
};

}  // namespace tonlark
