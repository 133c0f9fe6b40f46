/*
 * Checks how MixerWorkspace writes a scene into the volume, group and equalizer settings and how
 * it takes that back. An apply with undo saves the new values, keeps an entry with the values
 * before and the values applied, and calls the changed callback once. Undo compares the current
 * values with the applied ones, so anything the user has moved since stays. SceneFixture supplies
 * the workspace, the stored state and the list of recorded calls, and scenes a test stores itself
 * go in before start().
 */
#include <QSignalSpy>

#include "core/ReviewPrompt.h"
#include "platform/clock/Clock.h"
#include "tests/library/SceneFixture.h"

namespace tonlark {
namespace {

using Strings = std::vector<std::string>;

// The two scenes name no common application or group, so a test that applies both can tell which
// one wrote a value.
class SceneApply : public SceneFixture {
protected:
    // Alpha, a forgotten application, Music and an unknown group, with equalisers.
    AudioScene evening() const {
        // The unknown group gets a fresh random id on each call, so a test calls this once and
        // keeps the result.
        AudioScene scene = AudioScene::make(
            "Evening",
            {{alpha, VolumeSetting(0.3, true, 0.5)}, {"com.example.forgotten", VolumeSetting(0.1, false)}},
            {{musicID, VolumeSetting(0.4, true, 0.7)}, {Uuid::random(), VolumeSetting(0.2, false)}});
        scene.equalizers = std::map<std::string, EqualizerSettings>{
            {alpha, EqualizerSettings(-3, 0, 3)}, {"com.example.forgotten", EqualizerSettings(6, 6, 6)}};
        return scene;
    }
    // Beta and Voice only, with Beta's equaliser.
    AudioScene night() const {
        AudioScene scene = AudioScene::make("Night", {{beta, VolumeSetting(0.2, false, 0)}},
                                            {{voiceID, VolumeSetting(0.9, false)}});
        scene.equalizers = std::map<std::string, EqualizerSettings>{{beta, EqualizerSettings(4, 4, 4)}};
        return scene;
    }
};

TEST_F(SceneApply, WritesWhatTheSceneNamesForRememberedItemsOnly) {
    const AudioScene scene = evening();
    storeScene(scene);
    MixerWorkspace& ws = start();
    // Beta and Voice are not named by the scene; these copies show that the apply leaves them
    // alone.
    const VolumeSetting betaBefore = stored(beta);
    const AppGroup voiceBefore = group(voiceID);

    // Everything is saved before the model hears of the change.
    ws.changed = [&] {
        calls.push_back("changed");
        EXPECT_EQ(stored(alpha), VolumeSetting(0.3, true, 0.5));
        EXPECT_EQ(storedLibrary(), ws.library());
        EXPECT_EQ(ws.appliedSceneID(), scene.id);
    };
    ws.applySceneByID(scene.id, true);

    EXPECT_EQ(calls, Strings{"changed"});
    EXPECT_EQ(stored(alpha), VolumeSetting(0.3, true, 0.5));
    EXPECT_EQ(stored(beta), betaBefore);
    EXPECT_EQ(group(musicID).setting, VolumeSetting(0.4, true, 0));  // a scene sets no group balance
    EXPECT_EQ(group(voiceID), voiceBefore);
    EXPECT_EQ(ws.equalizer(alpha), EqualizerSettings(-3, 0, 3));
    EXPECT_EQ(storedEqualizer(alpha), EqualizerSettings(-3, 0, 3));
    // One apply moves each revision by a single step, however many items it writes.
    EXPECT_EQ(ws.settingsRevision(), 1);
    EXPECT_EQ(ws.equalizerRevision(), 1);
    // Nothing is written for an application the library no longer remembers.
    const auto text = defaults.data(VolumePreferences::key);
    // The raw bytes are searched because reading the setting back could return a default and hide
    // a leftover entry.
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->begin(), text->end()).find("forgotten"), std::string::npos);
    EXPECT_EQ(storedEqualizer("com.example.forgotten"), EqualizerSettings());

