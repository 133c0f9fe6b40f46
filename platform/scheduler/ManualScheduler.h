#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/scheduler/Scheduler.h"

namespace tonlark {

// A scheduler for tests: nothing runs until the test says so. Time is the manual clock's
// continuous reading; `advance` moves the clock from instant to instant (all three readings, as
// time passing while awake does) and runs what falls due on the way.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(ManualClock& clock) : clock_(clock) {}

    std::shared_ptr<ScheduledWork> runAt(double instant, std::function<void()> work) override;
    std::shared_ptr<ScheduledWork> runSoon(std::function<void()> work) override;
    // Nothing to do: work here waits on the manual clock's continuous reading itself.
    void recheck() override {}

    // Runs every piece of work due at the clock's current continuous reading (also work that
    // those schedule when it is due too). Returns how many ran.
    std::size_t runDue();
    // Moves the clock forward by `seconds`, stopping at each due instant on the way to run its
    // work. Returns how many ran.
    std::size_t advance(double seconds);
    // Waiting work that is not cancelled.
    std::size_t pending() const;
    // The earliest instant of waiting work; +infinity when there is none.
    double nextInstant() const;

private:
    struct Entry;
    std::shared_ptr<Entry> takeDue(double now);

    ManualClock& clock_;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::uint64_t sequence_ = 0;
};

}  // namespace tonlark
