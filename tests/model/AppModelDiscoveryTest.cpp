/*
 * Checks how the model's discovery rounds turn sounding processes into rows and metering sessions,
 * and how they deal with sources that vanish, fail or return. A simulated audio system supplies
 * the processes and the faults, and time moves only when a test advances it. Rows, sessions and
 * failed sources are keyed by application id, and a row can outlive its session. Some tests wait
 * for the next timed round, others call reconcileSources directly.
 */
#include <gtest/gtest.h>

#include "ModelWorld.h"
#include "engine/ProcessMonitor.h"
#include "library/MixerWorkspace.h"

namespace tonlark {
namespace {

using testing::appProcess;
using testing::ModelWorld;
using testing::modelScenario;

class AppModelDiscovery : public ::testing::Test {
protected:
    ModelWorld w{modelScenario({appProcess(401, "com.example.player", "Player"),
                                appProcess(402, "com.example.radio", "Radio", -30)})};
    AppModel& model = w.makeModel();

    void start() {
        // Monitoring puts its work on the scheduler, so the due tasks must run before the first
        // round has produced any rows.
        model.startMonitoring();
        w.scheduler.runDue();
    }
};

TEST_F(AppModelDiscovery, EverySoundingApplicationGetsARowAndAMeteringSession) {
    start();
    ASSERT_EQ(model.rows().size(), 2u);
    ASSERT_EQ(model.monitors().size(), 2u);
    const auto& player = model.rows().at("com.example.player");
    EXPECT_EQ(player->name(), "Player");
    EXPECT_EQ(player->detail(), "Player");
    EXPECT_TRUE(player->canControl());
    EXPECT_FALSE(player->controlling());
    EXPECT_EQ(player->status(), "Waiting for signal");
    const auto& session = model.monitors().at("com.example.player");
    EXPECT_EQ(session->gain(), nullptr);  // metering only
    EXPECT_NE(session->meter(), nullptr);
    EXPECT_EQ(session->processes(), std::vector<AudioObjectID>{w.process(401)});
    EXPECT_TRUE(model.lastCallback().contains("com.example.player"));
    // One tap for each application. None of them mutes its process, as these sessions only listen.
    EXPECT_EQ(w.audio.liveTaps().size(), 2u);
    EXPECT_TRUE(w.audio.mutedProcesses().empty());  // metering leaves the sound alone
    // The library remembers the applications that can be controlled.
    ASSERT_EQ(model.mixer().library().apps.size(), 2u);
}

TEST_F(AppModelDiscovery, AVanishedSourceLosesItsSessionAndKeepsAClosedRowForFiveMinutes) {
    start();
    w.advance(0.5);
    // The model learns of the exit only in a later round, so time has to pass before the checks.
    w.audio.exitProcess(w.process(402));
    w.advance(1.0);  // the next discovery round
    EXPECT_FALSE(model.monitors().contains("com.example.radio"));
    EXPECT_FALSE(model.lastCallback().contains("com.example.radio"));
    EXPECT_EQ(w.audio.liveTaps().size(), 1u);
    ASSERT_TRUE(model.rows().contains("com.example.radio"));
    const auto radio = model.rows().at("com.example.radio");
    EXPECT_EQ(radio->status(), "Stream closed");
    // Copied now, because the five minutes count from the last measured sound and not from the
    // moment the process exited.
    const Date lastSound = *radio->measuredActivity().lastSound;

    // 299 seconds after its last sound the row stays; from 300 seconds on the next round drops it.
    w.scheduler.advance(lastSound.secondsSince(w.clock.now()) + 299 - 0.05);
    // The clock stands 298.95 seconds after the last sound, just inside the limit.
    EXPECT_TRUE(model.rows().contains("com.example.radio"));
    EXPECT_EQ(model.waiting().size(), 0u);
    // Moves to 301.05 seconds, which leaves time for a round to run after the 300-second mark.
    w.scheduler.advance(2.1);
    EXPECT_FALSE(model.rows().contains("com.example.radio"));
}

TEST_F(AppModelDiscovery, AFailedMeteringStartIsNotRetriedWhileTheSourceStaysButIsWhenItReturns) {
    // The fault repeats, so both applications fail in the first round and not just the one tried
    // first.
    w.audio.failOperation(AudioOperation::createProcessTap, -77, FaultRepeat::always);
    start();
    EXPECT_TRUE(model.monitors().empty());
    EXPECT_EQ(model.failedSources(), (AppModel::SourceIDs{"com.example.player", "com.example.radio"}));
    // A failed source still gets its row, which shows the reason in place of a signal status.
    EXPECT_EQ(model.rows().at("com.example.player")->status(), "Audio access unavailable");
    ASSERT_TRUE(model.error());
    EXPECT_EQ(*model.error(),
              "Access app audio failed (Simulation: error -77). Check that PipeWire and WirePlumber are running "
              "and that the desktop\u2019s sound settings allow Tonlark, then retry. Capture can also fail "
              "because a source or output is unsupported.");
    EXPECT_EQ(model.errorContext(), RecoveryKind::audioAccess);
    EXPECT_EQ(model.audioErrorCode(), std::optional<std::int32_t>(-77));

    // With the fault gone a new attempt would succeed, so the empty list below proves that the
    // remembered failure is what holds the model back.
    w.audio.clearFaults();
    w.advance(1.0);
    EXPECT_TRUE(model.monitors().empty());  // not retried
    EXPECT_EQ(model.failedSources().size(), 2u);
}

TEST_F(AppModelDiscovery, ASourceThatLeavesTheListIsTriedAgainWhenItComesBack) {
    w.audio.failOperation(AudioOperation::createProcessTap, -77, FaultRepeat::always);
    start();
    ASSERT_TRUE(model.failedSources().contains("com.example.radio"));
    w.audio.clearFaults();
    w.audio.setProcessRunningOutput(w.process(402), false);  // leaves the source list
    w.advance(1.0);
    // Leaving the source list is what erases the failure; without this step the source would stay
    // blocked, as in the test above.
    EXPECT_FALSE(model.failedSources().contains("com.example.radio"));
    // An empty value lifts the override, and the process counts as sounding again.
    w.audio.setProcessRunningOutput(w.process(402), std::nullopt);
    w.advance(1.0);
    EXPECT_TRUE(model.monitors().contains("com.example.radio"));
}

TEST_F(AppModelDiscovery, WithCleanupRequiredARoundChangesNothing) {
    start();
    model.requireCleanup("Audio cleanup failed (x). Quit and reopen Tonlark.");
    // A copy taken before the exit, so that the round has something unchanged to be compared with.
    const auto rows = model.rows();
    w.audio.exitProcess(w.process(402));
    // In a normal round the exited process would lose its session. Here the round stops early, so
    // even that stale session stays.
    model.reconcileSources();
    EXPECT_EQ(model.rows(), rows);
    EXPECT_TRUE(model.monitors().contains("com.example.radio"));
}

TEST_F(AppModelDiscovery, AnUnreadableDefaultOutputShowsTheFailureAndEndsTheRound) {
    start();
    // The fault strikes a single read, so the direct call below uses it up and the timed round
    // after it succeeds.
    w.audio.failProperty(AudioFaultTarget::of(kAudioSystemObject), AudioSelector::defaultOutputDevice, -50,
                         FaultRepeat::once);
    model.reconcileSources();
    // This failure is reported with the plain operation text, without the advice that a failed
    // capture adds.
    EXPECT_EQ(model.error(), std::optional<std::string>("Read audio property failed (Simulation: error -50)."));
    EXPECT_EQ(model.audioErrorCode(), std::optional<std::int32_t>(-50));
    EXPECT_EQ(model.rows().size(), 2u);  // rows stay; the next round meters again
    w.advance(1.0);
    EXPECT_EQ(model.monitors().size(), 2u);
}

}  // namespace
}  // namespace tonlark