    // The snapshots hold exactly the remembered items the scene names.
    ASSERT_TRUE(ws.sceneUndo());
    const auto& undo = *ws.sceneUndo();
    EXPECT_EQ(undo.before.id, scene.id);
    EXPECT_EQ(undo.before.name, "Evening");
    EXPECT_EQ(undo.before.apps,
              (std::map<std::string, VolumeSetting>{{alpha, VolumeSetting(0.6, false, 0.1)}}));
    EXPECT_EQ(undo.before.groups, (std::map<Uuid, VolumeSetting>{{musicID, VolumeSetting(1, false)}}));
    EXPECT_EQ(undo.before.equalizers,
              (std::map<std::string, EqualizerSettings>{{alpha, EqualizerSettings(1, 2, 3)}}));
    EXPECT_EQ(undo.applied.apps,
              (std::map<std::string, VolumeSetting>{{alpha, VolumeSetting(0.3, true, 0.5)}}));
    // The snapshot records the group as it was written, with balance 0 and not the scene's 0.7.
    // Undo compares against this value, and 0.7 would make the untouched balance look like a
    // change by the user.
    EXPECT_EQ(undo.applied.groups, (std::map<Uuid, VolumeSetting>{{musicID, VolumeSetting(0.4, true, 0)}}));
    // No scene was applied earlier, so there is none for undo to return to.
    EXPECT_EQ(undo.priorID, std::nullopt);
}

TEST_F(SceneApply, PresetSceneSetsOnlyGroupLevels) {
    MixerWorkspace& ws = start();
    ws.addPresetScene(ScenePreset::focus);
    const AudioScene preset = ws.library().scenes.back();
    const MixerLibrary before = ws.library();

    ws.applySceneByID(preset.id, true);

    EXPECT_EQ(stored(alpha), VolumeSetting(0.6, false, 0.1));
    EXPECT_EQ(ws.equalizer(alpha), EqualizerSettings(1, 2, 3));
    ASSERT_TRUE(ws.sceneUndo());
    EXPECT_TRUE(ws.sceneUndo()->before.apps.empty());
    // A scene without equalizers gives snapshots with no equalizer map at all, which differs from
    // an empty map.
    EXPECT_EQ(ws.sceneUndo()->before.equalizers, std::nullopt);
    EXPECT_EQ(ws.sceneUndo()->applied.equalizers, std::nullopt);
    EXPECT_EQ(ws.sceneUndo()->applied.groups.size(), 5u);  // the five starter groups
    for (const AppGroup& g : ws.library().groups) {
        // Groups without a preset must be skipped: the scene holds only the starter groups, and
        // at() throws for an id it lacks.
        if (g.preset) {
            EXPECT_EQ(g.setting, preset.groups.at(g.id)) << g.name;
        }
    }
    // Both revisions move even though no application setting was written.
    EXPECT_EQ(ws.settingsRevision(), 1);
    EXPECT_EQ(ws.equalizerRevision(), 1);
    EXPECT_NE(ws.library(), before);
}

TEST_F(SceneApply, ReapplyingWithNothingToChangeKeepsTheFirstUndo) {
    const AudioScene scene = evening();
    storeScene(scene);
    MixerWorkspace& ws = start();
    QSignalSpy undoSignals(&ws, &MixerWorkspace::sceneUndoUpdated);

    ws.applySceneByID(scene.id, true);
    const auto first = ws.sceneUndo();
    // All values are already in place. A fresh entry would take the scene's own values as the
    // state before it, and undo would then restore nothing.
    ws.applySceneByID(scene.id, true);

    EXPECT_EQ(ws.sceneUndo(), first);
    EXPECT_EQ(undoSignals.count(), 1);  // the entry was not assigned again
    // The callback still runs for the second apply, although no value moved.
    EXPECT_EQ(calls, (Strings{"changed", "changed"}));

    ws.undoSceneApply();
    EXPECT_EQ(stored(alpha), VolumeSetting(0.6, false, 0.1));
    EXPECT_EQ(group(musicID).setting, VolumeSetting(1, false));
    EXPECT_EQ(ws.equalizer(alpha), EqualizerSettings(1, 2, 3));
    EXPECT_EQ(ws.appliedSceneID(), std::nullopt);
}

