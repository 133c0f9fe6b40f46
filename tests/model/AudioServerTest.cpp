// The model when the audio server goes away and comes back, stops answering, or loses a node of a
// session to another program.

#include <gtest/gtest.h>

#include "ControlWorld.h"

namespace tonlark {
namespace {

using testing::ControlWorld;
using testing::playerID;
using testing::playerPeak;
using testing::radioID;
using testing::radioPeak;

// Player is controlled at volume 0.5 (a gain of 0.25) on the speakers; Radio is metered on the
// display.
class AudioServer : public ::testing::Test {
protected:
    AudioServer() {
        w.audio.setProcessOutputDevices(w.radio, {w.display});
        w.start();
        model().mixer().setSetting(playerID, false, 0.5, 0);
        model().startControl(w.row(playerID), false);
    }
    AppModel& model() { return *w.model; }

    ControlWorld w;
};

TEST_F(AudioServer, AStoppedServerReleasesEverySessionAndItsReturnRestoresControl) {
    ASSERT_TRUE(w.row(playerID)->controlling());
    w.audio.stopServer();
    w.run(0.2);
    EXPECT_EQ(model().audioServerState(), AudioServerState::stopped);
    EXPECT_EQ(model().error(), std::optional<std::string>(AppModel::serverStoppedText));
    EXPECT_TRUE(model().monitors().empty());
    EXPECT_FALSE(w.row(playerID)->controlling());
    EXPECT_TRUE(w.audio.liveTaps().empty());
    EXPECT_TRUE(w.audio.aggregateDevices().empty());
    // The notice stays while the server is away, whatever else happens.
    w.run(3);
    EXPECT_EQ(model().error(), std::optional<std::string>(AppModel::serverStoppedText));
    EXPECT_TRUE(model().outputs().empty());

    w.audio.startServer();
    const AudioObjectID speakers = w.audio.deviceWithUID("speakers");
    const AudioObjectID display = w.audio.deviceWithUID("display");
    const AudioObjectID radio = w.audio.processWithPID(200);
    ASSERT_NE(speakers, w.speakers);
    w.audio.setProcessOutputDevices(radio, {display});
    w.run(0.2);
    EXPECT_EQ(model().audioServerState(), AudioServerState::answering);
    EXPECT_EQ(model().error(), std::nullopt);
    // Control comes back at the remembered volume as soon as Player sounds again.
    w.run(2);
    ASSERT_TRUE(w.row(playerID)->controlling()) << model().error().value_or("");
    EXPECT_EQ(model().monitors().at(playerID)->controlledOutput(), speakers);
    EXPECT_NEAR(w.played(speakers).peak[0], playerPeak * 0.25f, 2e-3);
    EXPECT_FALSE(w.row(radioID)->controlling());
    EXPECT_NEAR(w.played(display).peak[0], radioPeak, 1e-3);
    EXPECT_EQ(model().error(), std::nullopt);
}

// Without automatic restoration nothing remembers Player: it comes back because it was under
// control when the server went, however the return's new objects and outputs are discovered.
TEST_F(AudioServer, ControlComesBackAfterTheServersReturnWithoutAutomaticRestoration) {
    model().mixer().setAutoRestore(false);
    ASSERT_FALSE(model().mixer().listening().shouldControl(playerID));
    ASSERT_TRUE(w.row(playerID)->controlling());
    w.audio.stopServer();
    // Long enough for discovery rounds to find no outputs and no sources.
    w.run(1.5);

    w.audio.startServer();
    const AudioObjectID speakers = w.audio.deviceWithUID("speakers");
    w.audio.setProcessOutputDevices(w.audio.processWithPID(200), {w.audio.deviceWithUID("display")});
    w.run(2);
    ASSERT_TRUE(w.row(playerID)->controlling()) << model().error().value_or("");
    EXPECT_TRUE(model().pendingControl().empty());
    EXPECT_NEAR(w.played(speakers).peak[0], playerPeak * 0.25f, 2e-3);
    EXPECT_FALSE(w.row(radioID)->controlling());
    EXPECT_EQ(model().error(), std::nullopt);
}

TEST_F(AudioServer, APrivateDeviceRemovedFromOutsideInterruptsAndReconnectsControl) {
    const AudioObjectID lapsed = model().monitors().at(playerID)->aggregate();
    w.audio.destroyFromOutside(lapsed);
    // Noticed by the next discovery round, also without the listener's call.
    w.run(1.1);
    // The application has its own sound back at once, and the row no longer claims control.
    EXPECT_FALSE(w.row(playerID)->controlling());
    EXPECT_FALSE(w.muted(w.player));
    EXPECT_EQ(model().error(),
              "Control of Player was interrupted. Normal audio is restored while Tonlark attempts to reconnect.");
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak, 2e-3);

    w.run(3);
    ASSERT_TRUE(w.row(playerID)->controlling()) << model().error().value_or("");
    EXPECT_NE(model().monitors().at(playerID)->aggregate(), lapsed);
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak * 0.25f, 2e-3);
}

// A stopped (not ended) server stalls every session: they wait for it, and nothing is retried
// against it, so control simply goes on once it answers again.
TEST_F(AudioServer, AServerThatDoesNotAnswerIsWaitedFor) {
    w.audio.setServerAnswering(false);
    w.stall(5);
    EXPECT_EQ(model().audioServerState(), AudioServerState::notAnswering);
    EXPECT_EQ(model().error(), std::optional<std::string>(AppModel::serverNotAnsweringText));
    EXPECT_TRUE(w.row(playerID)->controlling());
    EXPECT_TRUE(model().controlRecovery().empty());

    w.audio.setServerAnswering(true);
    w.run(0.5);
    EXPECT_EQ(model().error(), std::nullopt);
    EXPECT_TRUE(w.row(playerID)->controlling());
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak * 0.25f, 2e-3);
}

}  // namespace
}  // namespace tonlark
