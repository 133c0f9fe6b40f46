#pragma once

#include <functional>
#include <memory>

namespace tonlark {

// A piece of work waiting to run on the main thread. Cancelling it before it runs keeps it from
// running; cancelling it afterwards does nothing.
class ScheduledWork {
public:
    virtual ~ScheduledWork() = default;
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};

// Runs work on the main thread at an instant of the continuous clock (Clock::continuous: seconds
// since boot that keep counting while the computer sleeps). Work whose instant has passed runs
// at the next opportunity, in the order of the instants (equal instants: in order of scheduling).
// Main thread only.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Schedules `work` to run once the continuous clock reaches `instant`; the handle cancels it.
    virtual std::shared_ptr<ScheduledWork> runAt(double instant, std::function<void()> work) = 0;
    // Schedules `work` for the next opportunity (a later turn of the main loop, never inline).
    virtual std::shared_ptr<ScheduledWork> runSoon(std::function<void()> work) = 0;
    // Measures every waiting piece of work against the continuous clock again. Called after the
    // computer woke: timers of the system that stop counting while it sleeps would otherwise
    // run late by the length of the sleep.
    virtual void recheck() = 0;
};

}  // namespace tonlark