TEST_F(SceneApply, UndoAfterTwoScenesReturnsToTheFirst) {
    const AudioScene a = evening(), b = night();
    storeScene(a);
    storeScene(b);
    MixerWorkspace& ws = start();

    ws.applySceneByID(a.id, true);
    // Taken between the two applies, since undoing the second scene must lead back to this state
    // and not to the one at the start.
    const VolumeSetting betaBeforeB = stored(beta);
    ws.applySceneByID(b.id, true);
    ASSERT_TRUE(ws.sceneUndo());
    EXPECT_EQ(ws.sceneUndo()->priorID, a.id);
    EXPECT_EQ(ws.undoSceneName(), "Night");

    calls.clear();
    ws.undoSceneApply();
    EXPECT_EQ(calls, Strings{"changed"});
    EXPECT_EQ(ws.appliedSceneID(), a.id);
    // Undo uses the entry up, so it reaches one scene back and no further.
    EXPECT_EQ(ws.sceneUndo(), std::nullopt);
    EXPECT_EQ(ws.undoSceneName(), std::nullopt);
    EXPECT_EQ(stored(beta), betaBeforeB);
    // Night had set Voice to 0.9; undo brings back the 0.5 from before it.
    EXPECT_EQ(group(voiceID).setting, VolumeSetting(0.5, false));
    EXPECT_EQ(ws.equalizer(beta), EqualizerSettings());
    // What the first scene wrote stays.
    EXPECT_EQ(stored(alpha), VolumeSetting(0.3, true, 0.5));
    EXPECT_EQ(storedLibrary(), ws.library());
}

TEST_F(SceneApply, UndoKeepsWhatTheUserChangedSince) {
    AudioScene scene = AudioScene::make(
        "Both", {{alpha, VolumeSetting(0.3, true, 0.5)}, {beta, VolumeSetting(0.2, false, 0)}},
        {{musicID, VolumeSetting(0.4, false)}, {voiceID, VolumeSetting(0.1, true)}});
    scene.equalizers = std::map<std::string, EqualizerSettings>{{alpha, EqualizerSettings(-3, 0, 3)},
                                                                {beta, EqualizerSettings(5, 5, 5)}};
    storeScene(scene);
    MixerWorkspace& ws = start();
    ws.applySceneByID(scene.id, true);

    // setSetting takes the mute before the volume, unlike VolumeSetting. The scene wrote 0.3,
    // muted, balance 0.5, so only 0.9 differs from it. Undo keeps 0.9 and returns the mute to
    // false and the balance to 0.1.
    ws.setSetting(alpha, true, 0.9, 0.5);  // only the volume moves
    // All three bands differ from the scene's 5, 5, 5, so none of them goes back.
    ws.setEqualizer(beta, 0, 0, -4);
    AppGroup music = group(musicID);
    // The volume is still the scene's 0.4 and returns to 1, while the new mute stays.
    music.setting.muted = true;  // only the mute moves
    ws.updateGroup(music);

    ws.undoSceneApply();
    EXPECT_EQ(stored(alpha), VolumeSetting(0.9, false, 0.1));
    EXPECT_EQ(stored(beta), VolumeSetting(0.7, true, -0.2));
    EXPECT_EQ(group(musicID).setting, VolumeSetting(1, true));
    EXPECT_EQ(group(voiceID).setting, VolumeSetting(0.5, false));
    EXPECT_EQ(ws.equalizer(alpha), EqualizerSettings(1, 2, 3));
    EXPECT_EQ(ws.equalizer(beta), EqualizerSettings(0, 0, -4));
    EXPECT_EQ(storedEqualizer(beta), EqualizerSettings(0, 0, -4));
}

TEST_F(SceneApply, UndoWithoutEntryOrAfterThePriorSceneWasDeleted) {
    const AudioScene a = evening(), b = night();
    storeScene(a);
    storeScene(b);
    MixerWorkspace& ws = start();

    // Counted after start(), so only a write made by the undo itself would show.
    const int writes = defaults.writeCount();
    ws.undoSceneApply();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(defaults.writeCount(), writes);

    ws.applySceneByID(a.id, true);
    ws.applySceneByID(b.id, true);
    ws.deleteScene(a.id);
    ASSERT_TRUE(ws.sceneUndo());  // it reverts b, which stays
    ws.undoSceneApply();
    // The entry names the deleted scene as the prior one. Undo still reverts the levels but leaves
    // no scene applied, as that id no longer leads to anything.
    EXPECT_EQ(ws.appliedSceneID(), std::nullopt);
}

TEST_F(SceneApply, ApplyWithoutUndoClearsTheEntryAndUndoNotifiesOnEveryAssignment) {
    const AudioScene a = evening(), b = night();
    storeScene(a);
    storeScene(b);
    MixerWorkspace& ws = start();
    ws.applySceneByID(a.id, true);
    QSignalSpy undoSignals(&ws, &MixerWorkspace::sceneUndoUpdated);

    // The entry for the first scene no longer describes the latest apply, so it is dropped along
    // with the chance to undo.
    ws.applySceneByID(b.id, false);
    EXPECT_EQ(ws.sceneUndo(), std::nullopt);
    EXPECT_EQ(ws.appliedSceneID(), b.id);
    ws.applySceneByID(b.id, false);
    EXPECT_EQ(undoSignals.count(), 2);  // none again still notifies
}

