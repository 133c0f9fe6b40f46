/*
 * Judges whether audio callbacks have stopped advancing by comparing caller-supplied times with
 * the time of the last progress. Ticks go through record, which moves that time or latches the
 * clock as invalid; from then on the queries answer stalled or infinite until a new watch replaces
 * the old one.
 */
#include "core/PlaybackHealth.h"

#include <cmath>
#include <limits>

namespace tonlark {

bool PlaybackHealth::isInvalidClock(double time) { return !std::isfinite(time) || time < 0; }

void PlaybackHealth::record(bool progressed, double now) {
    if (!std::isfinite(now) || now < lastProgress) {
        invalidClock = true;
        return;
    }
    // An idle tick leaves the time alone: after progress at 10.0, 10.74 is still healthy and 10.75
    // is stalled.
    if (progressed) lastProgress = now;
}

double PlaybackHealth::secondsSinceProgress(double now) const {
    if (invalidClock || !std::isfinite(now) || now < lastProgress) {
        return std::numeric_limits<double>::infinity();
    }
    return now - lastProgress;
}

bool PlaybackHealth::isStalled(double now, bool forced) const {
    if (forced || invalidClock || !std::isfinite(now) || now < lastProgress) return true;
    // Written so that any comparison with NaN counts as stalled.
    return !(now - lastProgress < stallSeconds);
}

void MasterPlaybackHealth::setExpectsCallbacks(bool value, double now) {
    // Only a real change restarts the watch, so repeating the same value cannot hide a stall.
    if (value != expectsCallbacks) progress = PlaybackHealth(now);
    expectsCallbacks = value;
}

bool MasterPlaybackHealth::isStalled(double now, bool forced) const {
    if (forced) return true;
    if (!expectsCallbacks) return false;
    return progress.isStalled(now, false);
}

}  // namespace tonlark
