/*
 * Covers the listening settings of the workspace: the common path each change takes, the restore
 * lists, the master volume and the mixes kept per output device. A change is normalised and saved
 * once, then listeningChanged and changed are called in that order, while the listeningUpdated
 * signal is sent only if the settings really differ. The device tests build on this by storing
 * profiles and scenes first, opening the workspace and then activating devices. Activation loads
 * the device's mix, applies its scene on top and finally calls back, so the order of these steps
 * decides which level wins.
 */
#include <gtest/gtest.h>

#include "core/EqualizerPreferences.h"
#include "core/VolumePreferences.h"
#include "tests/library/WorkspaceTesting.h"

namespace tonlark {

namespace {

using testing::WorkspaceTest;

constexpr const char* appA = "com.example.a";
constexpr const char* appB = "com.example.b";

class WorkspaceListening : public WorkspaceTest {};

TEST_F(WorkspaceListening, FrameNormalisesSavesOnceThenCallsBothCallbacks) {
    MixerWorkspace& ws = open();
    // One registered hot key makes the later comparison of snapshots meaningful; two empty ones
    // would be equal whatever happened.
    ws.setQuickMuteShortcut(ShortcutChord{46, ShortcutChord::control});
    activateHotKeys();
    const Shortcuts before = shortcuts();
    bool savedBeforeCallbacks = false;
    // Replaces the recorder, so it pushes its own entry. Reading the stored settings here shows
    // that the save precedes the callbacks.
    ws.listeningChanged = [&] {
        calls.push_back("listeningChanged");
        savedBeforeCallbacks = storedListening().volumeKeys;
    };
    newWrites();
    ws.setVolumeKeys(true);
    EXPECT_TRUE(ws.listening().volumeKeys);
    EXPECT_TRUE(savedBeforeCallbacks);
    EXPECT_EQ(newWrites(), 1);
    EXPECT_EQ(calls, (Calls{"listeningChanged", "changed"}));
    EXPECT_EQ(shortcuts(), before);  // the shortcut map is unchanged: no rebuild

    ws.setVolumeStep(1);
    // A step of 1 is cut to 0.25, the largest the settings accept.
    EXPECT_EQ(ws.listening().volumeStep, 0.25);
    // The caller supplies the edit: the workspace passes its settings, the identifier and the
    // device to the function and normalises the result afterwards. Here the edit writes two
    // routes, and only the one under a lasting identifier remains.
    ws.setRoute(appA, "usb", [](ListeningSettings& s, const std::string& id, const std::optional<std::string>& uid) {
        s.routes[id] = *uid;
        s.routes["pid:42:7"] = *uid;  // never kept past normalisation
    });
    EXPECT_EQ(ws.listening().routes, (std::map<std::string, std::string>{{appA, "usb"}}));
}

TEST_F(WorkspaceListening, NotifiesViewsOnlyOnRealChangesButAlwaysCallsBack) {
    MixerWorkspace& ws = open();
    QSignalSpy spy(&ws, &MixerWorkspace::listeningUpdated);
    // The switch is already off, so the settings stay equal and no signal is sent, though both
    // callbacks still run.
    ws.setVolumeKeys(false);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(calls, (Calls{"listeningChanged", "changed"}));
    ws.setPinned(appA, true);
    ws.updateListening([](ListeningSettings& s) { s.pinnedApps.erase(appA); });
    // Pinning and unpinning are two real changes, even though the settings end where they began.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(ws.listening().pinnedApps.empty());
}

TEST_F(WorkspaceListening, ShortcutChangesReregisterHotKeys) {
    MixerWorkspace& ws = open();
    // This chord stays registered throughout, so the counts below are two with the listening
    // shortcut and one without it.
    ws.setQuickMuteShortcut(ShortcutChord{47, ShortcutChord::control});
    activateHotKeys();
    const ShortcutChord chord{46, ShortcutChord::control | ShortcutChord::option};
    ws.setListeningShortcut(ListeningAction::masterMute, chord);
    EXPECT_EQ(ws.listening().shortcuts, (std::map<std::string, ShortcutChord>{{"masterMute", chord}}));
    ASSERT_EQ(shortcuts().size(), 2u);
    EXPECT_TRUE(hotKeys.press(chord.keyCode, chord.modifiers));
    // Only the last entry matters: earlier ones come from setting the shortcuts, and the press
    // adds this one.
    EXPECT_EQ(calls.back(), "performListeningAction");

    const Shortcuts registered = shortcuts();
    ws.setListeningShortcut(ListeningAction::masterMute, chord);  // the same chord again
    EXPECT_EQ(shortcuts(), registered);
    ws.setListeningShortcut(ListeningAction::masterMute, std::nullopt);
    EXPECT_TRUE(ws.listening().shortcuts.empty());
    EXPECT_EQ(shortcuts().size(), 1u);
    EXPECT_FALSE(hotKeys.registeredID(chord.keyCode, chord.modifiers));
}

TEST_F(WorkspaceListening, RestorationSwitchAndMembership) {
    MixerWorkspace& ws = open();
    // Switched on first, so that the check below shows setAutoRestore(false) turning it off as
    // well.
    ws.setAutoControlNewApps(true);
    ws.setAutoRestore(false);
    EXPECT_FALSE(ws.listening().autoRestore);
    EXPECT_EQ(ws.listening().autoControlNewApps, false);
    EXPECT_EQ(ws.listening().automaticRestorationDisabledByUser, true);

    ws.markRestored(appA);  // the user's "off" is respected
    EXPECT_EQ(ws.listening().restoredApps, std::set<std::string>{appA});
    EXPECT_FALSE(ws.listening().autoRestore);

    // The application moves from one list to the other: excluding also removes it from the
    // restored ones.
    ws.excludeFromRestore(appA);
    EXPECT_TRUE(ws.listening().restoredApps.empty());
    EXPECT_EQ(ws.listening().excludedApps, std::set<std::string>{appA});

    calls.clear();
    newWrites();
    const ListeningSettings before = ws.listening();
    ws.markRestored("pid:42:7");  // unusable identifiers: nothing changes, but the frame still runs
    ws.setRestoreMembership("pid:42:7", true);
    ws.setRestoreMembership("", true);
    EXPECT_EQ(ws.listening(), before);
    EXPECT_EQ(newWrites(), 3);
    // Each of the three calls makes one write and two callbacks, hence three writes and six
    // entries.
    EXPECT_EQ(calls.size(), 6u);

    ws.includeInRestore(appA);
    EXPECT_EQ(ws.listening().restoredApps, std::set<std::string>{appA});
    EXPECT_EQ(ws.listening().excludedApps, std::set<std::string>{});

    ws.setAutoRestore(true);
    ws.setMasterEnabled(true);
    // Both switches were turned on just before and an application is still in the restored list,
    // so each check below sees a value that the reset had to change.
    ws.resetListeningControl();
    EXPECT_FALSE(ws.listening().autoRestore);
    EXPECT_EQ(ws.listening().autoControlNewApps, false);
    EXPECT_TRUE(ws.listening().restoredApps.empty());
    EXPECT_FALSE(ws.listening().masterEnabled);
}

// The user releases an application and forgets it, then takes it under control again: it is
// restored automatically from then on.
TEST_F(WorkspaceListening, TakingAForgottenAppAgainRestoresItOnceMore) {
    MixerWorkspace& ws = open();
    ws.markRestored(appA);
    // Unlike in the test above, the user has not switched automatic restoration off here, so
    // marking the application is enough for it to be controlled.
    ASSERT_TRUE(ws.listening().shouldControl(appA));
    ws.excludeFromRestore(appA);
    ASSERT_FALSE(ws.listening().shouldControl(appA));

    calls.clear();
    newWrites();
    // Marking has to lift the exclusion too; left in both lists, the application would be
    // remembered and excluded at once.
    ws.markRestored(appA);
    EXPECT_EQ(ws.listening().excludedApps, std::set<std::string>{});
    EXPECT_EQ(ws.listening().restoredApps, std::set<std::string>{appA});
    EXPECT_TRUE(ws.listening().shouldControl(appA));
    EXPECT_EQ(storedListening(), ws.listening());
    EXPECT_EQ(newWrites(), 1);
    EXPECT_EQ(calls, (Calls{"listeningChanged", "changed"}));
}

TEST_F(WorkspaceListening, MasterActions) {
    struct Case {
        const char* name;
        VolumeSetting start;
        ListeningAction action;
        VolumeSetting expected;
    };
    // With a step of 0.1, 0.95 up would be 1.05 and is held at 1, and 0.05 down would be -0.05 and
    // is held at 0. Turning up also clears the mute, whereas turning down from 0.5 to 0.4 leaves
    // it set.
    const Case cases[] = {
        {"up unmutes and stops at full volume", {0.95, true}, ListeningAction::masterUp, {1, false}},
        {"down keeps the mute", {0.5, true}, ListeningAction::masterDown, {0.4, true}},
        {"down stops at zero", {0.05, false}, ListeningAction::masterDown, {0, false}},
        {"mute flips", {0.5, false}, ListeningAction::masterMute, {0.5, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListeningSettings settings;
        settings.master = c.start;
        settings.volumeStep = 0.1;
        // The start value goes through the store, so each pass opens a workspace that loads it
        // afresh.
        storeListening(settings);
        MixerWorkspace& ws = open();
        ws.performMasterAction(c.action);
        // Compared with a tolerance, because 0.1 has no exact binary form and a step may leave a
        // tiny rounding error.
        EXPECT_NEAR(ws.listening().master.volume, c.expected.volume, 1e-12);
        EXPECT_EQ(ws.listening().master.muted, c.expected.muted);
    }

    storeListening(ListeningSettings{});
    MixerWorkspace& ws = open();
    ws.setMasterVolume(2);
    EXPECT_EQ(ws.listening().master, VolumeSetting(1, false, 0));
    ws.toggleMasterMute();
    // Setting the volume directly keeps the mute, in contrast to masterUp, which clears it.
    ws.setMasterVolume(0.3);
    EXPECT_EQ(ws.listening().master, VolumeSetting(0.3, true, 0));
}

TEST_F(WorkspaceListening, LevelingAndShortcutApplication) {
    MixerWorkspace& ws = open();
    ws.setLeveling(appA, true);
    ws.setLeveling(appB, true);
    ws.setLeveling(appA, false);
    EXPECT_EQ(ws.listening().leveling, std::set<std::string>{appB});
    ws.setShortcutApp(appB);
    EXPECT_EQ(storedListening().shortcutApp, appB);
}

class WorkspaceDeviceMixes : public WorkspaceListening {
protected:
    // Per-device mixes on, with the model's habit of saving the device's mix after every change.
    MixerWorkspace& openWithProfiles(MixerLibrary library = twoApps()) {
        storeLibrary(library);
        ListeningSettings settings;
        settings.deviceProfiles = true;
        storeListening(settings);
        MixerWorkspace& ws = open();
        // Runs inside the workspace's own notification, so saveDeviceProfile() must not call
        // changed itself, or the two would call each other without end.
        ws.changed = [this] {
            calls.push_back("changed");
            workspace->saveDeviceProfile();
        };
        return ws;
    }
    VolumeSetting stored(const std::string& id) { return storedSetting(id); }
};

TEST_F(WorkspaceDeviceMixes, SaveDeviceProfileNeedsTheSwitchAndAnActiveDevice) {
    MixerWorkspace& ws = open();
    newWrites();
    // Tried here with no device active and below with one active but the switch off. Neither
    // attempt may leave a profile behind.
    ws.saveDeviceProfile();
    ws.activateDevice("speakers", "Speakers");
    newWrites();
    ws.saveDeviceProfile();  // per-device mixes off
    EXPECT_EQ(newWrites(), 0);
    EXPECT_TRUE(ws.listening().profiles.empty());
    EXPECT_TRUE(calls == Calls{"changed"});  // from activateDevice only
}

TEST_F(WorkspaceDeviceMixes, ProfileHoldsTheSavedMixOfTheLibrary) {
    MixerLibrary library = twoApps();
    library.groups.push_back(AppGroup::named("Band"));
    library.groups[0].setting = VolumeSetting(0.4, true, 0);
    storeLibrary(library);
    ListeningSettings settings;
    settings.deviceProfiles = true;
    settings.leveling = {appB, "com.example.elsewhere"};
    settings.master = VolumeSetting(0.6, false, 0);
    storeListening(settings);
    VolumePreferences(defaults).set(VolumeSetting(0.3, false, 0.5), appA);
    EqualizerPreferences(defaults).set(EqualizerSettings(1, 2, 3), appB);
    // Has a stored setting but is not in the library, so it must not turn up in the profile.
    VolumePreferences(defaults).set(VolumeSetting(0.1, false, 0), "com.example.stranger");

    MixerWorkspace& ws = open();
    ws.setLimiter(appA, true, -3, 100);
    ws.activateDevice("speakers", "Speakers");
    ws.saveDeviceProfile();
    ListeningProfile expected;
    expected.name = "Speakers";
    // Both applications of the library are listed, and the one without a stored setting gets the
    // default. The equalisers and limiters are filled in the same way.
    expected.apps = {{appA, VolumeSetting(0.3, false, 0.5)}, {appB, VolumeSetting()}};
    expected.groups = {{library.groups[0].id, VolumeSetting(0.4, true, 0)}};
    expected.equalizers = {{appA, EqualizerSettings()}, {appB, EqualizerSettings(1, 2, 3)}};
    expected.limiters = {{appA, LimiterSettings(true, -3, 100)}, {appB, LimiterSettings()}};
    // Leveling is copied whole, so an application outside the library stays in it, unlike in the
    // maps above.
    expected.leveling = settings.leveling;
    expected.master = VolumeSetting(0.6, false, 0);
    EXPECT_EQ(ws.listening().profiles.at("speakers"), expected);
    EXPECT_EQ(storedListening().profiles.at("speakers"), expected);

    // A device without a recorded name is an "Audio output".
    ws.updateListening([](ListeningSettings& s) { s.deviceNames.erase("speakers"); });
    ws.saveDeviceProfile();
    EXPECT_EQ(ws.listening().profiles.at("speakers").name, "Audio output");
}

TEST_F(WorkspaceDeviceMixes, EachDeviceGetsItsOwnMixBack) {
    MixerWorkspace& ws = openWithProfiles();
    ws.activateDevice("a", "Device A");
    // The changed callback saves this level into A's profile at once, which is why it can come
    // back after B has been set to 0.7.
    ws.setSetting(appA, false, 0.3, 0);
    ws.activateDevice("b", "Device B");
    EXPECT_EQ(stored(appA).volume, 0.3);  // no profile yet: B starts with the current mix
    ws.setSetting(appA, false, 0.7, 0);
    ws.activateDevice("a", "Device A");
    EXPECT_EQ(stored(appA).volume, 0.3);
    ws.activateDevice("b", "Device B");
    EXPECT_EQ(stored(appA).volume, 0.7);
    EXPECT_EQ(ws.activeDeviceUID(), "b");
    EXPECT_EQ(ws.listening().deviceNames,
              (std::map<std::string, std::string>{{"a", "Device A"}, {"b", "Device B"}}));
}

TEST_F(WorkspaceDeviceMixes, LoadingAProfileSetsEverythingItHoldsForTheLibrary) {
    MixerLibrary library = twoApps();
    library.groups.push_back(AppGroup::named("Band"));
    storeLibrary(library);
    ListeningProfile profile;
    // The second application and the second group are unknown to the library. Loading passes over
    // them, and the default read back below shows that nothing was written for the application.
    profile.apps = {{appA, VolumeSetting(0.2, true, 0)}, {"com.example.gone", VolumeSetting(0.1, false, 0)}};
    profile.groups = {{library.groups[0].id, VolumeSetting(0.5, false, 0)}, {Uuid::random(), VolumeSetting()}};
    profile.equalizers = {{appB, EqualizerSettings(2, 2, 2)}};
    profile.limiters = {{appB, LimiterSettings(true, -6, 500)}};
    profile.leveling = {appB};
    profile.master = VolumeSetting(0.4, true, 0);
    ListeningSettings settings;
    settings.deviceProfiles = true;
    settings.profiles["b"] = profile;
    // One entry belongs to the library and the other does not, which separates what the load
    // replaces from what it leaves alone.
    settings.leveling = {appA, "com.example.kept"};
    storeListening(settings);
    MixerWorkspace& ws = open();
    ws.equalizer(appB);  // cached before the load: the load must refresh it

    QSignalSpy library_(&ws, &MixerWorkspace::libraryUpdated);
    ws.activateDevice("b", "Device B");
    EXPECT_EQ(stored(appA), VolumeSetting(0.2, true, 0));
    EXPECT_EQ(stored("com.example.gone"), VolumeSetting());
    EXPECT_EQ(ws.equalizer(appB), EqualizerSettings(2, 2, 2));
    EXPECT_EQ(ws.limiterPreferences().settings(appB), LimiterSettings(true, -6, 500));
    EXPECT_EQ(ws.library().groups[0].setting, VolumeSetting(0.5, false, 0));
    EXPECT_EQ(storedLibrary(), ws.library());
    EXPECT_EQ(library_.count(), 1);
    // appA's leveling came from the profile's device; the other application keeps its own.
    EXPECT_EQ(ws.listening().leveling, (std::set<std::string>{appB, "com.example.kept"}));
    EXPECT_EQ(ws.listening().master, VolumeSetting(0.4, true, 0));
    // Each revision moves by one for the load as a whole, and the callback likewise comes once.
    EXPECT_EQ(ws.settingsRevision(), 1);
    EXPECT_EQ(ws.equalizerRevision(), 1);
    EXPECT_EQ(ws.limiterRevision(), 1);
    EXPECT_EQ(calls, Calls{"changed"});
}

TEST_F(WorkspaceDeviceMixes, ActivationAppliesTheDeviceSceneAfterTheMixAndDropsTheUndo) {
    MixerLibrary library = twoApps();
    library.scenes.push_back(AudioScene::make("Quiet", {{appA, VolumeSetting(0.1, false, 0)}}, {}));
    library.scenes.push_back(AudioScene::make("Loud", {{appB, VolumeSetting(0.9, false, 0)}}, {}));
    storeLibrary(library);
    ListeningProfile profile;
    // Loading puts both applications at 0.6. The scene "Quiet" holds appA alone, so appA ends at
    // 0.1 and appB stays at 0.6; in the reverse order appA would end at 0.6.
    profile.apps = {{appA, VolumeSetting(0.6, false, 0)}, {appB, VolumeSetting(0.6, false, 0)}};
    ListeningSettings settings;
    settings.deviceProfiles = true;
    settings.profiles["b"] = profile;
    settings.deviceScenes["b"] = library.scenes[0].id;
    storeListening(settings);
    MixerWorkspace& ws = open();
    VolumeSetting seenInCallback;
    ws.changed = [&] {
        calls.push_back("changed");
        // Overwritten by each callback, so it keeps what the last one saw: the scene must already
        // be stored by then.
        seenInCallback = stored(appA);
    };

    ws.applySavedScene(library.scenes[1].id);  // leaves an undo entry
    ASSERT_TRUE(ws.sceneUndo());
    calls.clear();
    QSignalSpy undo(&ws, &MixerWorkspace::sceneUndoUpdated);
    ws.activateDevice("b", "Device B");
    EXPECT_EQ(stored(appA), VolumeSetting(0.1, false, 0));  // the scene, over the loaded mix
    EXPECT_EQ(stored(appB), VolumeSetting(0.6, false, 0));  // the loaded mix
    EXPECT_EQ(seenInCallback, VolumeSetting(0.1, false, 0));
    EXPECT_EQ(ws.appliedSceneID(), library.scenes[0].id);
    EXPECT_FALSE(ws.sceneUndo());
    // A lower bound, since applying the device's scene may signal the undo as well as dropping it
    // does.
    EXPECT_GE(undo.count(), 1);
    EXPECT_EQ(calls, (Calls{"changed", "changed"}));  // the scene's own, then the switch's

    // The active device again: nothing at all, not even its scene.
    ws.setSetting(appA, false, 0.5, 0);
    calls.clear();
    newWrites();
    ws.activateDevice("b", "Renamed");
    EXPECT_EQ(stored(appA), VolumeSetting(0.5, false, 0));
    EXPECT_EQ(newWrites(), 0);
    EXPECT_TRUE(calls.empty());
    // The name passed with the repeated activation is ignored too, because the call ends before
    // recording it.
    EXPECT_EQ(ws.listening().deviceNames.at("b"), "Device B");
}

TEST_F(WorkspaceDeviceMixes, SceneIsAppliedWithPerDeviceMixesOffAndAGoneSceneAppliesNothing) {
    MixerLibrary library = twoApps();
    library.scenes.push_back(AudioScene::make("Quiet", {{appA, VolumeSetting(0.1, false, 0)}}, {}));
    storeLibrary(library);
    MixerWorkspace& ws = open();
    ws.updateListening([&](ListeningSettings& s) {
        s.deviceScenes["b"] = library.scenes[0].id;
        // A random id stands for a scene that has since been deleted; the device still refers to
        // it.
        s.deviceScenes["c"] = Uuid::random();
    });
    calls.clear();
    ws.activateDevice("b", "Device B");
    EXPECT_EQ(stored(appA), VolumeSetting(0.1, false, 0));
    ws.setSetting(appA, false, 0.5, 0);
    ws.activateDevice("c", "Device C");
    EXPECT_EQ(stored(appA), VolumeSetting(0.5, false, 0));
    // Device C applied nothing, so the scene from device B still counts as the applied one.
    EXPECT_EQ(ws.appliedSceneID(), library.scenes[0].id);
    EXPECT_EQ(ws.settingsRevision(), 2);  // the scene's write and the fader; no profile
    // Device B accounts for two, one from its scene and one from the switch. The fader adds the
    // third and the switch to device C the fourth.
    EXPECT_EQ(calls, (Calls{"changed", "changed", "changed", "changed"}));
}

}  // namespace
}  // namespace tonlark