TEST_F(SceneApply, UnknownSceneDoesNothing) {
    MixerWorkspace& ws = start();
    const int writes = defaults.writeCount();
    QSignalSpy tick(&ws, &MixerWorkspace::userSceneApplyTickUpdated);
    ws.applySceneByID(Uuid::random(), true);
    // applyUserScene with an unknown id must stop before its tick moves, as that tick stands for
    // an apply that took place.
    ws.applyUserScene(Uuid::random());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(defaults.writeCount(), writes);
    EXPECT_EQ(ws.userSceneApplyTick(), 0);
    EXPECT_EQ(tick.count(), 0);
    EXPECT_EQ(ws.existingSceneID(Uuid::random()), std::nullopt);
}

TEST_F(SceneApply, ApplyingDuringACallsMixEndsItAndCapturesTheStoredSettings) {
    const AudioScene scene = evening();
    storeScene(scene);
    MixerWorkspace& ws = start();
    ws.configureCallsScene(alpha, beta);
    ws.startCallMix(ws.library().presetScene(ScenePreset::calls)->id);
    ASSERT_TRUE(ws.callsSceneID());
    QSignalSpy mix(&ws, &MixerWorkspace::callsSceneIDUpdated);
    // Drops what the setup recorded, so the single notification below belongs to the apply.
    calls.clear();

    ws.applySceneByID(scene.id, true);
    EXPECT_EQ(ws.callsSceneID(), std::nullopt);
    EXPECT_TRUE(ws.callSettings().empty());
    EXPECT_EQ(mix.count(), 1);
    EXPECT_EQ(calls, Strings{"changed"});  // one notification for both
    ASSERT_TRUE(ws.sceneUndo());
    // The snapshot holds the stored volume 0.6, not the level the call mix was using. Otherwise
    // undo would write a temporary call level into the user's settings.
    EXPECT_EQ(ws.sceneUndo()->before.apps.at(alpha), VolumeSetting(0.6, false, 0.1));
}

// Gives the review prompt its own defaults and clock, so its counter stays apart from the mixer's
// stored settings.
class UserSceneApply : public SceneApply {
protected:
    void SetUp() override { TonlarkReviewPrompt::install({"tonlark"}, reviewDefaults, clock, "1.0"); }
    // The prompt is installed outside the fixture object, so it has to go before the defaults and
    // the clock, which are destroyed with the fixture.
    void TearDown() override { TonlarkReviewPrompt::uninstall(); }
    std::int64_t positiveEvents() const {
        // Before the first event nothing is stored under the key, which counts as 0.
        return reviewDefaults.integer(ReviewPromptTracker::positiveEventsKey).value_or(0);
    }

    MemoryUserDefaults reviewDefaults;
    ManualClock clock;
};

TEST_F(UserSceneApply, CountsOnlyScenesTheUserApplied) {
    const AudioScene a = evening();
    storeScene(a);
    MixerWorkspace& ws = start();
    QSignalSpy tick(&ws, &MixerWorkspace::userSceneApplyTickUpdated);

    ws.applyUserScene(a.id);
    EXPECT_EQ(ws.userSceneApplyTick(), 1);
    EXPECT_EQ(positiveEvents(), 1);
    EXPECT_TRUE(ws.sceneUndo());

    // Both calls apply the same scene by other routes. Only applyUserScene moves the tick and the
    // review counter.
    ws.applySavedScene(a.id);
    ws.applySceneByID(a.id, true);
    EXPECT_EQ(ws.userSceneApplyTick(), 1);
    EXPECT_EQ(positiveEvents(), 1);

    ws.applyUserScene(Uuid::random());
    EXPECT_EQ(ws.userSceneApplyTick(), 1);
    EXPECT_EQ(positiveEvents(), 1);
    EXPECT_EQ(tick.count(), 1);
}

TEST_F(SceneApply, UndoNameFollowsARename) {
    const AudioScene a = evening();
    storeScene(a);
    MixerWorkspace& ws = start();
    ws.applySceneByID(a.id, true);
    AudioScene renamed = ws.library().scenes.front();
    renamed.name = "Late evening";
    ws.updateScene(renamed);
    // The undo snapshot keeps the name it was taken with, so this name has to come from the
    // library's current scene.
    EXPECT_EQ(ws.undoSceneName(), "Late evening");
}

}  // namespace
}  // namespace tonlark
