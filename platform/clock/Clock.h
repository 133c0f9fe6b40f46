#pragma once

#include <mutex>

#include "platform/clock/Date.h"

namespace tonlark {

// The three clocks the program reads, behind one seam so tests drive time.
//  - now():        the wall date (can jump when the user changes the time);
//  - uptime():     seconds since boot, monotonic, stops while the machine sleeps;
//  - continuous(): seconds since boot, monotonic, keeps counting through sleep.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
    virtual double uptime() const = 0;
    virtual double continuous() const = 0;
};

// The machine's clocks.
class SystemClock final : public Clock {
public:
    Date now() const override;
    double uptime() const override;
    double continuous() const override;

    // The one process-wide instance.
    static const SystemClock& shared();
};

// A clock that only moves when told to; each of the three readings moves on its own.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Date now = Date::fromReferenceSeconds(800'000'000), double uptime = 1000,
                         double continuous = 1000)
        : now_(now), uptime_(uptime), continuous_(continuous) {}

    // The readings may be taken on other threads (a classifier's callbacks stamp their results)
    // while the test moves time on the main thread.
    Date now() const override {
        std::lock_guard lock(lock_);
        return now_;
    }
    double uptime() const override {
        std::lock_guard lock(lock_);
        return uptime_;
    }
    double continuous() const override {
        std::lock_guard lock(lock_);
        return continuous_;
    }

    void setNow(Date d) {
        std::lock_guard lock(lock_);
        now_ = d;
    }
    void setUptime(double s) {
        std::lock_guard lock(lock_);
        uptime_ = s;
    }
    void setContinuous(double s) {
        std::lock_guard lock(lock_);
        continuous_ = s;
    }

    // Moves all three readings forward by the same amount, as time passing while awake does.
    void advance(double seconds) {
        std::lock_guard lock(lock_);
        now_ = now_.addingSeconds(seconds);
        uptime_ += seconds;
        continuous_ += seconds;
    }
    // Moves the wall date and the continuous clock but not uptime, as a sleep does.
    void sleep(double seconds) {
        std::lock_guard lock(lock_);
        now_ = now_.addingSeconds(seconds);
        continuous_ += seconds;
    }

private:
    mutable std::mutex lock_;
    Date now_;
    double uptime_;
    double continuous_;
};

}  // namespace tonlark
