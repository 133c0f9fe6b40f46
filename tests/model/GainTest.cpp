/*
 * Checks how an app's own volume, its group, timed mutes and the software master combine into one
 * gain, and which of them is named as the reason for a lowered app. Volumes are squared before
 * they are multiplied, and a mute makes the product zero. The tests change settings through the
 * mixer and the model, then ask for the gain again, so no audio has to run. Timed mutes also
 * depend on the simulated clock and scheduler, which the tests move by hand.
 */
#include <gtest/gtest.h>

#include "ControlWorld.h"

namespace tonlark {
namespace {

using testing::ControlWorld;
using testing::playerID;
using testing::radioID;
using Kind = AppModel::AttenuationControl::Kind;
using MuteTarget = AppModel::MuteTarget;

// Gain resolution that needs no running session.
class GainResolution : public ::testing::Test {
protected:
    GainResolution() { w.make(); }
    AppModel& model() { return *w.model; }
    // The app's setting is passed in directly and not stored, while groups, master and timed mutes
    // come from the model's current state.
    float gain(const std::string& id, double volume = 0.5, bool muted = false) {
        return model().effectiveGain(id, VolumeSetting(volume, muted));
    }

    // A created group lands at the end of the library, which is why back() finds it. The copy is
    // edited and handed back through updateGroup, and the order of calls sets the library order
    // that decides which group counts.
    Uuid group(const std::string& name, std::set<std::string> members, double volume = 1, bool muted = false) {
        model().mixer().createGroup(name);
        AppGroup g = model().mixer().library().groups.back();
        g.members = std::move(members);
        g.setting = VolumeSetting(volume, muted);
        model().mixer().updateGroup(g);
        return g.id;
    }
    MixerWorkspace& mixer() { return model().mixer(); }
    std::optional<AppModel::Attenuation> reason(const std::string& id) { return model().attenuationReason(id); }

    ControlWorld w;
};

TEST_F(GainResolution, AnAppsGainIsItsVolumeSquaredUnlessMutedOrTimedMuted) {
    EXPECT_FLOAT_EQ(gain(playerID), 0.25f);
    EXPECT_FLOAT_EQ(gain(playerID, 0.5, true), 0.0f);
    // A volume above 1 is capped: 1.7 gives 1 and not 2.89.
    EXPECT_FLOAT_EQ(gain(playerID, 1.7), 1.0f);
    EXPECT_EQ(model().attenuationReason(playerID), std::nullopt);

    const auto notified = std::make_shared<int>(0);
    QObject::connect(&model(), &AppModel::timedMutesUpdated, [notified] { ++*notified; });
    model().setTimedMute(MuteTarget::app(playerID), 900);
    EXPECT_EQ(*notified, 1);
    EXPECT_FLOAT_EQ(gain(playerID), 0.0f);
    EXPECT_FLOAT_EQ(gain(radioID), 0.25f);
    const auto reason = model().attenuationReason(playerID);
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->text.starts_with("Muted until ")) << reason->text;
    EXPECT_EQ(reason->control, AppModel::AttenuationControl::of(Kind::app));

    // A new duration replaces the end; no duration removes it and the app is back at once.
    model().setTimedMute(MuteTarget::app(playerID), 3600);
    // The end is counted from the present time, not added to the 900 seconds set before.
    EXPECT_EQ(model().timedMutes().at(MuteTarget::app(playerID)), w.clock.now().addingSeconds(3600));
    model().setTimedMute(MuteTarget::app(playerID), std::nullopt);
    EXPECT_TRUE(model().timedMutes().empty());
    EXPECT_FLOAT_EQ(gain(playerID), 0.25f);
    // Removing the last timed mute also leaves no timer waiting in the scheduler.
    EXPECT_EQ(w.scheduler.pending(), 0u);

