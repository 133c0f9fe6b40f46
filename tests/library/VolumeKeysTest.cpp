#include <gtest/gtest.h>

#include <QCoreApplication>
#include <vector>

#include "library/VolumeKeys.h"
#include "platform/eventtap/InProcessEventTaps.h"

namespace tonlark {
namespace {

enum Key { soundUp = 0, soundDown = 1, mute = 7, play = 16 };

struct VolumeKeysTest : ::testing::Test {
    // Declared before keys, which is built on it: members are destroyed in reverse order, so the
    // taps outlive the keys.
    InProcessEventTaps taps;
    VolumeKeys keys{taps};
    // The shouldHandle callback reads this through the fixture, so a test can flip it while the
    // tap is running.
    bool handling = true;
    std::vector<ListeningAction> actions;

    void SetUp() override {
        keys.shouldHandle = [this] { return handling; };
        keys.action = [this](ListeningAction a) { actions.push_back(a); };
        ASSERT_TRUE(keys.start(false));
    }
    // Posts a key event and answers whether it reached the system.
    bool post(int key, bool down, bool repeat = false) {
        return taps.post(InProcessEventTaps::mediaKey(key, down, repeat));
    }
    std::vector<ListeningAction> drained() {
        QCoreApplication::sendPostedEvents();
        // The exchange leaves the list empty, so a second call reports just the actions that came
        // after the first.
        return std::exchange(actions, {});
    }
};

TEST_F(VolumeKeysTest, APressActsOnceAfterTheTapAnsweredAndBothEdgesAreSwallowed) {
    EXPECT_FALSE(post(soundUp, true));
    EXPECT_TRUE(actions.empty());  // not yet: the action runs from the event loop
    EXPECT_FALSE(post(soundUp, false));
    EXPECT_EQ(drained(), (std::vector{ListeningAction::masterUp}));
}

TEST_F(VolumeKeysTest, HeldVolumeKeysRepeatButAHeldMuteTogglesOnce) {
    EXPECT_FALSE(post(soundDown, true));
    EXPECT_FALSE(post(soundDown, true, true));
    EXPECT_FALSE(post(soundDown, true, true));
    EXPECT_FALSE(post(soundDown, false));
    // The parentheses make three copies: one for the press and one for each of the two repeats.
    // The release adds none.
    EXPECT_EQ(drained(), (std::vector(3, ListeningAction::masterDown)));

    EXPECT_FALSE(post(mute, true));
    EXPECT_FALSE(post(mute, true, true));
    EXPECT_FALSE(post(mute, true, true));
    EXPECT_FALSE(post(mute, false));
    EXPECT_EQ(drained(), (std::vector{ListeningAction::masterMute}));
}

TEST_F(VolumeKeysTest, OtherEventsAndEverythingWhileNotHandlingPass) {
    EXPECT_TRUE(post(play, true));
    EXPECT_TRUE(post(play, false));
    EXPECT_TRUE(taps.post(TapEvent{TapEventType::systemDefined, SystemDefinedEvent{7, 0x00000A00, -1}}));
    EXPECT_TRUE(taps.post(TapEvent{TapEventType::systemDefined, std::nullopt}));

    handling = false;
    EXPECT_TRUE(post(soundUp, true));
    EXPECT_TRUE(post(mute, false));
    EXPECT_TRUE(drained().empty());
}

TEST_F(VolumeKeysTest, ATapDisabledBySystemIsEnabledAgain) {
    for (const auto reason : {TapEventType::tapDisabledByTimeout, TapEventType::tapDisabledByUserInput}) {
        taps.disableTaps(reason);
        // The tap must be back by the time disableTaps() returns, as no event loop turn happens in
        // between. One press per reason gives the two actions expected below.
        EXPECT_EQ(taps.enabledTapCount(), 1u);
        EXPECT_FALSE(post(soundUp, true));
    }
    EXPECT_EQ(drained().size(), 2u);
}

TEST_F(VolumeKeysTest, StartAndStopAreIdempotentAndStopRemovesTheTap) {
    // SetUp() has already started the keys, so this second start succeeds without adding another
    // tap.
    EXPECT_TRUE(keys.start(true));
    EXPECT_EQ(taps.tapCount(), 1u);
    keys.stop();
    keys.stop();
    EXPECT_FALSE(keys.isRunning());
    EXPECT_EQ(taps.tapCount(), 0u);
    EXPECT_TRUE(post(soundUp, true));
}

TEST_F(VolumeKeysTest, NoTapWithoutTrustOrWhenCreationFails) {
    // The running keys are stopped first, because a start on running keys succeeds without
    // creating a tap.
    keys.stop();
    taps.setTrusted(false);
    EXPECT_FALSE(keys.start(false));
    EXPECT_EQ(taps.promptCount(), 0);
    EXPECT_FALSE(keys.start(true));
    EXPECT_EQ(taps.promptCount(), 1);
    EXPECT_EQ(taps.tapCount(), 0u);

    taps.setTrusted(true);
    taps.setCreationFails(true);
    EXPECT_FALSE(keys.start(false));
    taps.setCreationFails(false);
    EXPECT_TRUE(keys.start(false));
}

TEST_F(VolumeKeysTest, APressPendingWhenTheKeysAreDroppedIsDropped) {
    auto owned = std::make_unique<VolumeKeys>(taps);
    int acted = 0;
    owned->shouldHandle = [] { return true; };
    owned->action = [&](ListeningAction) { ++acted; };
    // Without this the fixture's own tap would still be installed: it could take the press, and
    // the final tap count would not be zero.
    keys.stop();
    ASSERT_TRUE(owned->start(false));
    EXPECT_FALSE(post(soundUp, true));
    owned.reset();  // also removes its tap
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(acted, 0);
    EXPECT_EQ(taps.tapCount(), 0u);
}

}  // namespace
}  // namespace tonlark
