/*
 * Covers editing scenes in MixerWorkspace, from saving the current mix through updating,
 * recapturing and deleting to adding presets, and then the report of how the mix has drifted from
 * the applied scene. Accepted edits reach the stored library, and where the changed callback
 * checks it, the new state is already saved when the callback runs. Edits with a blank name or an
 * unknown id leave everything as it was. Saving makes the new scene the applied one, which is the
 * scene drift is measured against. Drift looks only at settings that scene names and is not
 * reported during a call mix.
 */
#include <QSignalSpy>

#include "platform/hotkeys/InProcessHotKeys.h"
#include "tests/library/SceneFixture.h"

namespace tonlark {
namespace {

using Strings = std::vector<std::string>;
using Levels = std::map<std::string, VolumeSetting>;

class SceneEditing : public SceneFixture {};

TEST_F(SceneEditing, SavingTrimsTheNameAndRefusesAnEmptyOne) {
    MixerWorkspace& ws = start();
    const int writes = defaults.writeCount();
    // The last string ends in U+2028, the Unicode line separator, so trimming has to cover more
    // than ASCII whitespace.
    for (const char* blank : {"", "   ", " \n\t\u2028"}) ws.saveScene(blank);
    EXPECT_TRUE(ws.library().scenes.empty());
    EXPECT_EQ(defaults.writeCount(), writes);
    EXPECT_TRUE(calls.empty());

    ws.saveScene("  Evening\n");
    ws.saveScene("Evening");
    ASSERT_EQ(ws.library().scenes.size(), 2u);  // names need not be unique
    EXPECT_EQ(ws.library().scenes[0].name, "Evening");
    EXPECT_EQ(ws.library().scenes[1].name, "Evening");
    // Two scenes may share a name because the id is what tells them apart.
    EXPECT_NE(ws.library().scenes[0].id, ws.library().scenes[1].id);
    EXPECT_EQ(calls, (Strings{"changed", "changed"}));
}

TEST_F(SceneEditing, SavedSceneHoldsTheWholeMixAndBecomesTheAppliedScene) {
    AudioScene other = AudioScene::make("Other", {{alpha, VolumeSetting(0.2, false)}}, {});
    storeScene(other);
    MixerWorkspace& ws = start();
    ws.applySceneByID(other.id, true);
    // Saving must clear an existing undo entry, so the test first makes sure there is one.
    ASSERT_TRUE(ws.sceneUndo());
    ws.changed = [&] {
        calls.push_back("changed");
        EXPECT_EQ(storedLibrary(), ws.library());
    };

    ws.saveScene("Everything");
    // This refers to an element of the library's scene vector, so no scene may be added or removed
    // before the last use of it.
    const AudioScene& scene = ws.library().scenes.back();
    EXPECT_EQ(scene.preset, std::nullopt);
    EXPECT_EQ(scene.shortcut, std::nullopt);
    // Alpha has the 0.2 of the scene applied above, Beta its stored setting, and Gamma the default
    // values. The saved scene names all three, even those that no scene had touched.
    EXPECT_EQ(scene.apps, (Levels{{alpha, VolumeSetting(0.2, false)},
                                  {beta, VolumeSetting(0.7, true, -0.2)},
                                  {gamma, VolumeSetting()}}));
    EXPECT_EQ(scene.groups, (std::map<Uuid, VolumeSetting>{{musicID, VolumeSetting()},
                                                           {voiceID, VolumeSetting(0.5, false)}}));
    // Flat equalisers are part of the scene too.
    EXPECT_EQ(scene.equalizers, (std::map<std::string, EqualizerSettings>{
                                    {alpha, EqualizerSettings(1, 2, 3)}, {beta, {}}, {gamma, {}}}));
    EXPECT_EQ(ws.appliedSceneID(), scene.id);
    // The old entry would revert the scene Other, which is no longer the applied one.
    EXPECT_EQ(ws.sceneUndo(), std::nullopt);
    EXPECT_EQ(ws.appliedSceneName(), "Everything");
    EXPECT_FALSE(ws.appliedSceneHasDrifted());
}

TEST_F(SceneEditing, SavingDuringACallsMixStoresTheMixValuesAndKeepsItRunning) {
    MixerWorkspace& ws = start();
    ws.configureCallsScene(alpha, beta);
    // No scene was stored beforehand, so the calls scene just configured is the first in the list.
    const Uuid callsID = ws.library().scenes.front().id;
    ws.startCallMix(callsID);

    ws.saveScene("During the call");
    EXPECT_EQ(ws.callsSceneID(), callsID);
    const AudioScene& scene = ws.library().scenes.back();
    // The mix supplies the volume only: Alpha goes from 0.6 to 1 and Beta from 0.7 to 1, while
    // mute and balance come from their stored settings. Beta therefore stays muted in the saved
    // scene.
    EXPECT_EQ(scene.apps.at(alpha), VolumeSetting(1, false, 0.1));
    EXPECT_EQ(scene.apps.at(beta), VolumeSetting(1, true, -0.2));
    EXPECT_EQ(scene.apps.at(gamma), VolumeSetting());
    EXPECT_FALSE(ws.appliedSceneHasDrifted());
}

TEST_F(SceneEditing, UpdatingReplacesTheSceneWhole) {
    AudioScene scene = AudioScene::make("Evening", {{alpha, VolumeSetting(0.2, false)}}, {});
    storeScene(scene);
    MixerWorkspace& ws = start();
    ws.applySceneByID(scene.id, true);
    const auto undo = ws.sceneUndo();
    calls.clear();

    // The copy keeps the id, by which the update finds its scene. Alpha is missing from the new
    // applications, so a merge in place of a replacement would show.
    AudioScene changed = scene;
    changed.name = "  Late evening ";
    changed.preset = ScenePreset::focus;
    changed.apps = {{beta, VolumeSetting(0.4, false)}};
    changed.groups = {{voiceID, VolumeSetting(0.3, true)}};
    changed.equalizers = std::map<std::string, EqualizerSettings>{{beta, EqualizerSettings(2, 2, 2)}};
    ws.updateScene(changed);

    // Trimming the name is the one difference between the scene passed in and the scene stored.
    changed.name = "Late evening";
    EXPECT_EQ(ws.library().scenes.front(), changed);
    EXPECT_EQ(storedLibrary(), ws.library());
    EXPECT_EQ(calls, Strings{"changed"});
    EXPECT_EQ(ws.appliedSceneID(), scene.id);
    // Editing the applied scene does not apply it again, so the values that undo goes back to are
    // still right.
    EXPECT_EQ(ws.sceneUndo(), undo);
}

TEST_F(SceneEditing, UpdatingAnUnknownSceneOrWithAnEmptyNameDoesNothing) {
    AudioScene scene = AudioScene::make("Evening", {}, {});
    storeScene(scene);
    MixerWorkspace& ws = start();
    const int writes = defaults.writeCount();

    AudioScene blank = scene;
    blank.name = " \n ";
    // The copy also carries a new application level, which would show up if a blank name blocked
    // only the renaming and not the whole update.
    blank.apps = {{alpha, VolumeSetting(0.1, false)}};
    ws.updateScene(blank);
    // An update never adds a scene: this one has an id the library does not hold.
    ws.updateScene(AudioScene::make("Stranger", {}, {}));

    EXPECT_EQ(ws.library().scenes, std::vector{scene});
    EXPECT_EQ(defaults.writeCount(), writes);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SceneEditing, HotKeysAreRebuiltOnlyWhenAScenesChordChangesOrAChordedSceneGoes) {
    const ShortcutChord chord{10, ShortcutChord::command}, other{11, ShortcutChord::command};
    AudioScene scene = AudioScene::make("Evening", {}, {});
    scene.shortcut = chord;
    storeScene(scene);
    MixerWorkspace& ws = start();
    ws.setShortcutsActive(true);
    ws.registerShortcuts();
    // Kept for comparison after the rename, when a rebuild would have put new hot keys in the
    // list.
    const auto registered = ws.shortcuts();
    ASSERT_TRUE(hotKeys.registeredID(chord.keyCode, chord.modifiers));

    scene.name = "Late evening";
    ws.updateScene(scene);
    EXPECT_EQ(ws.shortcuts(), registered);  // the same hot keys, not set up again

    // A new chord has to release the old one as well as claim its own, or key 10 would go on
    // triggering the scene.
    scene.shortcut = other;
    ws.updateScene(scene);
    EXPECT_FALSE(hotKeys.registeredID(chord.keyCode, chord.modifiers));
    EXPECT_TRUE(hotKeys.registeredID(other.keyCode, other.modifiers));

    scene.shortcut.reset();
    ws.updateScene(scene);
    EXPECT_FALSE(hotKeys.registeredID(other.keyCode, other.modifiers));

    // The scene gets its chord back so that deleting it has a registration to release.
    scene.shortcut = chord;
    ws.updateScene(scene);
    ws.deleteScene(scene.id);
    EXPECT_FALSE(hotKeys.registeredID(chord.keyCode, chord.modifiers));
}

TEST_F(SceneEditing, RecapturingAPresetSceneKeepsItsIdentityAndNamesTheWholeLibrary) {
    MixerWorkspace& ws = start();
    ws.addPresetScene(ScenePreset::gaming);
    AudioScene preset = ws.library().scenes.back();
    // The preset is given a chord so the test can tell that recapturing keeps it.
    preset.shortcut = ShortcutChord{12, ShortcutChord::command};
    ws.updateScene(preset);
    calls.clear();

    // A preset scene begins with the levels of the starter groups alone. Recapturing fills in the
    // three applications, their equalizers and the remaining groups, but only the levels are
    // replaced.
    ws.recaptureScene(preset.id);
    const AudioScene& scene = ws.library().scenes.back();
    EXPECT_EQ(scene.id, preset.id);
    EXPECT_EQ(scene.name, "Gaming");
    EXPECT_EQ(scene.preset, ScenePreset::gaming);
    EXPECT_EQ(scene.shortcut, preset.shortcut);
    EXPECT_EQ(scene.apps.size(), 3u);
    EXPECT_EQ(scene.groups.size(), ws.library().groups.size());  // Music, Voice and the starter groups
    ASSERT_TRUE(scene.equalizers);
    EXPECT_EQ(scene.equalizers->size(), 3u);
    EXPECT_EQ(calls, Strings{"changed"});

    // An unknown id adds no second call to the list.
    ws.recaptureScene(Uuid::random());
    EXPECT_EQ(calls, Strings{"changed"});
}

TEST_F(SceneEditing, DeletingClearsEverythingThatPointsAtTheScene) {
    AudioScene callsScene = AudioScene::make("Calls", {{alpha, VolumeSetting(1, false)}}, {});
    callsScene.preset = ScenePreset::calls;
    const AudioScene kept = AudioScene::make("Kept", {}, {});
    const Uuid callsID = callsScene.id, keptID = kept.id;
    storeScene(callsScene);
    storeScene(kept);
    ListeningSettings listening;
    // Two devices point at the scene to be deleted and one at the scene that stays, so the test
    // sees that only matching entries are removed.
    listening.deviceScenes = {{"speakers", callsID}, {"headphones", callsID}, {"display", keptID}};
    storeListening(listening);
    MixerWorkspace& ws = start();
    ws.applySceneByID(callsID, true);
    // The scene is now applied, running as the call mix and tied to two devices, so one deletion
    // has to clear all of these.
    ws.startCallMix(callsID);
    calls.clear();

    // Everything is in place before the model hears of the deletion.
    ws.changed = [&] {
        calls.push_back("changed");
        EXPECT_EQ(storedLibrary(), ws.library());
        EXPECT_EQ(storedListening().deviceScenes, ws.listening().deviceScenes);
    };
    ws.deleteScene(callsID);

    EXPECT_EQ(calls, Strings{"changed"});  // one notification, the ended mix included
    EXPECT_EQ(ws.callsSceneID(), std::nullopt);
    EXPECT_TRUE(ws.callSettings().empty());
    EXPECT_EQ(ws.appliedSceneID(), std::nullopt);
    EXPECT_EQ(ws.library().scenes.size(), 1u);
    EXPECT_EQ(ws.listening().deviceScenes, (std::map<std::string, Uuid>{{"display", keptID}}));
    EXPECT_EQ(storedListening().deviceScenes, ws.listening().deviceScenes);
}

TEST_F(SceneEditing, DeletingAnotherSceneKeepsTheUndoAndTheAppliedScene) {
    AudioScene first = AudioScene::make("First", {{alpha, VolumeSetting(0.2, false)}}, {});
    AudioScene second = AudioScene::make("Second", {{beta, VolumeSetting(0.2, false)}}, {});
    storeScene(first);
    storeScene(second);
    MixerWorkspace& ws = start();
    ws.applySceneByID(first.id, true);
    const auto undo = ws.sceneUndo();

    ws.deleteScene(second.id);
    EXPECT_EQ(ws.sceneUndo(), undo);
    EXPECT_EQ(ws.appliedSceneID(), first.id);

    // The undo entry belongs to this scene, so it goes too, whereas deleting the unrelated scene
    // left it in place.
    ws.deleteScene(first.id);
    EXPECT_EQ(ws.sceneUndo(), std::nullopt);
    EXPECT_EQ(ws.appliedSceneID(), std::nullopt);
    EXPECT_EQ(ws.appliedSceneName(), std::nullopt);
    EXPECT_TRUE(ws.appliedSceneChanges().empty());

    calls.clear();
    const int writes = defaults.writeCount();
    // The scene is already gone, so a repeated deletion neither saves nor notifies.
    ws.deleteScene(first.id);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(defaults.writeCount(), writes);
}

TEST_F(SceneEditing, PresetScenesAreAddedOnceWithTheSuffixForATakenName) {
    // These names differ from the preset names only in case, so the check for a taken name has to
    // ignore case.
    storeScene(AudioScene::make("focus", {}, {}));
    storeScene(AudioScene::make("CALLS", {}, {}));
    MixerWorkspace& ws = start();

    ws.addPresetScene(ScenePreset::focus);
    EXPECT_EQ(ws.library().scenes.back().name, "Focus (preset)");
    EXPECT_EQ(storedLibrary(), ws.library());

    const MixerLibrary library = ws.library();
    const int writes = defaults.writeCount();
    ws.addPresetScene(ScenePreset::focus);
    EXPECT_EQ(ws.library(), library);
    EXPECT_GT(defaults.writeCount(), writes);  // still saved
    // Neither add has called the callback, as a preset that is only added moves no level.
    EXPECT_TRUE(calls.empty());

    // Configuring the calls scene adds its preset when the library has none, under the same naming
    // rule. The stored scene CALLS does not count as that preset, since only its name matches.
    ws.configureCallsScene(alpha, beta);
    EXPECT_EQ(ws.library().scenes.back().name, "Calls (preset)");
}

// Starts each test with a scene already applied. It names Alpha's level, Beta's equalizer and
// Music's level, so each kind of setting can drift by itself.
class SceneDrift : public SceneFixture {
protected:
    void SetUp() override {
        AudioScene scene = AudioScene::make(
            "Evening",
            {{alpha, VolumeSetting(0.8, false, 0)}, {"com.example.forgotten", VolumeSetting(0.1, false)}},
            {{musicID, VolumeSetting(0.4, false)}});
        scene.equalizers = std::map<std::string, EqualizerSettings>{{beta, EqualizerSettings(2, 2, 2)}};
        sceneID = scene.id;
        storeScene(scene);
        start().applySceneByID(sceneID, true);
    }
    Uuid sceneID;
};

TEST_F(SceneDrift, FollowsEveryNamedSettingButNotDuringACallsMix) {
    MixerWorkspace& ws = *workspace;
    EXPECT_FALSE(ws.appliedSceneHasDrifted());
    EXPECT_TRUE(ws.appliedSceneChanges().empty());
    EXPECT_EQ(ws.appliedSceneName(), "Evening");

    ws.setSetting(gamma, true, 0.1, 0);  // not in the scene
    EXPECT_FALSE(ws.appliedSceneHasDrifted());

    ws.setSetting(alpha, false, 0.5, 0);
    EXPECT_TRUE(ws.appliedSceneHasDrifted());
    // Drift compares values and keeps no history, so going from 0.8 to 0.5 and back to 0.8 ends
    // with none.
    ws.setSetting(alpha, false, 0.8, 0);
    EXPECT_FALSE(ws.appliedSceneHasDrifted());

    ws.setEqualizer(beta, 2, 2, 1);
    EXPECT_TRUE(ws.appliedSceneHasDrifted());
    // Puts the equalizer back, which leaves the group as the only possible difference in the next
    // step.
    ws.setEqualizer(beta, 2, 2, 2);

    AppGroup music = group(musicID);
    music.setting.balance = 0.3;
    ws.updateGroup(music);
    EXPECT_TRUE(ws.appliedSceneHasDrifted());

    ws.configureCallsScene(alpha, beta);
    ws.startCallMix(ws.library().presetScene(ScenePreset::calls)->id);
    // Music's balance still differs here, yet the running call mix suppresses the report.
    EXPECT_FALSE(ws.appliedSceneHasDrifted());
}

TEST_F(SceneDrift, ChangesListEveryDifferenceInLibraryOrder) {
    MixerWorkspace& ws = *workspace;
    // The scene has Alpha at 0.8, unmuted, balance 0. All three fields differ now, which gives the
    // first three lines below.
    ws.setSetting(alpha, true, 0.5, -0.4);
    ws.setEqualizer(beta, 0, 0, 0);
    AppGroup music = group(musicID);
    // Volume and mute match what the scene set, so the group adds only a balance line.
    music.setting = VolumeSetting(0.4, false, 0.5);
    ws.updateGroup(music);

    EXPECT_TRUE(ws.appliedSceneHasDrifted());
    // Applications come before groups, and within one item the order is volume, mute, balance.
    // Beta's volume is not named by the scene and the forgotten application is not in the library,
    // so neither adds a line.
    EXPECT_EQ(ws.appliedSceneChanges(), (Strings{
                                            "Alpha volume 80% \u2192 50%",
                                            "Alpha muted",
                                            "Alpha balance changed",
                                            "Beta equalizer changed",
                                            "Music balance changed",
                                        }));
}

TEST_F(SceneEditing, AGroupLevelIsComparedAsTheSceneSetsIt) {
    // A scene never sets a group's balance, so its stored balance for the group is no change.
    AudioScene scene = AudioScene::make("Panned", {}, {{musicID, VolumeSetting(0.4, false, 0.7)}});
    storeScene(scene);
    MixerWorkspace& ws = start();
    ws.applySceneByID(scene.id, true);
    EXPECT_FALSE(ws.appliedSceneHasDrifted());
    EXPECT_TRUE(ws.appliedSceneChanges().empty());

    AppGroup music = group(musicID);
    // The scene was applied with balance 0 for the group. Moving to 0.7 therefore counts as a
    // change, although 0.7 is the number stored in the scene.
    music.setting.balance = 0.7;
    ws.updateGroup(music);
    EXPECT_TRUE(ws.appliedSceneHasDrifted());
    EXPECT_EQ(ws.appliedSceneChanges(), Strings{"Music balance changed"});
}

TEST(SceneChangeLines, DescribeEachDifferingField) {
    // Each row gives the scene's setting, the current one and the lines expected for the pair. The
    // text runs from scene to current, so 0.35 against 1 reads 35% to 100%, and equal settings add
    // nothing.
    const struct {
        VolumeSetting scene, current;
        std::vector<std::string> lines;
    } cases[] = {
        {VolumeSetting(0.8, false), VolumeSetting(0.8, false), {}},
        {VolumeSetting(0.8, false), VolumeSetting(0.5, false), {"Mail volume 80% \u2192 50%"}},
        {VolumeSetting(0.35, false), VolumeSetting(1, false), {"Mail volume 35% \u2192 100%"}},
        {VolumeSetting(0.5, false), VolumeSetting(0.5, true), {"Mail muted"}},
        {VolumeSetting(0.5, true), VolumeSetting(0.5, false), {"Mail unmuted"}},
        {VolumeSetting(0.5, false, 0), VolumeSetting(0.5, false, -1), {"Mail balance changed"}},
        {VolumeSetting(0, true, 1),
         VolumeSetting(1, false, 0),
         {"Mail volume 0% \u2192 100%", "Mail unmuted", "Mail balance changed"}},
    };
    for (const auto& c : cases) {
        // The list starts with an entry, so the comparison also proves that sceneChangeLines
        // appends and does not clear what earlier items added.
        std::vector<std::string> lines{"earlier"};
        sceneChangeLines("Mail", c.scene, c.current, lines);
        std::vector<std::string> expected{"earlier"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(lines, expected);
    }
}

}  // namespace
}  // namespace tonlark
