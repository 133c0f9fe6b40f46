/*
 * Checks the small state types behind monitoring: sound activity, playback stall detection, solo
 * and mute, and suspend and resume. The timed types take the current time as an argument, so the
 * tests pass chosen times and never wait. Each test drives one object through a sequence of calls,
 * and later expectations depend on the state left by earlier ones, so the order of lines matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Activity.h"
#include "core/MonitoringLifecycle.h"
#include "core/PlaybackHealth.h"
#include "core/QuickMixState.h"

namespace tonlark {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const Date t0 = Date::fromReferenceSeconds(800'000'000);

TEST(Activity, RecordCleansThePeakAndStampsThresholds) {
    Activity a;
    a.record(std::nanf(""), t0);
    // A NaN peak leaves a fresh activity as it was, with no date stamped.
    EXPECT_EQ(a, Activity());
    // The sound threshold is inclusive: 0.001 stamps lastSound, while 0.0009 at the end of this
    // test does not. A high peak needs more; 0.98 is enough.
    a.record(0.001f, t0);
    EXPECT_EQ(a.lastSound, t0);
    EXPECT_FALSE(a.lastHighPeak);
    a.record(0.98f, t0.addingSeconds(1));
    EXPECT_EQ(a.lastSound, t0.addingSeconds(1));
    EXPECT_EQ(a.lastHighPeak, t0.addingSeconds(1));
    a.record(1.5f, t0.addingSeconds(2));
    EXPECT_EQ(a.peak, 1.0f);
    a.record(-0.5f, t0.addingSeconds(3));  // quiet: lowers the peak, keeps the dates
    EXPECT_EQ(a.peak, 0.0f);
    EXPECT_EQ(a.lastSound, t0.addingSeconds(2));
    a.record(0.0009f, t0.addingSeconds(4));
    EXPECT_EQ(a.lastSound, t0.addingSeconds(2));
}

TEST(Activity, WindowsAroundTheLastSound) {
    Activity a;
    EXPECT_FALSE(a.isSounding(t0));
    EXPECT_FALSE(a.isRecentlyActive(t0));
    a.record(1, t0);
    // Sound at t0 counts as sounding before 2 seconds and as recent from 2 up to, but not
    // including, 300, so the two never overlap. A high peak holds from 0 up to 5. With the clock
    // 10 seconds behind the sound, it still counts as sounding but not as a recent high peak.
    const struct {
        double delta;
        bool sounding, recent, highPeak;
    } cases[] = {
        {-10, true, false, false}, {0, true, false, true},    {1.99, true, false, true},
        {1.9, true, false, true},  {2, false, true, true},    {4.99, false, true, true},
        {5, false, true, false},   {299, false, true, false}, {300, false, false, false},
    };
    for (const auto& c : cases) {
        const Date now = t0.addingSeconds(c.delta);
        EXPECT_EQ(a.isSounding(now), c.sounding) << c.delta;
        EXPECT_EQ(a.isRecentlyActive(now), c.recent) << c.delta;
        EXPECT_EQ(a.hasRecentHighPeak(now), c.highPeak) << c.delta;
    }
    // Comparisons with NaN are false, and here each answer must be false too.
    const Date notADate = Date::fromSecondsSince1970(nan);
    EXPECT_FALSE(a.isSounding(notADate));
    EXPECT_FALSE(a.isRecentlyActive(notADate));
    EXPECT_FALSE(a.hasRecentHighPeak(notADate));
}

TEST(Activity, MeterPositionIsLogarithmicOverSixtyDecibels) {
    const struct {
        float peak;
        // The position is (20 * log10(peak) + 60) / 60, held within 0 and 1. A peak of 0.1 is -20
        // dB, giving 40 / 60; 0.0001 is -80 dB and is raised to 0.
        double position;
    } cases[] = {{0, 0}, {0.0001f, 0}, {0.001f, 0}, {0.031623f, 0.5}, {0.1f, 2.0 / 3.0}, {1, 1}};
    for (const auto& c : cases) {
        Activity a;
        a.peak = c.peak;
        EXPECT_NEAR(a.meterPosition(), c.position, 1e-5) << c.peak;
    }
    Activity a;
    // Set directly, since record would clean the value before the meter saw it.
    a.peak = std::nanf("");
    EXPECT_EQ(a.meterPosition(), 0);
}

TEST(PlaybackHealth, StallsAfterThreeQuartersOfASecondWithoutProgress) {
    PlaybackHealth h(100);
    EXPECT_FALSE(h.invalidClock);
    EXPECT_FALSE(h.isStalled(100.74, false));
    // The limit is inclusive, and 0.75 is exact in binary, so no rounding blurs this edge.
    EXPECT_TRUE(h.isStalled(100.75, false));
    EXPECT_TRUE(h.isStalled(100.1, true));
    // Recording without progress does not move the start of the wait; only the call with true
    // does, which shifts the limit to 101.25.
    h.record(false, 100.5);
    EXPECT_TRUE(h.isStalled(100.75, false));
    h.record(true, 100.5);
    EXPECT_FALSE(h.isStalled(101.24, false));
    EXPECT_TRUE(h.isStalled(101.25, false));
    EXPECT_DOUBLE_EQ(h.secondsSinceProgress(101), 0.5);
    EXPECT_TRUE(h.isStalled(nan, false));
    EXPECT_TRUE(h.isStalled(100.4, false));  // before the last progress
    EXPECT_EQ(h.secondsSinceProgress(100.4), inf);
}

TEST(PlaybackHealth, ABadClockReadingStallsTheSessionForGood) {
    PlaybackHealth h(100);
    h.record(true, 99);
    EXPECT_TRUE(h.invalidClock);
    // A later good reading does not repair the session: once time has run backwards, from 100 to
    // 99, the flag stays.
    h.record(true, 200);
    EXPECT_TRUE(h.isStalled(200, false));
    EXPECT_EQ(h.secondsSinceProgress(200), inf);

    PlaybackHealth nanClock(100);
    // The clock is checked even when no progress is reported.
    nanClock.record(false, nan);
    EXPECT_TRUE(nanClock.invalidClock);

    EXPECT_TRUE(PlaybackHealth(-1).invalidClock);
    EXPECT_TRUE(PlaybackHealth(inf).invalidClock);
    // Negative zero is not less than zero, so it passes as a valid start.
    EXPECT_FALSE(PlaybackHealth(-0.0).invalidClock);
    EXPECT_TRUE(PlaybackHealth(nan).isStalled(1, false));
}

TEST(MasterPlaybackHealth, StallsOnlyWhileCallbacksAreExpected) {
    MasterPlaybackHealth m(false, 10);
    EXPECT_FALSE(m.isStalled(3610, false));
    EXPECT_TRUE(m.isStalled(10, true));
    m.setExpectsCallbacks(true, 3600);  // the watch starts afresh
    // Without the restart, the wait would count from 10 and this would be a stall at once.
    EXPECT_FALSE(m.isStalled(3600.7, false));
    EXPECT_TRUE(m.isStalled(3600.75, false));
    m.record(true, 3600.5);
    m.setExpectsCallbacks(true, 3700);  // no change, no restart
    EXPECT_EQ(m.progress.lastProgress, 3600.5);
    m.record(true, 3000);
    // Only 0.1 seconds after the last progress, so the stall comes from the backward reading of
    // 3000.
    EXPECT_TRUE(m.isStalled(3600.6, false));
    m.setExpectsCallbacks(false, 4000);
    m.setExpectsCallbacks(true, 4000);  // a re-base also forgets the bad clock
    EXPECT_FALSE(m.progress.invalidClock);
    EXPECT_FALSE(m.isStalled(4000.1, false));
}

TEST(QuickMixState, SoloTogglesAndMuteSilencesEverything) {
    QuickMixState q;
    EXPECT_TRUE(q.isAudible("A"));
    q.toggleSolo("A");
    q.toggleSolo("A");
    EXPECT_FALSE(q.soloID);
    q.toggleSolo("A");
    // Soloing B replaces A directly; only toggling the same id again ends the solo.
    q.toggleSolo("B");
    EXPECT_EQ(q.soloID, "B");
    EXPECT_FALSE(q.isAudible("A"));
    EXPECT_TRUE(q.isAudible("B"));
    q.toggleMute();
    EXPECT_FALSE(q.isAudible("B"));
    q.clearSolo();
    // Clearing the solo leaves the mute on, so nothing is audible until clear resets both.
    EXPECT_FALSE(q.isAudible("A"));
    q.clear();
    EXPECT_EQ(q, QuickMixState());
}

TEST(MonitoringLifecycle, ResumesOnlyWhatTheFirstSuspensionWasRunning) {
    MonitoringLifecycle m;
    EXPECT_FALSE(m.resume());
    m.suspend(true);
    // While already suspended, a second call does not overwrite what the first one noted, so
    // resume still asks for a restart.
    m.suspend(false);
    EXPECT_TRUE(m.resume());
    EXPECT_FALSE(m.isSuspended);
    EXPECT_FALSE(m.resume());

    m.suspend(true);
    // Cancels the pending restart without ending the suspension; resume then ends it and returns
    // false.
    m.clearResume();
    EXPECT_TRUE(m.isSuspended);
    EXPECT_FALSE(m.resume());
    EXPECT_FALSE(m.isSuspended);

    m.suspend(false);
    EXPECT_FALSE(m.resume());
}

}  // namespace
}  // namespace tonlark
