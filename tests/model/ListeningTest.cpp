// Listening actions and the reactions to listening settings.

#include "OutputsWorld.h"

namespace tonlark::testing {
namespace {

class ListeningTest : public OutputsWorld {
protected:
    // A library that saved "com.example.a" (A); the frontmost application is A.
    AppModel& openWithSavedApp(const VolumeSetting& setting) {
        MixerLibrary library;
        library.rememberApp("com.example.a", "A");
        storeLibrary(library);
        frontmost = "com.example.a";
        AppModel& m = open(false);
        m.mixer().setSetting("com.example.a", setting.muted, setting.volume, setting.balance);
        return m;
    }
};

TEST_F(ListeningTest, ApplicationActionsChangeTheTargetsSetting) {
    struct Case {
        ListeningAction action;
        VolumeSetting before, after;
    };
    const double step = ListeningSettings().volumeStep;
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
        EXPECT_NEAR(now.volume, c.after.volume, 1e-9) << int(c.action);
        EXPECT_EQ(now.muted, c.after.muted) << int(c.action);
        EXPECT_EQ(now.balance, c.after.balance) << int(c.action);
        EXPECT_EQ(m.error(), std::nullopt);
    }
}

TEST_F(ListeningTest, AnApplicationActionWithoutASavedTargetAsksForOne) {
    AppModel& m = openWithSavedApp(VolumeSetting(0.5, false));
    for (const std::optional<std::string>& front : {std::optional<std::string>("com.example.unsaved"),
                                                   std::optional<std::string>()}) {
        frontmost = front;
        m.setError(std::nullopt);
        m.performListeningAction(ListeningAction::volumeUp);
        EXPECT_EQ(m.error(), "Play audio in the foreground app or choose a saved app as your shortcut target.");
        EXPECT_EQ(m.errorContext(), RecoveryKind::shortcutTarget);
    }
    EXPECT_EQ(m.mixer().effectiveSetting("com.example.a").volume, 0.5);
}

TEST_F(ListeningTest, NextOutputMovesToTheFollowingDeviceAndWraps) {
    // Sorted: Display, Headphones, Speakers.
    struct Case {
        std::string from, to;
    };
    const Case cases[] = {{"headphones", "speakers"}, {"speakers", "display"}, {"display", "headphones"}};
    for (const Case& c : cases) {
        audio.setDefaultOutput(device(c.from));
        AppModel& m = open(false);
        m.performListeningAction(ListeningAction::nextOutput);
        EXPECT_EQ(audio.defaultOutput(), device(c.to)) << c.from;
        EXPECT_EQ(m.selectedOutput(), device(c.to)) << c.from;
    }
}

TEST_F(ListeningTest, MasterActionsNeedTheSoftwareMaster) {
    AppModel& m = open(false);
    const VolumeSetting master = m.mixer().listening().master;
    m.performListeningAction(ListeningAction::masterDown);
    EXPECT_EQ(m.error(), "Enable software master volume in Output settings first.");
    EXPECT_EQ(m.mixer().listening().master, master);
}

TEST_F(ListeningTest, VolumeKeysActOnlyWhileTheMasterRunsOnAnOutputWithoutHardwareVolume) {
    AppModel& m = open(false);
    // Monitoring off, no master, an output with a hardware volume: the keys pass.
    EXPECT_FALSE(m.volumeKeysShouldHandle());
    audio.setDefaultOutput(device("display"));
    m.refreshOutputs();
    EXPECT_FALSE(m.volumeKeysShouldHandle());  // still no master and no monitoring
}

}  // namespace
}  // namespace tonlark::testing
