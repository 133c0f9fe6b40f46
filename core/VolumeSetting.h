#pragma once

#include "core/Json.h"

namespace tonlark {

// The level of one application, group, scene entry or of the software master: fader
// position, mute and stereo balance. Made through its constructor it is always clean:
// volume in 0…1 (not finite → 1), balance in −1…1 (not finite → 0).
struct VolumeSetting final {
    double volume = 1;   // fader position; the linear gain is its square
    bool muted = false;  // silences the source without losing the volume
    double balance = 0;  // −1 only the left channel, +1 only the right, 0 centred

    VolumeSetting() = default;
    VolumeSetting(double volume, bool muted, double balance = 0)
        : volume(sanitizedVolume(volume)), muted(muted), balance(sanitizedBalance(balance)) {}

    static double sanitizedVolume(double v);
    static double sanitizedBalance(double b);
    // The same setting with both numbers cleaned.
    VolumeSetting sanitized() const { return VolumeSetting(volume, muted, balance); }

    // The linear gain the audio engine applies: 0 when muted or when the volume is not
    // finite, else the volume clamped to 0…1 and squared (in 64 bits, then narrowed).
    float gain() const;

    friend bool operator==(const VolumeSetting&, const VolumeSetting&) = default;
};

// {"volume": number, "muted": Boolean, "balance": number}; "balance" may be missing (0).
// Decoded settings are sanitised: a stored volume of 3 reads back as 1.
template <>
struct JsonCodec<VolumeSetting> {
    static OrderedJson encode(const VolumeSetting& s);
    static VolumeSetting decode(const Json& j);
};

}  // namespace tonlark
