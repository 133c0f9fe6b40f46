/*
 * Exercises one scheduler driven by hand and one driven by the Qt event loop. Work is given an
 * absolute instant on the clock's continuous time, and runAt returns a handle that can cancel it.
 * ManualScheduler runs due work inside runDue and advance, the latter also moving the ManualClock.
 * The QtScheduler tests have to pump processEvents, and give up after five seconds if the work has
 * not run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>
#include <vector>

#include "platform/scheduler/ManualScheduler.h"
#include "platform/scheduler/QtScheduler.h"

namespace tonlark {
namespace {

TEST(ManualScheduler, RunsWorkAtItsInstantInOrderAndSkipsCancelledWork) {
    ManualClock clock;
    ManualScheduler scheduler(clock);
    const double start = clock.continuous();
    std::vector<std::string> ran;
    std::vector<double> at;
    scheduler.runAt(start + 0.3, [&] { ran.push_back("c"); at.push_back(clock.continuous()); });
    scheduler.runAt(start + 0.1, [&] { ran.push_back("a"); at.push_back(clock.continuous()); });
    auto cancelled = scheduler.runAt(start + 0.2, [&] { ran.push_back("x"); });
    scheduler.runSoon([&] { ran.push_back("soon"); });
    cancelled->cancel();
    EXPECT_TRUE(cancelled->isCancelled());
    // The cancelled work no longer counts, which leaves soon, a and c.
    EXPECT_EQ(scheduler.pending(), 3u);

    EXPECT_EQ(scheduler.runDue(), 1u);  // only the work due now
    EXPECT_EQ(ran, (std::vector<std::string>{"soon"}));

    // Moving to 0.25 passes a at 0.1 and the cancelled x at 0.2, so one piece of work runs.
    EXPECT_EQ(scheduler.advance(0.25), 1u);
    EXPECT_DOUBLE_EQ(clock.continuous(), start + 0.25);
    EXPECT_EQ(scheduler.advance(1), 1u);
    EXPECT_EQ(ran, (std::vector<std::string>{"soon", "a", "c"}));
    ASSERT_EQ(at.size(), 2u);
    EXPECT_DOUBLE_EQ(at[0], start + 0.1);  // the clock stops at each instant on the way
    EXPECT_DOUBLE_EQ(at[1], start + 0.3);
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST(ManualScheduler, WorkScheduledByWorkRunsWhenDueWithinTheSameAdvance) {
    ManualClock clock;
    ManualScheduler scheduler(clock);
    int rounds = 0;
    // A named std::function lets the lambda schedule itself again. It is captured by reference, so
    // it must still exist whenever a round runs.
    std::function<void()> round = [&] {
        ++rounds;
        scheduler.runAt(clock.continuous() + 0.1, round);
    };
    scheduler.runSoon(round);
    // The extra 0.05 keeps the eleventh run clear of rounding in ten added steps of 0.1; the
    // twelfth, due at about 1.1, stays pending.
    scheduler.advance(1.05);
    EXPECT_EQ(rounds, 11);  // at 0, 0.1, ..., 1.0
    EXPECT_EQ(scheduler.pending(), 1u);
}

TEST(QtScheduler, RunsOnTheEventLoopAfterTheDelayUnlessCancelled) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    const SystemClock& clock = SystemClock::shared();
    QtScheduler scheduler(clock);
    bool soon = false, later = false, cancelled = false;
    const double start = clock.continuous();
    double ranAt = 0;
    scheduler.runSoon([&] { soon = true; });
    EXPECT_FALSE(soon);  // never inline
    scheduler.runAt(start + 0.02, [&] {
        later = true;
        ranAt = clock.continuous();
    });
    // Due before the work above, so if the cancel had no effect this would normally have run by
    // the time the loop below ends.
    scheduler.runAt(start + 0.01, [&] { cancelled = true; })->cancel();
    QElapsedTimer timer;
    timer.start();
    while (!later && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(soon);
    EXPECT_TRUE(later);
    EXPECT_FALSE(cancelled);
    EXPECT_GE(ranAt, start + 0.02 - 0.001);
}

TEST(QtScheduler, ARecheckAfterASleepRunsWorkWhoseInstantPassedMeanwhile) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    ManualClock clock;
    QtScheduler scheduler(clock);
    bool due = false, later = false;
    scheduler.runAt(clock.continuous() + 60, [&] { due = true; });
    scheduler.runAt(clock.continuous() + 600, [&] { later = true; });
    clock.sleep(120);  // the system's timers did not count these two minutes
    // The clock now stands 120 s on, past the work at 60 and short of that at 600, while hardly
    // any real time has gone by. Without the recheck, a timer set for 60 s would outlast the wait
    // below.
    scheduler.recheck();
    QElapsedTimer timer;
    timer.start();
    while (!due && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(due);
    // One more turn of the loop gives work released too early a chance to show.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(later);
}

}  // namespace
}  // namespace tonlark
