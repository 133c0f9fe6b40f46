/*
 * Exercises the AppModel's polling loop and its switches: start, stop, sleep, wake, shutdown,
 * required cleanup and the signals that views bind to. A ModelWorld supplies a simulated audio
 * system, clock, scheduler, power notices and defaults, so a test decides when each round happens.
 * startMonitoring only queues work, and nothing is discovered until the scheduler runs the first
 * round. From then on each round queues its successor until monitoring stops. Tests therefore
 * start the model, run the scheduler, post events and then compare the model's lists with what is
 * left in the simulated audio system.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ModelWorld.h"
#include "library/MixerWorkspace.h"
#include "library/PanelShortcut.h"
#include "library/VolumeKeys.h"
#include "model/AudioHistory.h"

namespace tonlark {
namespace {

using testing::appProcess;
using testing::ModelWorld;
using testing::modelScenario;

// Internal linkage through the unnamed namespace lets other test files define a constant of the
// same name without a clash.
const std::string playerWorld = modelScenario({appProcess(401, "com.example.player", "Player")});

// The order of the members matters: `w` must be built before `model`, which only refers to the
// AppModel that the world owns. Each test gets a fresh world, so no marker, setting or live tap
// carries over from one test to the next.
class AppModelMonitoring : public ::testing::Test {
protected:
    ModelWorld w{playerWorld};
    AppModel& model = w.makeModel();
};

TEST(AppModelMonitoringLoop, DiscoveryRunsInTheFirstRoundAndEveryTenthAlwaysBeforeTheTick) {
    ModelWorld w(modelScenario({appProcess(401, "com.example.player", "Player"),
                                appProcess(402, "com.example.radio", "Radio")}));
    // The second process exists but plays to no output, so the first discovery must leave it out.
    // That makes its later arrival a visible sign of when discovery ran again.
    w.audio.setProcessRunningOutput(w.process(402), false);
    AppModel& model = w.makeModel();
    model.startMonitoring();
    EXPECT_EQ(model.pollRounds(), 0u);
    w.scheduler.runDue();  // round 0: discovery, then the tick
    EXPECT_EQ(model.pollRounds(), 1u);
    ASSERT_EQ(model.rows().size(), 1u);
    EXPECT_EQ(model.waiting().size(), 1u);  // the tick sorted the new row in the same round

    // A source that starts playing now is found by the discovery of round 10, not before.
    w.audio.setProcessRunningOutput(w.process(402), std::nullopt);
    // pollRounds counts finished rounds, so it reads 1 here and 10 after the nine passes. The
    // round run after the loop is then number 10 counted from 0, the next one with a discovery.
    // Checking the row count on each pass shows that rounds 1 to 9 only tick.
    for (int round = 1; round < 10; ++round) {
        w.round();
        EXPECT_EQ(model.rows().size(), 1u) << "round " << round;
    }
    EXPECT_EQ(model.pollRounds(), 10u);
    w.round();
    EXPECT_EQ(model.pollRounds(), 11u);
    EXPECT_TRUE(model.rows().contains("com.example.radio"));
    EXPECT_EQ(model.playing().size(), 1u);  // its tick ran after discovery (no sound read yet)
}

TEST_F(AppModelMonitoring, EachRoundStartsOneHundredMillisecondsAfterTheEndOfThePreviousRoundsWork) {
    model.startMonitoring();
    // The first round's work takes 40 ms (the clock moves while discovery reads the audio system).
    bool slowed = false;
    // The hook fires on each size query, and one discovery may make several. The flag lets just
    // the first one move the clock, so the round costs exactly 40 ms.
    w.audio.onOperation(AudioOperation::getPropertyDataSize, [&] {
        if (!slowed) w.clock.advance(0.04);
        slowed = true;
    });
    const double start = w.clock.continuous();
    w.scheduler.runDue();
    EXPECT_EQ(model.pollRounds(), 1u);
    // The delay counts from the end of the work: 0.04 s of work plus a 0.1 s pause gives 0.14 s. A
    // fixed timetable would give 0.1 s instead.
    EXPECT_NEAR(w.scheduler.nextInstant(), start + 0.14, 1e-9);
    // The clock already stands 0.04 s after the start, so this reaches 0.09 s, short of 0.14 s.
    // The next step of 0.06 s reaches 0.15 s and lets the second round run.
    w.scheduler.advance(0.05);
    EXPECT_EQ(model.pollRounds(), 1u);  // nothing is caught up
    w.scheduler.advance(0.06);
    EXPECT_EQ(model.pollRounds(), 2u);
}

TEST_F(AppModelMonitoring, StartingTwiceRunsOneLoopAndLeavesTheErrorAlone) {
    model.startMonitoring();
    model.setError(std::string("Something happened."));
    model.startMonitoring();
    EXPECT_EQ(model.error(), std::optional<std::string>("Something happened."));
    // A second loop would show up here as two pending entries, and below as about twice the number
    // of rounds.
    EXPECT_EQ(w.scheduler.pending(), 1u);
    w.scheduler.advance(1.0);
    EXPECT_EQ(model.pollRounds(), 10u);
}

TEST_F(AppModelMonitoring, StartingIsRefusedWhileCleanupIsRequiredSuspendedOrPaused) {
    // Being asleep refuses the start silently and keeps the existing error. Required cleanup,
    // tested further down, also refuses it but replaces the error with the cleanup text.
    w.power.post(PowerNotifications::Event::willSleep);
    model.setError(std::string("Before."));
    model.startMonitoring();
    EXPECT_FALSE(model.enabled());
    EXPECT_EQ(model.error(), std::optional<std::string>("Before."));
    // The wake ends the suspension, so the refusal that follows can only come from the required
    // cleanup.
    w.power.post(PowerNotifications::Event::didWake);

    model.requireCleanup("Audio cleanup failed (x). Quit and reopen Tonlark.");
    model.startMonitoring();
    EXPECT_FALSE(model.enabled());
    EXPECT_EQ(model.error(), std::optional<std::string>(AppModel::cleanupPendingText));
    EXPECT_EQ(model.recoveryKind(), RecoveryKind::restartRequired);
}

TEST_F(AppModelMonitoring, SleepStopsMonitoringAndWakeStartsItAgainOnlyWhenItRan) {
    model.startMonitoring();
    w.scheduler.runDue();
    w.advance(0.5);
    ASSERT_EQ(model.monitors().size(), 1u);

    w.power.post(PowerNotifications::Event::willSleep);
    // By the second notice monitoring is already off. Storing the running state again would record
    // "was off", and the wake below would then start nothing.
    w.power.post(PowerNotifications::Event::willSleep);  // a second notice keeps the first one's flag
    EXPECT_FALSE(model.enabled());
    EXPECT_TRUE(model.rows().empty());
    EXPECT_TRUE(w.audioIsIdle());
    model.startMonitoring();  // refused while asleep
    EXPECT_FALSE(model.enabled());
    w.power.post(PowerNotifications::Event::didWake);
    EXPECT_TRUE(model.enabled());
    w.scheduler.runDue();
    EXPECT_EQ(model.monitors().size(), 1u);

    // Monitoring is off before the sleep this time, so the wake has nothing to resume.
    model.stopMonitoring();
    w.power.post(PowerNotifications::Event::willSleep);
    w.power.post(PowerNotifications::Event::didWake);
    EXPECT_FALSE(model.enabled());
    // A wake without a sleep notice refreshes the outputs but starts nothing.
    w.power.post(PowerNotifications::Event::didWake);
    EXPECT_FALSE(model.enabled());
}

TEST_F(AppModelMonitoring, StoppingTearsEverythingDownAndNotifiesTheEmptiedLists) {
    model.startMonitoring();
    w.scheduler.runDue();
    w.advance(0.5);
    ASSERT_EQ(model.playing().size(), 1u);
    ASSERT_FALSE(w.audio.liveTaps().empty());

    // The spies are attached only after the lists have filled, so their counts cover the stop
    // alone.
    QSignalSpy playing(&model, &AppModel::playingUpdated);
    QSignalSpy waiting(&model, &AppModel::waitingUpdated);
    QSignalSpy enabled(&model, &AppModel::enabledUpdated);
    model.stopMonitoring();
    EXPECT_TRUE(w.audioIsIdle());
    EXPECT_FALSE(model.enabled());
    EXPECT_FALSE(model.isPolling());
    EXPECT_TRUE(model.rows().empty() && model.monitors().empty() && model.lastCallback().empty());
    EXPECT_TRUE(model.playing().empty());
    EXPECT_EQ(model.latestSound(), std::nullopt);
    EXPECT_EQ(model.statusActivityLevel(), 0);
    EXPECT_EQ(playing.count(), 1);
    EXPECT_EQ(waiting.count(), 1);  // notified although it was empty already
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_EQ(w.scheduler.advance(1.0), 0u);  // the loop has ended

    // Stopping again while off still removes a marker left behind and notifies the lists.
    w.leaveMarker();
    model.stopMonitoring();
    EXPECT_FALSE(w.markerExists());
    // The lists are notified again by the second stop, while `enabled` did not change and stays at
    // one signal.
    EXPECT_EQ(playing.count(), 2);
    EXPECT_EQ(enabled.count(), 1);
}

TEST_F(AppModelMonitoring, ShutdownTearsTheAudioDownAndASecondShutdownFindsNothingLeft) {
    model.startMonitoring();
    w.scheduler.runDue();
    w.advance(0.3);
    model.shutdown();
    EXPECT_TRUE(w.audioIsIdle());
    EXPECT_FALSE(model.enabled());
    EXPECT_FALSE(w.markerExists());
    // Comparing the number of writes shows that a second shutdown saves nothing again. Checking
    // the audio alone would miss that.
    const int writes = w.defaults.writeCount();
    model.shutdown();
    EXPECT_TRUE(w.audioIsIdle());
    EXPECT_EQ(w.defaults.writeCount(), writes);
    // A late wake cannot start monitoring again.
    w.power.post(PowerNotifications::Event::didWake);
    EXPECT_FALSE(model.enabled());
}

TEST(AppModelMonitoringHistory, StoppingClosesTheHistoryOfRowsThatReachedItWithTheirLastSound) {
    ModelWorld w(modelScenario({appProcess(401, "com.example.player", "Player"),
                                appProcess(402, "com.example.quiet", "Quiet", -12, true)}));
    // Saving has to be on before the model is built, because the test expects the model's history
    // to be enabled from the start.
    RecentAudioHistoryStore(w.defaults).setEnabled(true);
    AppModel& model = w.makeModel();
    ASSERT_TRUE(model.history()->enabled());
    model.startMonitoring();
    w.scheduler.runDue();
    w.advance(0.5);
    ASSERT_EQ(model.history()->entries().size(), 1u);  // the quiet one never sounded
    const Date firstRecord = model.history()->entries()[0].lastSound;
    w.advance(2.0);  // still sounding, but within 5 s of the first write
    const Date lastSound = *model.rows().at("com.example.player")->measuredActivity().lastSound;
    ASSERT_GT(lastSound, firstRecord);
    // The row's own measurement has moved on while the history still holds the older time. This
    // gap is what stopMonitoring must close, by writing the last sound despite the 5 s limit.
    EXPECT_EQ(model.history()->entries()[0].lastSound, firstRecord);
    model.stopMonitoring();
    ASSERT_EQ(model.history()->entries().size(), 1u);
    EXPECT_EQ(model.history()->entries()[0].lastSound, lastSound);
    EXPECT_EQ(model.history()->entries()[0].name, "Player");
}

}  // namespace
}  // namespace tonlark

namespace tonlark {
namespace {

TEST(AppModelObservables, TheStateTheViewsBindToNotifiesOnChangeOnly) {
    testing::ModelWorld w(testing::modelScenario({testing::appProcess(401, "com.example.player", "Player")}));
    AppModel& model = w.makeModel();
    model.startMonitoring();
    w.scheduler.runDue();
    // Attached after the first round, so signals from starting up are not counted.
    QSignalSpy lifecycle(&model, &AppModel::lifecycleUpdated);
    QSignalSpy cleanup(&model, &AppModel::cleanupRequiredUpdated);
    QSignalSpy kind(&model, &AppModel::recoveryKindUpdated);

    w.power.post(PowerNotifications::Event::willSleep);
    w.power.post(PowerNotifications::Event::willSleep);  // the second notice changes nothing
    EXPECT_EQ(lifecycle.count(), 1);
    EXPECT_TRUE(model.lifecycle().isSuspended);
    w.power.post(PowerNotifications::Event::didWake);
    EXPECT_EQ(lifecycle.count(), 2);
    EXPECT_FALSE(model.lifecycle().isSuspended);

    model.setError(std::string("x"));
    model.setErrorContext(RecoveryKind::audioAccess);
    EXPECT_EQ(kind.count(), 1);
    model.setErrorContext(RecoveryKind::audioAccess);
    EXPECT_EQ(kind.count(), 1);
    model.requireCleanup("Audio cleanup failed (x). Quit and reopen Tonlark.");
    // The message differs but the state is the same, so the flag notifies once in total. The
    // recovery kind goes from audioAccess to restartRequired, which is its second signal.
    model.requireCleanup("Audio cleanup failed (y). Quit and reopen Tonlark.");
    EXPECT_EQ(cleanup.count(), 1);
    EXPECT_TRUE(model.cleanupRequired());
    EXPECT_EQ(model.recoveryKind(), RecoveryKind::restartRequired);
    EXPECT_EQ(kind.count(), 2);
    // Reading by name goes through Qt's meta-object system, as a binding does, so this fails if
    // the property is not declared or its type cannot be converted.
    EXPECT_EQ(model.property("recoveryKind").value<RecoveryKind>(), RecoveryKind::restartRequired);
    EXPECT_TRUE(model.property("cleanupRequired").toBool());
}

TEST(AppModelObservables, WithoutDesktopServicesThePanelShortcutAndTheMediaKeysStillExist) {
    testing::ModelWorld w(testing::modelScenario({}));
    AppModel::Services services = w.services();
    // The services are changed before the model is built, and the model is constructed directly so
    // that it receives this altered copy.
    services.hotKeys = nullptr;
    services.eventTaps = nullptr;
    // Volume keys are switched on in the settings, so volumeKeysReady being false below is due to
    // the missing event taps and not to the setting.
    w.storeListening([](ListeningSettings& s) { s.volumeKeys = true; });
    AppModel model(true, w.defaults, services);
    ASSERT_NE(model.panelShortcut(), nullptr);
    ASSERT_NE(model.volumeKeys(), nullptr);
    EXPECT_FALSE(model.panelShortcut()->registered());
    EXPECT_FALSE(model.volumeKeysReady());
    EXPECT_NE(model.supportSnapshot().find("\"shortcutRegistered\": false"), std::string::npos)
        << model.supportSnapshot();
    model.shutdown();
}

}  // namespace
}  // namespace tonlark
