/*
 * Checks the temporary level layer that a call lays over the stored volumes. configureCallsScene
 * puts a scene in the library, startCallMix lays that scene's levels on top of the stored
 * settings, and endCallMix takes them off again. The tests seed the defaults or scenes, start a
 * workspace, then compare its state with what the fixture recorded in calls and what signal spies
 * counted. They clear calls just before the step they check, so that earlier steps do not count.
 */
#include <QSignalSpy>

#include "tests/library/SceneFixture.h"

namespace tonlark {
namespace {

using Strings = std::vector<std::string>;
using Levels = std::map<std::string, VolumeSetting>;

class CallsMix : public SceneFixture {
protected:
    // Sets up the Calls scene with Alpha as the call and Beta muted, and returns its id.
    Uuid configure(MixerWorkspace& ws) {
        ws.configureCallsScene(alpha, beta);
        const AudioScene* scene = ws.library().presetScene(ScenePreset::calls);
        // An ASSERT cannot be used here, as it returns without a value; a missing scene is
        // reported and gives a default Uuid instead.
        EXPECT_TRUE(scene);
        return scene ? scene->id : Uuid();
    }
};

TEST_F(CallsMix, ConfiguringMakesTheCallsSceneWithTheCurrentBalances) {
    MixerWorkspace& ws = start();
    const Uuid id = configure(ws);

    const AudioScene& scene = ws.library().scenes.back();
    EXPECT_EQ(scene.id, id);
    EXPECT_EQ(scene.name, "Calls");
    // The scene takes the balance from the stored setting but not the volume: beta is stored as
    // 0.7, muted, -0.2 and goes in as 1, muted, -0.2.
    EXPECT_EQ(scene.apps,
              (Levels{{alpha, VolumeSetting(1, false, 0.1)}, {beta, VolumeSetting(1, true, -0.2)}}));
    EXPECT_TRUE(scene.groups.empty());
    EXPECT_EQ(scene.equalizers, std::nullopt);
    EXPECT_EQ(storedLibrary(), ws.library());
    EXPECT_TRUE(calls.empty());  // the setup changes no audio

    // Configuring again refreshes the same scene.
    ws.configureCallsScene(gamma, alpha);
    // The call before swapped in gamma and alpha, so getting the same id back shows that the scene
    // was updated in place twice.
    EXPECT_EQ(configure(ws), id);
    EXPECT_EQ(ws.library().scenes.size(), 1u);
}

TEST_F(CallsMix, ConfiguringWithTheSameOrAnUnknownApplicationChangesNothing) {
    MixerWorkspace& ws = start();
    QSignalSpy library(&ws, &MixerWorkspace::libraryUpdated);
    // The count is taken after start(), so writes made while starting up do not matter.
    const int writes = defaults.writeCount();
    ws.configureCallsScene(alpha, alpha);
    ws.configureCallsScene(alpha, "com.example.unknown");
    EXPECT_EQ(defaults.writeCount(), writes);
    EXPECT_EQ(library.count(), 0);
    EXPECT_TRUE(ws.library().scenes.empty());
}

TEST_F(CallsMix, ConfiguringTheAppliedCallsSceneForgetsThatItWasApplied) {
    MixerWorkspace& ws = start();
    const Uuid id = configure(ws);
    ws.applySceneByID(id, true);
    ASSERT_EQ(ws.appliedSceneID(), id);
    // Only the second application differs from the applied setup, and that is enough to clear the
    // applied id.
    ws.configureCallsScene(gamma, beta);
    EXPECT_EQ(ws.appliedSceneID(), std::nullopt);
}

TEST_F(CallsMix, StartingLayersTheSceneOverTheStoredSettings) {
    AudioScene other = AudioScene::make("Other", {{gamma, VolumeSetting(0.1, false)}}, {});
    storeScene(other);
    MixerWorkspace& ws = start();
    const Uuid id = configure(ws);
    // Applying another scene gives the mix an applied id that it must keep and an undo that it
    // must drop. The snapshots below have to come after this step.
    ws.applySceneByID(other.id, true);
    const auto applied = ws.appliedSceneID();
    const MixerLibrary library = ws.library();
    calls.clear();
    QSignalSpy undoSignals(&ws, &MixerWorkspace::sceneUndoUpdated);

    ws.startCallMix(id);
    EXPECT_EQ(calls, Strings{"changed"});
    EXPECT_EQ(ws.callsSceneID(), id);
    EXPECT_EQ(ws.callSettings(), ws.library().presetScene(ScenePreset::calls)->apps);
    EXPECT_EQ(ws.sceneUndo(), std::nullopt);
    EXPECT_EQ(undoSignals.count(), 1);
    EXPECT_EQ(ws.effectiveSetting(beta), VolumeSetting(1, true, -0.2));
    // The stored settings, the library and the applied scene are not touched.
    EXPECT_EQ(stored(beta), VolumeSetting(0.7, true, -0.2));
    EXPECT_EQ(ws.library(), library);
    EXPECT_EQ(ws.appliedSceneID(), applied);
}

TEST_F(CallsMix, StartDoesNothingWhileAMixRunsOrForASceneThatIsNoCallsMix) {
    AudioScene plain = AudioScene::make("Plain", {{alpha, VolumeSetting(0.1, false)}}, {});
    // Each refused case fails for its own reason: plain has levels but no calls preset, empty has
    // the preset but no levels, and the random id matches no scene.
    AudioScene empty = AudioScene::make("Empty calls", {}, {});
    empty.preset = ScenePreset::calls;
    AudioScene first = AudioScene::make("First calls", {{alpha, VolumeSetting(1, false)}}, {});
    first.preset = ScenePreset::calls;
    AudioScene second = AudioScene::make("Second calls", {{gamma, VolumeSetting(0.5, false)}}, {});
    second.preset = ScenePreset::calls;
    for (const AudioScene& scene : {plain, empty, first, second}) storeScene(scene);
    MixerWorkspace& ws = start();
    // This leaves an undo in place. A start that succeeds clears it, so its survival shows that a
    // refused start stopped before changing anything.
    ws.applySceneByID(plain.id, true);
    calls.clear();

    for (const Uuid& id : {plain.id, empty.id, Uuid::random()}) {
        ws.startCallMix(id);
        EXPECT_EQ(ws.callsSceneID(), std::nullopt);
        EXPECT_TRUE(ws.sceneUndo());  // left in place
    }
    EXPECT_TRUE(calls.empty());

    ws.startCallMix(first.id);
    ASSERT_EQ(ws.callsSceneID(), first.id);
    calls.clear();
    // Neither another valid calls scene nor the running one restarts the mix; second has a
    // different application and level, so a switch would show in callSettings().
    ws.startCallMix(second.id);
    ws.startCallMix(first.id);
    EXPECT_EQ(ws.callsSceneID(), first.id);
    EXPECT_EQ(ws.callSettings(), first.apps);
    EXPECT_TRUE(calls.empty());
}

TEST_F(CallsMix, ReconfiguringDuringTheMixKeepsTheRunningLevels) {
    MixerWorkspace& ws = start();
    const Uuid id = configure(ws);
    ws.startCallMix(id);
    // Plain auto makes a copy, so the later comparison is with the levels from before the scene
    // changed.
    const auto running = ws.callSettings();
    ws.configureCallsScene(gamma, alpha);
    EXPECT_EQ(ws.callSettings(), running);
    // The library takes the new pair at once while the mix goes on with the levels it started
    // with.
    EXPECT_TRUE(ws.library().scenes.front().apps.contains(gamma));
}

TEST_F(CallsMix, EndingDropsTheLayerAndNotifiesOnlyWhenAMixRan) {
    MixerWorkspace& ws = start();
    ws.endCallMix();
    EXPECT_TRUE(calls.empty());

    ws.startCallMix(configure(ws));
    calls.clear();
    // The spy is created after the mix starts, so it counts only the signal from ending it.
    QSignalSpy settings(&ws, &MixerWorkspace::callSettingsUpdated);
    ws.endCallMix();
    EXPECT_EQ(calls, Strings{"changed"});
    EXPECT_EQ(ws.callsSceneID(), std::nullopt);
    EXPECT_TRUE(ws.callSettings().empty());
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(ws.effectiveSetting(beta), VolumeSetting(0.7, true, -0.2));
}

TEST_F(CallsMix, IsNeverStored) {
    MixerWorkspace& ws = start();
    ws.startCallMix(configure(ws));
    // A second workspace on the same defaults, made while the first still runs its mix, sees what
    // a restart would read.
    MixerWorkspace restarted(defaults, hotKeys);
    EXPECT_EQ(restarted.callsSceneID(), std::nullopt);
    EXPECT_TRUE(restarted.callSettings().empty());
    EXPECT_EQ(restarted.effectiveSetting(beta), VolumeSetting(0.7, true, -0.2));
}

TEST_F(CallsMix, AttenuationComparesTheMixWithTheStoredGain) {
    VolumePreferences(defaults).set(VolumeSetting(1, false), alpha);
    // Beta has to be audible in the store here, or the mix's mute would not lower it.
    VolumePreferences(defaults).set(VolumeSetting(0.7, false), beta);
    MixerWorkspace& ws = start();
    const Uuid id = configure(ws);
    EXPECT_FALSE(ws.isCallAttenuated(beta));  // no mix runs
    ws.startCallMix(id);

    // The mute makes beta's gain 0 in the mix against 0.7 stored, so the mix is what lowers it.
    EXPECT_TRUE(ws.isCallAttenuated(beta));    // muted by the mix, audible when stored
    EXPECT_FALSE(ws.isCallAttenuated(alpha));  // 1.0 in both
    EXPECT_FALSE(ws.isCallAttenuated(gamma));  // not in the mix

    // The store is changed while the mix runs, so the answer must follow the current stored value
    // and not one kept from the start: 0 against 0 is no attenuation.
    VolumePreferences(defaults).set(VolumeSetting(0.7, true), beta);
    EXPECT_FALSE(ws.isCallAttenuated(beta));  // silent when stored as well
}

}  // namespace
}  // namespace tonlark
