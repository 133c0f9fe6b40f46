/*
 * Spaces out retries by doubling the wait after each recorded failure.
 */
#include "core/ControlRecovery.h"

#include <cmath>

namespace tonlark {

bool ControlRecovery::recordFailure(double now) {
    if (!std::isfinite(now) || failures >= maximumFailures) return false;
    // With failures at 1 and now at 100, retryAt becomes 102.
    retryAt = now + (failures < 0 ? 0.0 : std::ldexp(1.0, failures));
    failures += 1;
    return true;
}

bool ControlRecovery::canRetry(double now) const { return std::isfinite(now) && now >= retryAt; }

}  // namespace tonlark
