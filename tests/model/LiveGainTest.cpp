/*
 * Checks that what the user sets for an application arrives in the gain and the control words its
 * audio is rendered with. Each test starts from a running ControlWorld with two applications,
 * Player and Radio, and takes them under control where the case needs it. A change then goes
 * through the model or the mixer, and the result is read at the far end: the render state, the
 * played peak, the stored settings or the reason shown to the user. Volumes are squared on the
 * way, so a volume of 0.5 renders as a gain of 0.25.
 */
#include <gtest/gtest.h>

#include "ControlWorld.h"

namespace tonlark {
namespace {

using testing::ControlWorld;
using testing::playerID;
using testing::playerPeak;
using testing::radioID;
using Kind = AppModel::AttenuationControl::Kind;
using MuteTarget = AppModel::MuteTarget;

class LiveGain : public ::testing::Test {
protected:
    LiveGain() { w.start(); }
    AppModel& model() { return *w.model; }
    MixerWorkspace& mixer() { return model().mixer(); }
    float gain(const std::string& id, double volume = 0.5, bool muted = false) {
        return model().effectiveGain(id, VolumeSetting(volume, muted));
    }
    Uuid group(const std::string& name, std::set<std::string> members, double volume = 1, bool muted = false) {
        mixer().createGroup(name);
        AppGroup g = mixer().library().groups.back();
        g.members = std::move(members);
        g.setting = VolumeSetting(volume, muted);
        mixer().updateGroup(g);
        return g.id;
    }
    // Returns void because ASSERT_TRUE leaves the enclosing function with a plain return. Tests
    // call this before they read render state, which the later checks expect for both
    // applications.
    void controlBoth() {
        model().startControl(w.row(playerID), false);
        model().startControl(w.row(radioID), false);
        ASSERT_TRUE(w.row(playerID)->controlling() && w.row(radioID)->controlling());
    }
    std::optional<AppModel::Attenuation> reason(const std::string& id) { return model().attenuationReason(id); }

    ControlWorld w;
};


TEST_F(LiveGain, QuickMuteSilencesEveryControlledAppAndSoloLeavesOneAudible) {
    // A level below full lets the solo checks tell "plays at its own level" from "plays at full
    // level": 0.5 squared is 0.25.
    mixer().setSetting(playerID, false, 0.5, 0);
    controlBoth();
    model().toggleQuickMute();
    EXPECT_TRUE(model().quickMix().muted);
    EXPECT_EQ(w.renderGain(playerID), 0);
    EXPECT_EQ(w.renderGain(radioID), 0);
    EXPECT_EQ(model().attenuationReason(playerID)->text, "Quick mute is on");

    // Quick mute goes off first, since it silences every controlled application and would hide the
    // effect of the solo.
    model().toggleQuickMute();
    model().toggleSolo(w.row(playerID));
    EXPECT_EQ(model().quickMix().soloID, playerID);
    EXPECT_NEAR(w.renderGain(playerID), 0.25, 1e-6);
    EXPECT_EQ(w.renderGain(radioID), 0);
    // Radio is silent, Player plays at its own level.
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak * 0.25f, 2e-3);
    EXPECT_EQ(model().soloAppName(), "Player");
    EXPECT_EQ(reason(radioID)->text, "Quiet while Player is soloed");
    EXPECT_EQ(reason(playerID), std::nullopt);

