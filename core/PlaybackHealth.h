#pragma once

namespace tonlark {

// The stall watch of one tap session's audio callbacks, in seconds of system uptime passed
// in by the caller. A session whose callbacks made no progress for 0.75 s is stalled; so is
// one whose clock reading was ever not finite or ran backwards (that never resets).
struct PlaybackHealth final {
    static constexpr double stallSeconds = 0.75;

    double lastProgress = 0;    // when the callbacks last advanced
    bool invalidClock = false;  // a clock reading was not finite or ran backwards

    // Starts the watch at `now`.
    explicit PlaybackHealth(double now) : lastProgress(now), invalidClock(isInvalidClock(now)) {}

    // True for a time that is not finite or is negative (−0 is valid).
    static bool isInvalidClock(double time);

    // Notes a tick: marks the clock invalid when `now` is not finite or runs backwards;
    // otherwise moves the progress time to now when the callbacks advanced.
    void record(bool progressed, double now);
    // Seconds since the last progress; +∞ when the clock is invalid or runs backwards.
    double secondsSinceProgress(double now) const;
    // Forced (a failed render), an invalid clock, a bad `now`, or 0.75 s or more without
    // progress.
    bool isStalled(double now, bool forced) const;
};

// The stall watch of the software master, which may stall only while callbacks are expected
// (the output is playing).
struct MasterPlaybackHealth final {
    PlaybackHealth progress;
    bool expectsCallbacks = false;

    MasterPlaybackHealth(bool expectsCallbacks, double now)
        : progress(now), expectsCallbacks(expectsCallbacks) {}

    // A change of expectation restarts the watch at `now`.
    void setExpectsCallbacks(bool value, double now);
    void record(bool progressed, double now) { progress.record(progressed, now); }
    // Forced → true; not expecting callbacks → false; otherwise the 0.75-second rule.
    bool isStalled(double now, bool forced) const;
};

}  // namespace tonlark
