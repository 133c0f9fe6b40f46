/*
 * Turns single peak readings into a stored level and two dates, from which the queries answer
 * without changing anything: the time questions read the dates alone, the meter the peak alone.
 */
#include "core/Activity.h"

#include <algorithm>
#include <cmath>

namespace tonlark {

void Activity::record(float p, Date now) {
    // NaN would fail both comparisons below and be stored; infinity counts as silence, not as full
    // scale.
    if (!std::isfinite(p)) {
        p = 0;
    } else if (p <= 0) {
        p = 0;
    } else if (p > 1) {
        p = 1;
    }
    peak = p;
    if (p >= soundThreshold) lastSound = now;
    if (p >= highPeakThreshold) lastHighPeak = now;
}

bool Activity::isSounding(Date now) const {
    return lastSound && now.secondsSince(*lastSound) < soundingWindow;
}

bool Activity::isRecentlyActive(Date now) const {
    if (!lastSound) return false;
    const double delta = now.secondsSince(*lastSound);
    return delta >= soundingWindow && delta < recentWindowEnd;
}

bool Activity::hasRecentHighPeak(Date now) const {
    if (!lastHighPeak) return false;
    const double delta = now.secondsSince(*lastHighPeak);
    return delta >= 0 && delta < highPeakWindow;
}

double Activity::meterPosition() const {
    if (!(peak > 0)) return 0;
    // A peak of 0.1 is −20 dB, so (−20 + 60) / 60 puts the meter at about 0.67.
    const double position = (20 * std::log10(static_cast<double>(peak)) + meterScaleDB) / meterScaleDB;
    return std::clamp(position, 0.0, 1.0);
}

}  // namespace tonlark