    // A solo whose row leaves control is cleared; the last controlled row clears the whole mix.
    model().toggleQuickMute();
    // Quick mute is on again here, so the mix holds two things. Player leaving must clear the solo
    // alone, while the mute stays for Radio, which is still controlled.
    model().stopControl(w.row(playerID), false);
    EXPECT_EQ(model().quickMix().soloID, std::nullopt);
    EXPECT_TRUE(model().quickMix().muted);
    model().stopControl(w.row(radioID), false);
    EXPECT_EQ(model().quickMix(), QuickMixState());
    model().toggleQuickMute();  // nothing is controlled: no change
    EXPECT_EQ(model().quickMix(), QuickMixState());
}

TEST_F(LiveGain, SettingsReachTheRenderAndTheEqualiserOnlyWhenItChanged) {
    controlBoth();
    RenderState* render = w.render(playerID);
    // 9 is above the band's limit and arrives as 6, both in the session's last equaliser and in
    // the packed render word.
    mixer().setEqualizer(playerID, 9, -2, 0);  // the band is clamped to +6
    const auto* session = model().monitors().at(playerID).get();
    ASSERT_TRUE(session->lastEqualizer());
    EXPECT_EQ(*session->lastEqualizer(), EqualizerSettings(6, -2, 0));
    EXPECT_EQ(render->equalizerWord.load(), renderEqualizerWord(6, -2, 0));
    render->equalizerWord.store(12345);  // stands for "not written again"
    // Applying everything again with unchanged settings must skip the equaliser. A second write
    // would replace the marker with the packed value for 6, -2, 0.
    model().applyAllSettings();
    EXPECT_EQ(render->equalizerWord.load(), 12345u);

    mixer().setLimiter(playerID, true, -6, 100);
    EXPECT_EQ(render->limiterWord.load(), renderLimiterWord(true, -6, 100));
    mixer().setLeveling(playerID, true);
    EXPECT_NE(render->levelingWord.load(), 0u);
    // Volume and balance travel separately: 0.8 squared gives the gain 0.64, and -0.5 goes into
    // the balance word without altering that gain.
    mixer().setSetting(playerID, false, 0.8, -0.5);
    EXPECT_EQ(render->balanceWord.load(), renderBalanceWord(-0.5f));
    EXPECT_NEAR(w.renderGain(playerID), 0.64, 1e-6);
    EXPECT_EQ(w.row(playerID)->setting(), VolumeSetting(0.8, false, -0.5));
}

TEST_F(LiveGain, LiveChangesOfAControlledAppReachTheRenderAndTheStoredSettings) {
    // Without control the call is ignored, so the stored volume remains at 1.0.
    model().setLiveVolume(w.row(playerID), 0.3);  // not controlled: nothing
    EXPECT_EQ(mixer().effectiveSetting(playerID).volume, 1.0);
    controlBoth();
    model().setLiveVolume(w.row(playerID), 1.0);  // the same volume
    EXPECT_FALSE(model().adjustedLiveVolume());
    // boolean() returns an optional, so this checks that nothing was stored, which is stricter
    // than a stored false.
    EXPECT_FALSE(w.defaults.boolean("adjustedLiveVolume"));
    // An out-of-range request while already at full volume doesn't count as an adjustment either,
    // just like setting 1.0 again.
    model().setLiveVolume(w.row(playerID), 1.7);
    EXPECT_FALSE(model().adjustedLiveVolume());
    model().setLiveVolume(w.row(playerID), 0.5);
    EXPECT_TRUE(model().adjustedLiveVolume());
    EXPECT_EQ(w.defaults.boolean("adjustedLiveVolume"), true);
    EXPECT_EQ(mixer().effectiveSetting(playerID).volume, 0.5);
    EXPECT_NEAR(w.renderGain(playerID), 0.25, 1e-6);

    model().toggleLiveMute(w.row(playerID));
    // The mute has to show in three places: the row, the stored setting and the rendered gain.
    EXPECT_TRUE(w.row(playerID)->setting().muted);
    EXPECT_TRUE(mixer().effectiveSetting(playerID).muted);
    EXPECT_EQ(w.renderGain(playerID), 0);
}

TEST_F(LiveGain, ATimedMuteOfAControlledAppEndsOnItsTimer) {
    controlBoth();
    model().setTimedMute(MuteTarget::app(playerID), 1.5);
    EXPECT_EQ(w.renderGain(playerID), 0);
    // The mute belongs to Player alone, so Radio keeps its full gain.
    EXPECT_NEAR(w.renderGain(radioID), 1.0, 1e-6);
    // Runs 0.1 s past the 1.5 s mute. The entry must be gone and the gain back at 1.0 without
    // another call from the test.
    w.run(1.6);
    EXPECT_TRUE(model().timedMutes().empty());
    EXPECT_NEAR(w.renderGain(playerID), 1.0, 1e-6);
}

}  // namespace
}  // namespace tonlark
