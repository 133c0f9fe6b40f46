#pragma once

namespace tonlark {

// The reconnection schedule of one interrupted controlled application: at most three
// attempts, no sooner than 1, 2 and 4 seconds after the interruption before each. Times are
// seconds of system uptime passed in by the caller.
struct ControlRecovery final {
    static constexpr int maximumFailures = 3;

    int failures = 0;    // interruptions recorded so far
    double retryAt = 0;  // earliest time of the next reconnection attempt

    // Records an interruption at `now` and schedules the next attempt 2^failures seconds
    // later. Refuses (false, nothing changes) a fourth interruption and a non-finite `now`.
    bool recordFailure(double now);
    // Whether a reconnection may be attempted now (a non-finite `now` never may).
    bool canRetry(double now) const;
    void reset() { *this = ControlRecovery(); }

    friend bool operator==(const ControlRecovery&, const ControlRecovery&) = default;
};

}  // namespace tonlark
