#pragma once

#include <optional>

#include "platform/clock/Date.h"

namespace tonlark {

// A source's recent level, stamped with wall-clock dates that the caller passes in.
struct Activity final {
    static constexpr float soundThreshold = 0.001f;  // −60 dBFS
    static constexpr float highPeakThreshold = 0.98f;
    static constexpr double soundingWindow = 2;     // seconds
    static constexpr double recentWindowEnd = 300;  // seconds; recent is 2 to 300 s ago
    static constexpr double highPeakWindow = 5;     // seconds
    static constexpr double meterScaleDB = 60;

    std::optional<Date> lastSound;     // when the source last reached the sound threshold
    float peak = 0;                    // the last recorded peak, linear 0…1
    std::optional<Date> lastHighPeak;  // when the source last reached the high-peak threshold

    // Stores the peak (not finite → 0, clamped to 0…1) and stamps the dates it reaches. A
    // quiet record lowers the peak but never clears the dates.
    void record(float peak, Date now);

    // Sounded less than 2 s ago (a date in the future counts as sounding).
    bool isSounding(Date now) const;
    // Sounded between 2 s (included) and 300 s (excluded) ago.
    bool isRecentlyActive(Date now) const;
    // Reached the high-peak threshold in the last 5 s (0 ≤ Δ < 5).
    bool hasRecentHighPeak(Date now) const;
    // Where the level meter is drawn, 0…1: −60 dBFS and below at 0, full scale at 1.
    double meterPosition() const;

    friend bool operator==(const Activity&, const Activity&) = default;
};

}  // namespace tonlark
