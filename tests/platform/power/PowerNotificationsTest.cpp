/*
 * Checks that a posted power event reaches just the observers of that event, and that an observer
 * stays registered while its token from observe is held.
 */
#include <gtest/gtest.h>

#include "platform/power/PowerNotifications.h"

namespace tonlark {
namespace {

TEST(ManualPowerNotifications, DeliversEachEventToItsObserversWhileTheirTokensLive) {
    ManualPowerNotifications power;
    int sleeps = 0, wakes = 0;
    auto sleepToken = power.observe(PowerNotifications::Event::willSleep, [&] { ++sleeps; });
    auto wakeToken = power.observe(PowerNotifications::Event::didWake, [&] { ++wakes; });
    power.post(PowerNotifications::Event::willSleep);
    EXPECT_EQ(sleeps, 1);
    EXPECT_EQ(wakes, 0);
    EXPECT_EQ(power.observerCount(), 2u);
    // Giving up the token unregisters the observer, so the second willSleep leaves sleeps at 1 and
    // the count falls from 2 to 1.
    sleepToken.reset();
    power.post(PowerNotifications::Event::willSleep);
    power.post(PowerNotifications::Event::didWake);
    EXPECT_EQ(sleeps, 1);
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(power.observerCount(), 1u);
}

}  // namespace
}  // namespace tonlark
