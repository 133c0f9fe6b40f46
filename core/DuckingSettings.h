#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/Json.h"
#include "core/Uuid.h"

namespace tonlark {

// Speech-triggered ducking: while someone speaks in the voice application (sourceID), the
// applications of the target groups are lowered to `attenuation` of their level.
struct DuckingSettings final {
    static constexpr double defaultAttenuation = 0.35;
    static constexpr double defaultThresholdDB = -40;
    static constexpr double defaultAttack = 0.25;
    static constexpr double defaultHold = 0.6;
    static constexpr double defaultRelease = 1.0;

    bool enabled = false;
    std::optional<std::string> sourceID;      // the voice application
    std::set<Uuid> targetGroups;              // AppGroup ids
    double attenuation = defaultAttenuation;  // gain factor while ducked, 0.05...1
    double thresholdDB = defaultThresholdDB;  // dBFS a detection must reach, -60...-20
    double attack = defaultAttack;            // seconds from 1 down to attenuation, 0.1...2
    double hold = defaultHold;                // seconds down after the last detection, 0...3
    double release = defaultRelease;          // seconds from attenuation back to 1, 0.1...5

    // A copy with a process-scoped sourceID dropped, non-finite numbers at their defaults and
    // finite ones clamped to their ranges.
    DuckingSettings normalized() const;

    // Whether an application (in the given library group, if any) is lowered by these settings.
    bool isTarget(std::string_view appID, const std::optional<Uuid>& group) const;

    friend bool operator==(const DuckingSettings&, const DuckingSettings&) = default;
};

// The running gain that follows speech detections over time.
class DuckingEnvelope final {
public:
    double gain() const { return gain_; }
    bool triggered() const { return triggered_; }
    const std::optional<double>& lastSignal() const { return lastSignal_; }
    const std::optional<double>& lastTime() const { return lastTime_; }

    // Back to the initial state: gain 1, not triggered, no times.
    void reset() { *this = DuckingEnvelope(); }

    // Advances to `now` (seconds on one monotonic clock) and returns the new gain. `signal` is
    // the voice application's level when speech was detected in it, absent otherwise.
    double update(std::optional<float> signal, const DuckingSettings& settings, double now);

    friend bool operator==(const DuckingEnvelope&, const DuckingEnvelope&) = default;

private:
    double gain_ = 1;
    bool triggered_ = false;
    std::optional<double> lastSignal_;
    std::optional<double> lastTime_;
};

// Stored as an object of the eight field names; "sourceID" is left out when absent. Decoding
// takes the numbers as stored; whoever loads the value normalises it.
template <>
struct JsonCodec<DuckingSettings> {
    static OrderedJson encode(const DuckingSettings& s);
    static DuckingSettings decode(const Json& j);
};

}  // namespace tonlark