    // Quick mute needs a controlled app.
    model().toggleQuickMute();
    EXPECT_EQ(model().quickMix(), QuickMixState());
}

TEST_F(GainResolution, ATimedMuteEndsOnItsTimerAndAnEarlyWakeSleepsAgain) {
    model().setTimedMute(MuteTarget::app(playerID), 900);
    model().setTimedMute(MuteTarget::app(radioID), 60);
    // The shorter mute was set second, so the wake-up has to follow the earliest end and not the
    // order of the calls. The player's mute has 840 seconds left after this.
    w.scheduler.advance(60);
    EXPECT_EQ(model().timedMutes().size(), 1u);
    EXPECT_FLOAT_EQ(gain(radioID), 0.25f);
    EXPECT_FLOAT_EQ(gain(playerID), 0.0f);
    // The wall clock falls a second behind: the timer wakes a second early and sleeps again.
    w.clock.setNow(w.clock.now().addingSeconds(-1));
    w.scheduler.advance(840);
    EXPECT_EQ(model().timedMutes().size(), 1u);
    EXPECT_FLOAT_EQ(gain(playerID), 0.0f);
    w.scheduler.advance(1);
    EXPECT_TRUE(model().timedMutes().empty());
    EXPECT_FLOAT_EQ(gain(playerID), 0.25f);
    EXPECT_EQ(w.scheduler.pending(), 0u);
}

TEST_F(GainResolution, TheEffectiveGainFoldsTheAppItsFirstGroupTimedMutesAndTheMaster) {
    EXPECT_FLOAT_EQ(gain(playerID), 0.25f);
    EXPECT_FLOAT_EQ(gain(playerID, 0.5, true), 0.0f);
    EXPECT_FLOAT_EQ(gain(playerID, 1.7), 1.0f);

    const Uuid first = group("First", {playerID}, 0.5);
    const Uuid second = group("Second", {playerID, radioID});
    // The app gives 0.5 squared, 0.25, and the group another 0.25, which makes 0.0625.
    EXPECT_FLOAT_EQ(gain(playerID), 0.0625f);  // only the first group in library order counts
    model().setTimedMute(MuteTarget::group(second), 900);
    // Second is muted, but the player's first group is First, so the mute passes it by. Second is
    // the radio's first group, and the radio goes silent.
    EXPECT_FLOAT_EQ(gain(playerID), 0.0625f);
    EXPECT_FLOAT_EQ(gain(radioID), 0.0f);
    model().setTimedMute(MuteTarget::group(first), 900);
    EXPECT_FLOAT_EQ(gain(playerID), 0.0f);
    model().setTimedMute(MuteTarget::group(first), std::nullopt);
    model().setTimedMute(MuteTarget::group(second), std::nullopt);
    model().setTimedMute(MuteTarget::app(playerID), 60);
    EXPECT_FLOAT_EQ(gain(playerID), 0.0f);
    model().setTimedMute(MuteTarget::app(playerID), std::nullopt);
    EXPECT_FLOAT_EQ(gain(playerID), 0.0625f);

    mixer().setMasterEnabled(true);
    mixer().setMasterVolume(0.5);
    // The radio's 0.25 times its group's 1 times the master's 0.25.
    EXPECT_FLOAT_EQ(gain(radioID), 0.0625f);
    // An application routed to a device that is not the active one escapes the master.
    mixer().updateListening([](ListeningSettings& s) { s.routes[radioID] = "elsewhere"; });
    EXPECT_FLOAT_EQ(gain(radioID), 0.25f);
    mixer().setMasterEnabled(false);
    EXPECT_FLOAT_EQ(gain(playerID), 0.0625f);
}
TEST_F(GainResolution, TheAttenuationReasonNamesTheFirstControlThatLowersTheApp) {
    // Even 0.99 counts as lowering, so the reason does not wait for an audible difference.
    const Uuid games = group("Games", {playerID}, 0.99);
    EXPECT_EQ(reason(playerID),
              (AppModel::Attenuation{"Lowered by Games", AppModel::AttenuationControl::ofGroup(games)}));
    mixer().setMasterEnabled(true);
    mixer().setMasterVolume(0.5);
    // The master is named ahead of a group that merely lowers the volume. The steps below add a
    // group mute and then a timed group mute, and each takes over as the reason.
    EXPECT_EQ(reason(playerID),
              (AppModel::Attenuation{"Reduced by software master", AppModel::AttenuationControl::of(Kind::master)}));
    AppGroup g = mixer().library().groups.back();
    g.setting = VolumeSetting(0.99, true);
    mixer().updateGroup(g);
    EXPECT_EQ(reason(playerID)->text, "Muted by Games");
    model().setTimedMute(MuteTarget::group(games), 60);
    EXPECT_TRUE(reason(playerID)->text.starts_with("Games muted until ")) << reason(playerID)->text;
    EXPECT_EQ(reason(playerID)->control, AppModel::AttenuationControl::ofGroup(games));
    // The radio is in no group here, so the master remains its reason, and it has none once the
    // master is off.
    EXPECT_EQ(reason(radioID)->text, "Reduced by software master");
    mixer().setMasterEnabled(false);
    EXPECT_EQ(reason(radioID), std::nullopt);
}

}  // namespace
}  // namespace tonlark
