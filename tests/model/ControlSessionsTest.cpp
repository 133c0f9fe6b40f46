/*
 * Runs the model against a simulated audio system and checks how control of an application is
 * taken, given back, lost and regained. The fixture builds the world and starts monitoring; a test
 * then changes processes, devices or faults and lets time pass, with audio callbacks through run
 * or without them through stall. Results are read from three sides that have to agree: the model's
 * sets and error text, the mute and marker state, and the peaks the simulated devices played. Time
 * is manual, so nothing the model does on a timer happens until a test advances the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "ControlWorld.h"

namespace tonlark {
namespace {

using testing::ControlWorld;
using testing::playerID;
using testing::playerPeak;
using testing::radioID;
using testing::radioPeak;

// Compared as whole strings, so a change of wording in the model has to be repeated here. This
// text goes with an interruption that still has a reconnection scheduled.
constexpr const char* interruptedText =
    "Control of Player was interrupted. Normal audio is restored while Tonlark attempts to reconnect.";
// Replaces the text above once no further reconnection is scheduled; from then on only a new
// request by the user takes control again.
constexpr const char* repeatedText =
    "Control of Player repeatedly stopped. Normal audio is restored; enable control again to retry.";

// Radio plays to the display, so the speakers carry Player alone.
class ControlSessions : public ::testing::Test {
protected:
    // Radio is moved before start(), so the first discovery rounds already find it on the display.
    // start() also lets 0.3 s pass, which is why tests can use both rows straight away.
    ControlSessions() {
        w.audio.setProcessOutputDevices(w.radio, {w.display});
        w.start();
    }
    // Looked up through w.model on each call because w.make() destroys the model and builds
    // another. A reference kept across make() would dangle.
    AppModel& model() { return *w.model; }
    // The false marks a request by the user, which reports a refusal as an error. Passing true
    // makes it an automatic restore, which stays silent when refused.
    void enable(const char* id = playerID) { model().startControl(w.row(id), false); }

    ControlWorld w;
};

TEST_F(ControlSessions, EnablingControlMutesTheAppAtItsSourceAndPlaysItRenderedAtItsGain) {
    // Set before control starts, so the session's first render already uses it. The gain is the
    // square of the volume: 0.5 gives 0.25, and Player's peak of about 0.501 becomes about 0.125.
    model().mixer().setSetting(playerID, false, 0.5, 0);
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak, 1e-3);
    EXPECT_FALSE(w.markerExists());

    enable();
    ASSERT_TRUE(w.row(playerID)->controlling());
    EXPECT_EQ(model().error(), std::nullopt);
    // The mute and the render belong together: with the mute missing, the original sound at full
    // level would cover the quieter render and the peak check below would fail.
    EXPECT_TRUE(w.muted(w.player));
    EXPECT_FALSE(w.muted(w.radio));
    EXPECT_TRUE(model().controlRequested().contains(playerID));
    // The marker exists only while an application is under control, so its presence at a launch
    // tells of a session that was not released.
    EXPECT_TRUE(w.markerExists());
    EXPECT_TRUE(model().mixer().listening().restoredApps.contains(playerID));
    // Heard only through the render path, at volume 0.5 (gain 0.25).
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak * 0.25f, 2e-3);
    EXPECT_NEAR(w.played(w.display).peak[0], radioPeak, 1e-3);

    // The live fader reaches the render at once.
    model().setLiveVolume(w.row(playerID), 1.0);
    // Volume 1.0 is a gain of 1, so the rendered peak equals the original one although the
    // application is still muted at its source.
    EXPECT_TRUE(model().adjustedLiveVolume());
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak, 2e-3);

    // Releasing it (forgetting) gives the app its own sound back and removes the marker.
    EXPECT_TRUE(model().stopControl(w.row(playerID), true));
    EXPECT_FALSE(w.row(playerID)->controlling());
    EXPECT_FALSE(w.muted(w.player));
    EXPECT_FALSE(w.markerExists());
    // Forgetting does more than release: it blocks a restore for now, takes the application out of
    // the restored ones and lists it as excluded. Stopping with false also sets the block.
    EXPECT_TRUE(model().restoreBlocked().contains(playerID));
    EXPECT_FALSE(model().mixer().listening().restoredApps.contains(playerID));
    EXPECT_TRUE(model().mixer().listening().excludedApps->contains(playerID));
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak, 1e-3);
}

TEST_F(ControlSessions, ARouteChangeTakesTheControlledAppToTheNewDevice) {
    model().mixer().setSetting(playerID, false, 0.5, 0);
    enable();
    ASSERT_EQ(model().controlledOutput(playerID), std::optional<AudioObjectID>(w.speakers));
    // Baseline for the last check: the display already carries Radio, so Player's arrival shows
    // only as a rise above this level.
    const float radioAlone = w.played(w.display).peak[0];

    // The mixer hands the change to the callback, and the callback passes it on to the model,
    // which can then release the session that still plays to the old device.
    model().mixer().setRoute(playerID, std::string("display"),
                             [&](ListeningSettings& s, const std::string& app, const std::optional<std::string>& uid) {
                                 model().setRoute(s, app, uid);
                             });
    // Released at once; back under control, on the display, as soon as it sounds.
    w.run(0.5);
    ASSERT_TRUE(w.row(playerID)->controlling());
    EXPECT_EQ(model().controlledOutput(playerID), std::optional<AudioObjectID>(w.display));
    EXPECT_TRUE(w.muted(w.player));
    EXPECT_EQ(model().error(), std::nullopt);
    // The old device has to fall silent, since a session left behind there would still render
    // Player to the speakers.
    EXPECT_LT(w.played(w.speakers).peak[0], 1e-4f);
    // Peaks of two mixed tones need not add up in full, so only half of Player's rendered peak is
    // demanded: 0.5 * 0.501 * 0.25, or about 0.063 above Radio alone.
    EXPECT_GT(w.played(w.display).peak[0], radioAlone + 0.5f * playerPeak * 0.25f);
}

TEST_F(ControlSessions, TakingAForgottenAppAgainMakesItRestoredAutomaticallyOnceMore) {
    enable();
    ASSERT_TRUE(model().stopControl(w.row(playerID), true));
    // Precondition for the rest: after forgetting, the application is excluded, so the later true
    // can only come from the new request.
    ASSERT_FALSE(model().mixer().listening().shouldControl(playerID));

    enable();
    ASSERT_TRUE(w.row(playerID)->controlling());
    const ListeningSettings& listening = model().mixer().listening();
    // Both lists have to change together. An application left in the excluded ones would not be
    // restored although it is listed as restored.
    EXPECT_FALSE(listening.excludedApps->contains(playerID));
    EXPECT_TRUE(listening.restoredApps.contains(playerID));
    EXPECT_TRUE(listening.shouldControl(playerID));
}

TEST_F(ControlSessions, UserRequestsThatCannotGoAheadAreRefusedWithTheirReason) {
    // No sound within the last two seconds.
    w.audio.setProcessSound(w.radio, testing::silence());
    // Keeps the silent Radio reported as running output, so its row survives the wait. Without it
    // the request might find no row at all instead of a row without recent sound.
    w.audio.setProcessRunningOutput(w.radio, true);
    w.run(2.1);
    ASSERT_TRUE(w.row(radioID));
    enable(radioID);
    EXPECT_EQ(model().error(), "Play audio in Radio before enabling control.");
    EXPECT_FALSE(w.row(radioID)->controlling());

    // Another process of the same app appeared since the last discovery round.
    w.addPlayerHelper(101);
    // No time passes between the helper's arrival and this request, so the model's row still
    // describes one process while the system already has two.
    enable();
    EXPECT_EQ(model().error(), "The audio source changed. Try again when playback resumes.");
    EXPECT_FALSE(w.row(playerID)->controlling());

    // The app stopped playing before the request.
    w.run(1.0);
    // Both processes have to go. The helper alone would still be a playing source of the same
    // application. Again no round runs before the request, so the row is out of date.
    w.audio.exitProcess(w.player);
    w.audio.exitProcess(w.audio.processWithPID(101));
    enable();
    EXPECT_EQ(model().error(), "Player is no longer playing audio. Start playback and try again.");
    // The refusals leave nothing behind: no marker was written and no process stayed muted.
    EXPECT_FALSE(w.markerExists());
    EXPECT_TRUE(w.audio.mutedProcesses().empty());
}

TEST_F(ControlSessions, ARestoreAttemptThatIsRefusedIsSilentAndLeavesTheSetsAlone) {
    w.audio.setProcessSound(w.player, testing::silence());
    w.audio.setProcessRunningOutput(w.player, true);
    w.run(2.1);
    // A text set beforehand shows that the refused restore neither replaces nor clears an error
    // that is already on display.
    model().setError(std::string("earlier"));
    // The same situation as a refused user request, silence for longer than two seconds, but with
    // the automatic flag. A block set here would prevent the restore when sound returns.
    model().startControl(w.row(playerID), true);
    EXPECT_EQ(model().error(), "earlier");
    EXPECT_TRUE(model().restoreBlocked().empty());
    EXPECT_TRUE(model().pendingControl().empty());
}

TEST_F(ControlSessions, AUserRequestClearsTheBlockAndTheRecoveryEntryEvenWhenRefused) {
    enable();
    w.stall(0.9);  // interrupted: pending with a recovery entry
    ASSERT_EQ(model().error(), interruptedText);
    ASSERT_TRUE(model().controlRecovery().contains(playerID));
    // Not forgotten, only stopped: this sets the block that the later request has to lift.
    model().stopControl(w.row(playerID), false);
    ASSERT_TRUE(model().restoreBlocked().contains(playerID));
    w.audio.setProcessSound(w.player, testing::silence());
    w.run(2.1);
    enable();
    EXPECT_EQ(model().error(), "Play audio in Player before enabling control.");
    // Both entries are gone although the request itself was refused, so the clearing comes before
    // the checks that refuse. The user's wish replaces earlier failures even when playback has to
    // start first.
    EXPECT_FALSE(model().restoreBlocked().contains(playerID));
    EXPECT_FALSE(model().controlRecovery().contains(playerID));
}

TEST_F(ControlSessions, AFailedStartBlocksTheAppAndSaysControlIsUnavailable) {
    // The fault strikes once, at the control session's tap. The tap for the later metering session
    // is created normally, which the end of this test depends on.
    w.audio.failOperation(AudioOperation::createProcessTap, 1852797029, FaultRepeat::once);
    enable();
    EXPECT_EQ(model().error(), "Access app audio failed (Simulation: operation not allowed). Control is unavailable.");
    EXPECT_EQ(model().audioErrorCode(), 1852797029);
    EXPECT_FALSE(w.row(playerID)->controlling());
    // The block is what keeps a failing start from being repeated in every discovery round.
    EXPECT_TRUE(model().restoreBlocked().contains(playerID));
    EXPECT_FALSE(model().controlRequested().contains(playerID));
    EXPECT_FALSE(w.markerExists());
    EXPECT_TRUE(w.audio.mutedProcesses().empty());
    // The next discovery round meters it again; it is not restored on its own.
    w.run(1.1);
    EXPECT_TRUE(model().monitors().contains(playerID));
    // A monitor without a render record only meters, so Player is watched again but not
    // controlled.
    EXPECT_EQ(w.render(playerID), nullptr);
    EXPECT_FALSE(w.row(playerID)->controlling());
}

TEST_F(ControlSessions, AMarkerThatCannotBeWrittenIsAStartFailure) {
    w.model->shutdown();
    // A file where the marker's folder should be.
    std::ofstream(w.folder / "blocker") << "x";
    // The marker's parent is a regular file, so no file can be created below it, whatever the
    // permissions of the user running the test.
    w.make(w.folder / "blocker" / "control-session.pending");
    model().startMonitoring();
    w.run(0.3);
    enable();
    ASSERT_TRUE(model().error());
    EXPECT_TRUE(model().error()->ends_with(" Control is unavailable.")) << *model().error();
    // The failure comes from the file system and not from an audio call, so there is no audio code
    // to show.
    EXPECT_EQ(model().audioErrorCode(), std::nullopt);
    EXPECT_FALSE(w.row(playerID)->controlling());
    EXPECT_TRUE(model().restoreBlocked().contains(playerID));
}

TEST_F(ControlSessions, AFailureThatLeavesAudioBehindRequiresARestartAndKeepsTheMarker) {
    // The start fails after the tap exists, and the tap cannot be destroyed.
    w.audio.failOperation(AudioOperation::createAggregateDevice, -50, FaultRepeat::once);
    // The last argument lets one destruction pass: the metering session's tap goes first and has
    // to succeed. The fault then meets the tap of the failed control start.
    w.audio.failOperation(AudioOperation::destroyProcessTap, -51, FaultRepeat::once, AudioFaultTarget::any(), 1);
    enable();
    EXPECT_TRUE(model().cleanupRequired()) << model().error().value_or("-");
    ASSERT_TRUE(model().error());
    EXPECT_EQ(model().error(), model().cleanupMessage());
    // Both failures appear in one message, the cause of the start's failure first and the failed
    // cleanup after it.
    EXPECT_TRUE(model().error()->starts_with("Create activity device failed (Simulation: error -50). Audio cleanup failed ("))
        << *model().error();
    EXPECT_EQ(model().recoveryKind(), RecoveryKind::restartRequired);
    EXPECT_TRUE(model().restoreBlocked().contains(playerID));
    // Unlike after a clean failure, the marker stays, because a tap that could not be destroyed
    // may still affect the application's sound.
    EXPECT_TRUE(w.markerExists());
    // The cleanup task stops monitoring afterwards; the marker stays for the next launch.
    w.run(0.05);
    EXPECT_FALSE(model().enabled());
    EXPECT_TRUE(w.markerExists());
    model().startMonitoring();
    // Once cleanup is required, monitoring cannot be started again in this model; the call only
    // sets the message that says so.
    EXPECT_FALSE(model().enabled());
    EXPECT_EQ(model().error(), AppModel::cleanupPendingText);
}

TEST_F(ControlSessions, AMeteringSessionThatCannotBeTornDownStopsTheStartForGood) {
    // Without a skip count the fault hits the first destruction, that of the metering session,
    // which has to go before control can start.
    w.audio.failOperation(AudioOperation::destroyProcessTap, -51, FaultRepeat::once);
    enable();
    EXPECT_TRUE(model().cleanupRequired());
    EXPECT_EQ(model().error(), "Audio cleanup failed (tap: Simulation: error -51). Quit and reopen Tonlark.");
    // The reported code is -1 and not the -51 of the failed destruction; that number is found only
    // in the text.
    EXPECT_EQ(model().audioErrorCode(), -1);
    EXPECT_FALSE(w.row(playerID)->controlling());
    EXPECT_TRUE(model().restoreBlocked().contains(playerID));
    EXPECT_FALSE(w.markerExists());  // never written: the start stopped before it
}

TEST_F(ControlSessions, AFailedTeardownKeepsTheMarkerAndSchedulesNoReconnection) {
    enable();
    ASSERT_TRUE(w.markerExists());
    // Two faults in one teardown show that it goes on after the first failure: both steps are
    // named in the message, in the order they were tried.
    w.audio.failOperation(AudioOperation::destroyIOProcID, -60, FaultRepeat::once);
    w.audio.failOperation(AudioOperation::destroyAggregateDevice, -61, FaultRepeat::once);
    // Held as a shared pointer because the row is passed to the model again after the failed
    // teardown.
    const auto row = w.row(playerID);
    // Called directly instead of through a stall, so the interruption happens at this point and no
    // timer comes in between.
    model().handleControlInterrupted(row);
    EXPECT_TRUE(model().cleanupRequired());
    EXPECT_EQ(model().error(), "Audio cleanup failed (detach: Simulation: error -60, device: Simulation: error -61). Quit and reopen Tonlark.");
    // A reconnection would build new audio objects beside the ones that could not be removed, so
    // neither a pending entry nor a recovery entry may appear.
    EXPECT_FALSE(model().pendingControl().contains(playerID));
    EXPECT_FALSE(model().controlRecovery().contains(playerID));
    EXPECT_TRUE(model().lastCallback().contains(playerID));
    EXPECT_TRUE(w.markerExists());
    // Stopping a second time finds no session and succeeds; the marker still stays.
    EXPECT_TRUE(model().stopControl(row, true));
    EXPECT_TRUE(w.markerExists());
    w.run(0.05);
    EXPECT_FALSE(model().enabled());
    EXPECT_TRUE(w.markerExists());
}

TEST_F(ControlSessions, InterruptionsReconnectAtMostThreeTimesNoSoonerThanOneTwoAndFourSeconds) {
    enable();
    // Each pass keeps control for well under 30 s, so the failures add up from one pass to the
    // next and the wait doubles.
    for (const double backoff : {1.0, 2.0, 4.0}) {
        w.stall(0.9);  // callbacks stall for 0.75 s: interrupted
        ASSERT_FALSE(w.row(playerID)->controlling());
        EXPECT_EQ(model().error(), interruptedText);
        EXPECT_FALSE(w.muted(w.player));
        EXPECT_TRUE(model().pendingControl().contains(playerID));
        EXPECT_FALSE(w.markerExists());
        // The moment of interruption is worked back from the entry: a retry at 10 s after a
        // backoff of 4 s means an interruption at 6 s. It lies inside the stall, so the clock has
        // already moved past it.
        const double interruptedAt = model().controlRecovery().at(playerID).retryAt - backoff;
        // Not before the backoff has passed.
        w.run(interruptedAt + backoff - w.clock.uptime() - 0.15);
        EXPECT_FALSE(w.row(playerID)->controlling()) << backoff;
        // The run before ended 0.15 s ahead of the retry; this one ends 0.15 s after it. Together
        // they pin the reconnection to a window of 0.3 s.
        w.run(0.3);
        ASSERT_TRUE(w.row(playerID)->controlling()) << backoff;
        EXPECT_GE(model().controlStartedAt().at(playerID), interruptedAt + backoff);
        EXPECT_TRUE(w.markerExists());
        EXPECT_TRUE(w.muted(w.player));
    }
    w.stall(0.9);  // the fourth interruption without 30 s of steady running
    EXPECT_EQ(model().error(), repeatedText);
    EXPECT_TRUE(model().restoreBlocked().contains(playerID));
    EXPECT_FALSE(model().pendingControl().contains(playerID));
    // Longer than the longest backoff of 4 s, so a reconnection still scheduled would show.
    w.run(6);
    EXPECT_FALSE(w.row(playerID)->controlling());
    EXPECT_FALSE(w.muted(w.player));
    // The user can still enable it again.
    enable();
    EXPECT_TRUE(w.row(playerID)->controlling());
}

TEST_F(ControlSessions, ThirtySecondsOfSteadyRunningStartTheCountAgain) {
    enable();
    w.stall(0.9);
    // Covers the first backoff of 1 s and leaves time for the reconnection.
    w.run(1.5);
    ASSERT_TRUE(w.row(playerID)->controlling());
    EXPECT_EQ(model().controlRecovery().at(playerID).failures, 1);
    // The count is dropped only after 30 s of control. The entry was still there before this wait,
    // so reconnecting alone does not clear it.
    w.run(30.2);
    EXPECT_FALSE(model().controlRecovery().contains(playerID));
    w.stall(0.9);
    // A count that had been kept would now be 2.
    EXPECT_EQ(model().controlRecovery().at(playerID).failures, 1);
}

TEST_F(ControlSessions, AFailedReconnectionCountsAsAFurtherInterruption) {
    enable();
    w.stall(0.9);
    // Player plays to the display for a moment: the reconnection cannot render it to the speakers.
    w.audio.setProcessOutputDevices(w.player, {w.display});
    // The retry falls due 1 s after the interruption, fails because Player is on another device,
    // and schedules the next one 2 s later.
    w.run(1.5);
    // An empty list puts Player back on the default output before the second retry, which is then
    // able to succeed.
    w.audio.setProcessOutputDevices(w.player, {});
    EXPECT_FALSE(w.row(playerID)->controlling());
    EXPECT_EQ(model().error(), interruptedText);
    EXPECT_EQ(model().controlRecovery().at(playerID).failures, 2);
    EXPECT_TRUE(model().pendingControl().contains(playerID));
    // About 1.65 s have passed since the interruption and the second retry is due after about 3 s,
    // so this run reaches it.
    w.run(2.2);
    EXPECT_TRUE(w.row(playerID)->controlling());
}

TEST_F(ControlSessions, AChangedDefaultOutputStopsEverySessionAndClearsTheBlocks) {
    // Undoes the fixture's routing, so both applications follow the default output and have to
    // move with it.
    w.audio.setProcessOutputDevices(w.radio, {});
    enable();
    enable(radioID);
    // Gives Radio a block without forgetting it. Only a cleared block lets it come back below.
    model().stopControl(w.row(radioID), false);
    ASSERT_TRUE(model().restoreBlocked().contains(radioID));
    // Enabling control switched automatic restoration on: both come back on the new output.
    ASSERT_TRUE(model().mixer().listening().autoRestore);
    w.audio.setDefaultOutput(w.display);
    w.run(1.0);
    EXPECT_EQ(model().monitoredOutput(), w.display);
    EXPECT_TRUE(model().restoreBlocked().empty());
    ASSERT_TRUE(w.row(playerID)->controlling());
    ASSERT_TRUE(w.row(radioID)->controlling());
    EXPECT_EQ(model().monitors().at(playerID)->controlledOutput(), w.display);
    EXPECT_EQ(model().monitors().at(radioID)->controlledOutput(), w.display);
    EXPECT_TRUE(w.muted(w.player));
    // Both tones now reach the display, so the peak lies above that of Player alone.
    EXPECT_GT(w.played(w.display).peak[0], playerPeak);
    EXPECT_NEAR(w.played(w.speakers).peak[0], 0, 1e-6);
}

// The output of a controlled application is unplugged: the session's listeners went with it,
// which is no cleanup failure, so control simply comes back on the new default output.
TEST_F(ControlSessions, UnpluggingTheControlledOutputNeedsNoRestart) {
    enable();
    ASSERT_TRUE(w.row(playerID)->controlling());
    w.audio.unplugDevice(w.speakers);
    w.run(1.5);
    EXPECT_FALSE(model().cleanupRequired());
    EXPECT_EQ(model().error(), std::nullopt);
    ASSERT_TRUE(w.row(playerID)->controlling());
    EXPECT_EQ(model().monitors().at(playerID)->controlledOutput(), w.display);
    // The fixture has Radio on the display, so Player's arrival there lifts the peak above its own
    // level.
    EXPECT_GT(w.played(w.display).peak[0], playerPeak);
}

TEST_F(ControlSessions, PauseTakesControlAwayAndResumeGivesItBackWhenTheAppSounds) {
    enable();
    model().pauseControl();
    EXPECT_TRUE(model().controlPaused());
    EXPECT_FALSE(model().enabled());
    EXPECT_FALSE(w.muted(w.player));
    EXPECT_FALSE(w.markerExists());
    // Pausing remembers what was under control; resuming turns this into pending entries.
    EXPECT_TRUE(model().pausedControls().contains(playerID));
    model().startMonitoring();  // refused while paused
    EXPECT_FALSE(model().enabled());

    model().resumeControl();
    EXPECT_FALSE(model().controlPaused());
    EXPECT_TRUE(model().enabled());
    // Resuming does not take control by itself. The entry waits until a later round hears the
    // application.
    EXPECT_TRUE(model().pendingControl().contains(playerID));
    w.run(0.5);
    EXPECT_TRUE(w.row(playerID)->controlling());
    EXPECT_TRUE(w.muted(w.player));
}

TEST_F(ControlSessions, PauseWhileOffAndResumeWhileSuspendedChangeNothing) {
    // With monitoring off there is nothing to pause. A paused state entered here would make the
    // startMonitoring() below be refused.
    model().stopMonitoring();
    model().pauseControl();
    EXPECT_FALSE(model().controlPaused());
    model().startMonitoring();
    model().pauseControl();
    // Sleep comes while control is paused, so the resume is refused and the pause is kept.
    w.power.post(PowerNotifications::Event::willSleep);
    model().resumeControl();
    EXPECT_TRUE(model().controlPaused());
    EXPECT_FALSE(model().enabled());
}

TEST_F(ControlSessions, ResetRestoresNormalAudioAndForgetsAutomaticControl) {
    model().mixer().setAutoRestore(true);
    enable();
    // Gives the reset a running timer to cancel, on an application that is not under control.
    model().setTimedMute(AppModel::MuteTarget::app(radioID), 900);
    model().resetControl();
    EXPECT_FALSE(model().enabled());
    EXPECT_TRUE(model().timedMutes().empty());
    EXPECT_FALSE(model().mixer().listening().autoRestore);
    EXPECT_TRUE(model().mixer().listening().restoredApps.empty());
    EXPECT_FALSE(w.muted(w.player));
    EXPECT_FALSE(w.markerExists());
    // Neither the timed mute nor the monitoring rounds may stay scheduled; a leftover task would
    // act on the model after the reset.
    EXPECT_EQ(w.scheduler.pending(), 0u);
}

TEST_F(ControlSessions, AVanishedControlledAppBecomesPendingAndComesBackWhenItSounds) {
    enable();
    model().stopControl(w.row(radioID), false);  // blocked; the bookkeeping below clears Player's block only
    // Forces Player to count as not playing although its process lives on, so the next round drops
    // its session.
    w.audio.setProcessRunningOutput(w.player, false);
    w.run(1.1);
    EXPECT_FALSE(model().monitors().contains(playerID));
    EXPECT_TRUE(model().pendingControl().contains(playerID));
    EXPECT_FALSE(model().controlRequested().contains(playerID));
    EXPECT_FALSE(w.markerExists());
    // Lifts the forced value, so Player's tone counts as playing again.
    w.audio.setProcessRunningOutput(w.player, std::nullopt);
    w.run(1.5);
    EXPECT_TRUE(w.row(playerID)->controlling());
    EXPECT_TRUE(w.muted(w.player));
}

TEST_F(ControlSessions, CleanupStopsMonitoringAfterTheCallerAndTheTickKeepsItsText) {
    model().requireCleanup("Audio cleanup failed (device: Simulation: error -50). Quit and reopen Tonlark.");
    EXPECT_TRUE(model().enabled());  // the caller finishes first
    // Stands for code that sets its own error after cleanup became necessary. The tick puts the
    // cleanup message back, so the request to reopen is not lost.
    model().setError(std::string("another text"));
    model().tick();
    EXPECT_EQ(model().error(), model().cleanupMessage());
    w.run(0.05);
    EXPECT_FALSE(model().enabled());
    EXPECT_EQ(model().error(), model().cleanupMessage());
    EXPECT_EQ(model().recoveryKind(), RecoveryKind::restartRequired);
}

}  // namespace
}  // namespace tonlark
