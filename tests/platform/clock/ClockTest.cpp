/*
 * Checks the conversion between the 1970 and 2001 epochs, the ordering of the real clocks'
 * readings, and a manual clock whose time moves only when told to.
 */
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

namespace tonlark {
namespace {

TEST(Date, ReferenceDateIsJanuaryFirst2001) {
    // 11323 days of 86400 seconds lie between the two epochs.
    EXPECT_DOUBLE_EQ(Date::fromReferenceSeconds(0).secondsSince1970, 978307200.0);
    EXPECT_DOUBLE_EQ(Date::fromSecondsSince1970(978307260.5).secondsSinceReferenceDate(), 60.5);
    EXPECT_LT(Date::fromReferenceSeconds(1), Date::fromReferenceSeconds(2));
}

TEST(SystemClock, ClocksAreMonotonicAndContinuousIncludesUptime) {
    const auto& clock = SystemClock::shared();
    const double u1 = clock.uptime(), c1 = clock.continuous();
    const double u2 = clock.uptime(), c2 = clock.continuous();
    EXPECT_LE(u1, u2);
    EXPECT_LE(c1, c2);
    // The millisecond absorbs the small gap between two separate readings.
    EXPECT_GE(c2 + 0.001, u2);  // boot time counts at least everything uptime counts
    EXPECT_GT(clock.now().secondsSinceReferenceDate(), 7.0e8);  // after 2023
}

TEST(ManualClock, SleepMovesOnlyTheWallAndContinuousClocks) {
    ManualClock clock(Date::fromReferenceSeconds(100), 10, 20);
    clock.advance(1.5);
    EXPECT_DOUBLE_EQ(clock.uptime(), 11.5);
    EXPECT_DOUBLE_EQ(clock.continuous(), 21.5);
    clock.sleep(60);
    EXPECT_DOUBLE_EQ(clock.uptime(), 11.5);
    EXPECT_DOUBLE_EQ(clock.continuous(), 81.5);
    // The wall clock takes both steps: 100 + 1.5 + 60 = 161.5.
    EXPECT_DOUBLE_EQ(clock.now().secondsSinceReferenceDate(), 161.5);
    clock.setUptime(3);
    EXPECT_DOUBLE_EQ(clock.uptime(), 3);
}

}  // namespace
}  // namespace tonlark
