/*
 * Reads the wall date through std::chrono and the two boot-based clocks through clock_gettime, all
 * as fractional seconds.
 */
#include "platform/clock/Clock.h"

#include <chrono>
#include <ctime>

namespace tonlark {

namespace {
double readClock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    // 2 s and 500,000,000 ns give 2.5.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
}  // namespace

Date SystemClock::now() const {
    using namespace std::chrono;
    const auto since = duration_cast<duration<double>>(system_clock::now().time_since_epoch());
    return Date::fromSecondsSince1970(since.count());
}

double SystemClock::uptime() const { return readClock(CLOCK_MONOTONIC); }

// Unlike CLOCK_MONOTONIC, CLOCK_BOOTTIME also counts suspended time on Linux.
double SystemClock::continuous() const { return readClock(CLOCK_BOOTTIME); }

const SystemClock& SystemClock::shared() {
    static const SystemClock clock;
    return clock;
}

}  // namespace tonlark
