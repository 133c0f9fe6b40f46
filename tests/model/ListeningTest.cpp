// Listening actions and the reactions to listening settings.

#include "OutputsWorld.h"

namespace tonlark::testing {
namespace {

// The library and the frontmost application are put in place before open(), so the model starts
// with a saved shortcut target. A test that needs another target changes frontmost afterwards.
class ListeningTest : public OutputsWorld {
protected:
    // A library that saved "com.example.a" (A); the frontmost application is A.
    AppModel& openWithSavedApp(const VolumeSetting& setting) {
        MixerLibrary library;
        library.rememberApp("com.example.a", "A");
        storeLibrary(library);
        frontmost = "com.example.a";
        AppModel& m = open(false);
        // The starting level goes in through the mixer once the model is open, because
        // rememberApp() records just the identifier and the name.
        m.mixer().setSetting("com.example.a", setting.muted, setting.volume, setting.balance);
        return m;
    }
};

TEST_F(ListeningTest, ApplicationActionsChangeTheTargetsSetting) {
    struct Case {
        ListeningAction action;
        VolumeSetting before, after;
    };
    // The expected values are written in terms of the default step, so the table holds for
    // whatever size that step has.
    const double step = ListeningSettings().volumeStep;
    // Volume up from 1 - step/2 would reach 1 + step/2 and must stop at 1, and it also clears the
    // mute. Volume down leaves a mute alone, and from step/2 it stops at 0 without muting. Muting
    // keeps the volume and the balance.
    const Case cases[] = {
        {ListeningAction::volumeUp, VolumeSetting(1 - step / 2, true, 0.25), VolumeSetting(1, false, 0.25)},
        {ListeningAction::volumeDown, VolumeSetting(0.5, true, -0.5), VolumeSetting(0.5 - step, true, -0.5)},
        {ListeningAction::volumeDown, VolumeSetting(step / 2, false, 0), VolumeSetting(0, false, 0)},
        {ListeningAction::muteApp, VolumeSetting(0.4, false, 0.1), VolumeSetting(0.4, true, 0.1)},
    };
    for (const Case& c : cases) {
        AppModel& m = openWithSavedApp(c.before);
        m.performListeningAction(c.action);
        const VolumeSetting now = m.mixer().effectiveSetting("com.example.a");
        // The volume may carry rounding from the step arithmetic. Mute and balance are copied or
        // switched, so they must match exactly.
        EXPECT_NEAR(now.volume, c.after.volume, 1e-9) << int(c.action);
        EXPECT_EQ(now.muted, c.after.muted) << int(c.action);
        EXPECT_EQ(now.balance, c.after.balance) << int(c.action);
        EXPECT_EQ(m.error(), std::nullopt);
    }
}

TEST_F(ListeningTest, AnApplicationActionWithoutASavedTargetAsksForOne) {
    AppModel& m = openWithSavedApp(VolumeSetting(0.5, false));
    // First an application is in front that the library doesn't know, then no application is in
    // front at all. Both must end in the same request.
    for (const std::optional<std::string>& front : {std::optional<std::string>("com.example.unsaved"),
                                                   std::optional<std::string>()}) {
        frontmost = front;
        // Clears the message of the previous pass, which would otherwise satisfy the checks even
        // if this action reported nothing.
        m.setError(std::nullopt);
        m.performListeningAction(ListeningAction::volumeUp);
        EXPECT_EQ(m.error(), "Play audio in the foreground app or choose a saved app as your shortcut target.");
        EXPECT_EQ(m.errorContext(), RecoveryKind::shortcutTarget);
    }
    // Volume up must not fall back to the one saved application: 0.5 is still there after both
    // attempts.
    EXPECT_EQ(m.mixer().effectiveSetting("com.example.a").volume, 0.5);
}

TEST_F(ListeningTest, NextOutputMovesToTheFollowingDeviceAndWraps) {
    // Sorted: Display, Headphones, Speakers.
    struct Case {
        std::string from, to;
    };
    // With the order display, headphones, speakers, the step from speakers runs past the end and
    // comes back to display.
    const Case cases[] = {{"headphones", "speakers"}, {"speakers", "display"}, {"display", "headphones"}};
    for (const Case& c : cases) {
        audio.setDefaultOutput(device(c.from));
        AppModel& m = open(false);
        m.performListeningAction(ListeningAction::nextOutput);
        // The move has to reach both the audio system's default output and the model's own
        // selection; the two are checked separately so that they can't drift apart.
        EXPECT_EQ(audio.defaultOutput(), device(c.to)) << c.from;
        EXPECT_EQ(m.selectedOutput(), device(c.to)) << c.from;
    }
}

TEST_F(ListeningTest, MasterActionsNeedTheSoftwareMaster) {
    AppModel& m = open(false);
    // A copy of the whole setting, taken before the action, so that a change to the mute or the
    // balance would show as well as one to the level.
    const VolumeSetting master = m.mixer().listening().master;
    m.performListeningAction(ListeningAction::masterDown);
    EXPECT_EQ(m.error(), "Enable software master volume in Output settings first.");
    EXPECT_EQ(m.mixer().listening().master, master);
}

TEST_F(ListeningTest, MasterActionsChangeTheMastersLevelWhileItIsOn) {
    ListeningSettings listening;
    listening.masterEnabled = true;
    listening.master = VolumeSetting(0.5, true);
    storeListening(listening);
    AppModel& m = open(false);
    m.performListeningAction(ListeningAction::masterDown);  // mute kept
    // Down and up are one step each, so the level goes from 0.5 to 0.5 - step and back. The
    // comparison allows for rounding because subtracting and adding a step need not restore the
    // exact double.
    EXPECT_NEAR(m.mixer().listening().master.volume, 0.5 - listening.volumeStep, 1e-9);
    EXPECT_TRUE(m.mixer().listening().master.muted);
    m.performListeningAction(ListeningAction::masterUp);  // unmuted
    EXPECT_NEAR(m.mixer().listening().master.volume, 0.5, 1e-9);
    EXPECT_FALSE(m.mixer().listening().master.muted);
    EXPECT_EQ(m.error(), std::nullopt);
}

TEST_F(ListeningTest, RouteChangesCountPerApplication) {
    ListeningSettings listening;
    // The two stored routes are the starting point for the changes below: "a" keeps its route, "b"
    // loses it and "c" gains one.
    listening.routes = {{"com.example.a", "headphones"}, {"com.example.b", "display"}};
    storeListening(listening);
    AppModel& m = open(false);
    // The mixer passes its settings to the callback, and the model's setRoute() edits them there.
    // The device is the one already stored, so this call leaves the route as it was.
    m.mixer().setRoute("com.example.a", std::string("headphones"), [&](ListeningSettings& s, const std::string& app,
                                                                         const std::optional<std::string>& uid) {
        m.setRoute(s, app, uid);
    });
    // Removes one route and adds another in a single update, so the reaction has to deal with both
    // kinds of change at once.
    m.mixer().updateListening([](ListeningSettings& s) {
        s.routes.erase("com.example.b");
        s.routes["com.example.c"] = "speakers";
    });
    // The reaction ran: the routes it compares against are the new ones.
    for (const char* app : {"com.example.a", "com.example.b", "com.example.c"}) {
        EXPECT_FALSE(m.routePreferenceChanged(app)) << app;
    }
    // The test stored routes without device names, so this name was filled in along the way from
    // the device itself.
    EXPECT_EQ(m.mixer().listening().deviceNames.at("headphones"), "Headphones");
}

TEST_F(ListeningTest, TheMediaKeyTapFollowsTheSetting) {
    eventTaps.setTrusted(false);
    AppModel& m = open(false);
    m.mixer().setVolumeKeys(true);  // no Accessibility trust yet: no tap, and no prompt
    EXPECT_FALSE(m.volumeKeysReady());
    EXPECT_EQ(eventTaps.promptCount(), 0);
    eventTaps.setTrusted(true);
    // The setting is already on at this point, so the tap comes from this call and not from
    // another change of the setting.
    m.syncVolumeKeys(true);  // the settings' retry
    EXPECT_TRUE(m.volumeKeysReady());
    EXPECT_EQ(eventTaps.tapCount(), 1u);
    // Switching the setting off has to remove the tap itself, not just the ready flag; the count
    // goes from 1 to 0.
    m.mixer().setVolumeKeys(false);
    EXPECT_FALSE(m.volumeKeysReady());
    EXPECT_EQ(eventTaps.tapCount(), 0u);
}

TEST_F(ListeningTest, VolumeKeysActOnlyWhileTheMasterRunsOnAnOutputWithoutHardwareVolume) {
    AppModel& m = open(false);
    // Monitoring off, no master, an output with a hardware volume: the keys pass.
    EXPECT_FALSE(m.volumeKeysShouldHandle());
    audio.setDefaultOutput(device("display"));
    // Makes the model take in the new default output before it is asked again.
    m.refreshOutputs();
    EXPECT_FALSE(m.volumeKeysShouldHandle());  // still no master and no monitoring
}

}  // namespace
}  // namespace tonlark::testing
