#pragma once

#include <QObject>

class QTimer;

#include "platform/clock/Clock.h"
#include "platform/scheduler/Scheduler.h"

namespace tonlark {

// The program's scheduler: precise single-shot Qt timers on the thread of the scheduler (the
// main thread), each measured from the continuous clock when the work is scheduled.
class QtScheduler final : public Scheduler {
public:
    explicit QtScheduler(const Clock& clock);
    ~QtScheduler() override;

    std::shared_ptr<ScheduledWork> runAt(double instant, std::function<void()> work) override;
    std::shared_ptr<ScheduledWork> runSoon(std::function<void()> work) override;
    // Restarts every waiting timer with the time left on the continuous clock.
    void recheck() override;

private:
    // Starts the work's timer for the time left until its instant.
    void start(QTimer& timer, double instant) const;

    const Clock& clock_;
    QObject context_;  // the timers die with the scheduler
};

}  // namespace tonlark
