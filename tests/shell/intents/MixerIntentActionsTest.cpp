/*
 * Checks the actions behind the shortcuts: finding the running mixer, reading its library, and
 * changing scenes, volumes and groups. A wait looks for a published model on the simulated clock
 * and reports a workspace, or null once about two seconds have passed. The actions then work on
 * that workspace and either return the sentence for the user or throw a MixerIntentFailure.
 * Refused requests must leave the library as it was.
 */
#include <gtest/gtest.h>

#include "library/MixerWorkspace.h"
#include "platform/defaults/FileUserDefaults.h"
#include "platform/hotkeys/UnavailableHotKeys.h"
#include "support/ReadOnlyFolder.h"
#include "support/TemporaryFolder.h"
#include "model/ModelWorld.h"
#include "shell/intents/MixerIntentActions.h"

namespace tonlark {
namespace {

using testing::ModelWorld;
using testing::appProcess;
using testing::modelScenario;

// A model (without audio) over the simulated machine, published or not as the test says.
class IntentWorld : public ::testing::Test {
protected:
    // The model exists from the start but is not published, so a test decides when the shortcuts
    // can find it.
    IntentWorld() : world(modelScenario({appProcess(100, "com.example.player", "Player")})) {
        world.makeModel(false);
    }
    RunningModel running() {
        // Reads the pointer anew at each call, which lets a test publish the model while a wait is
        // under way.
        return [this] { return published; };
    }
    // Starts a wait and records what it ends with.
    std::shared_ptr<MixerWorkspaceWait> wait() {
        // Each ending adds an entry to the results, so a test can tell no answer (empty) from a
        // null answer, and would notice a second one. The caller keeps the returned handle for as
        // long as the wait should run.
        return waitForMixerWorkspace(world.clock, world.scheduler, running(), [this](MixerWorkspace* workspace) {
            results.push_back(workspace);
            endedAt = world.clock.continuous();
        });
    }
    double elapsed(double start) const { return endedAt - start; }

    ModelWorld world;
    // Points into world.model and owns nothing. Null means that no model is running.
    AppModel* published = nullptr;
    std::vector<MixerWorkspace*> results;
    double endedAt = -1;
};

TEST_F(IntentWorld, ARunningModelIsFoundAtOnce) {
    published = world.model.get();
    const auto handle = wait();
    ASSERT_EQ(results, std::vector<MixerWorkspace*>{&world.model->mixer()});
    EXPECT_TRUE(handle->ended());
    // A wait that is over at once must leave nothing in the scheduler.
    EXPECT_EQ(world.scheduler.pending(), 0u);
}

TEST_F(IntentWorld, AModelPublishedDuringTheWaitIsFoundAtTheNextLook) {
    const double start = world.clock.continuous();
    const auto handle = wait();
    world.scheduler.runAt(start + 1.5, [this] { published = world.model.get(); });
    world.scheduler.advance(1.49);
    EXPECT_TRUE(results.empty());
    // Moves the clock from 1.49 to 1.69, past the publication at 1.5. The recorded time must still
    // lie within 0.051 of 1.5, so the look has to come soon after the publication.
    world.scheduler.advance(0.2);
    ASSERT_EQ(results, std::vector<MixerWorkspace*>{&world.model->mixer()});
    EXPECT_NEAR(elapsed(start), 1.5, 0.051);
}

TEST_F(IntentWorld, AModelPublishedOnlyAfterTwoSecondsIsNotWaitedFor) {
    const double start = world.clock.continuous();
    const auto handle = wait();
    // The model appears 0.1 after the wait has given up. Advancing to 3 shows that it brings no
    // second result.
    world.scheduler.runAt(start + 2.1, [this] { published = world.model.get(); });
    world.scheduler.advance(3);
    ASSERT_EQ(results, std::vector<MixerWorkspace*>{nullptr});
    EXPECT_NEAR(elapsed(start), 2.0, 0.051);
}

TEST_F(IntentWorld, ACancelledWaitEndsWithoutAnAnswer) {
    const auto handle = wait();
    world.scheduler.advance(0.5);
    handle->cancel();
    // Published after the cancellation, so that a look still left in the scheduler would find the
    // model and show up in the results.
    published = world.model.get();
    world.scheduler.advance(3);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(world.scheduler.pending(), 0u);
}

TEST_F(IntentWorld, TheListsReadTheRunningLibraryElseTheStoredOne) {
    MixerWorkspace& workspace = world.model->mixer();
    workspace.rememberApp("com.example.radio", "Radio");
    MemoryUserDefaults stored;
    MixerLibrary saved;
    saved.rememberApp("com.example.saved", "Saved");
    MixerLibraryStore(stored).save(saved);
    const int writes = stored.writeCount();

    EXPECT_EQ(currentMixerLibrary(running(), stored), saved);
    published = world.model.get();
    EXPECT_EQ(currentMixerLibrary(running(), stored), workspace.library());
    // Neither reading the stored library nor reading the running one may write to the defaults.
    EXPECT_EQ(stored.writeCount(), writes);
}

// The actions over the workspace, with the model that runs it not controlling anything.
class IntentActions : public IntentWorld {
protected:
    // Evening stores the player muted at 0.8, and the live level is then moved to 0.3, so applying
    // the scene makes a visible difference. The model was built by the base class, so the
    // workspace reference can be bound here.
    IntentActions() : workspace(world.model->mixer()) {
        workspace.rememberApp(player, "Player");
        workspace.setSetting(player, true, 0.8, 0.25);
        workspace.createGroup("Band");
        workspace.saveScene("Evening");
        workspace.setSetting(player, true, 0.3, 0.25);
        published = world.model.get();
    }
    // Looks up the first scene at each call, so after a deletion it gives the scene that moved up.
    // The reference points into the library and should not be kept across changes to it.
    const AudioScene& evening() const { return workspace.library().scenes.at(0); }
    const AppGroup& band() const { return workspace.library().groups.at(0); }
    // Gives the error of a refused action, or nothing when the action went through. Exceptions of
    // other types pass on and fail the test.
    std::optional<MixerIntentError> errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const MixerIntentFailure& failure) {
            return failure.error();
        }
        return std::nullopt;
    }

    static inline const std::string player = "com.example.player";
    MixerWorkspace& workspace;
};

TEST_F(IntentActions, ApplyingASceneByNameRecordsItsUndo) {
    EXPECT_EQ(applyTonlarkScene(workspace, std::nullopt, " evening "), "Applied Evening.");
    EXPECT_EQ(workspace.appliedSceneID(), evening().id);
    EXPECT_TRUE(workspace.sceneUndo());
    EXPECT_EQ(workspace.effectiveSetting(player).volume, 0.8);

    // A picked scene that was deleted is missing even when the typed name exists.
    const Uuid id = evening().id;
    // Saving the name again adds a second scene with its own identifier. Deleting the first then
    // leaves a scene called Evening that the old identifier does not name.
    workspace.saveScene("Evening");
    workspace.deleteScene(id);
    EXPECT_EQ(errorOf([&] { applyTonlarkScene(workspace, id.text(), "Evening"); }), MixerIntentError::missingItem);
    EXPECT_EQ(errorOf([&] { applyTonlarkScene(workspace, std::string("nonsense"), std::nullopt); }),
              MixerIntentError::missingItem);
    EXPECT_EQ(applyTonlarkScene(workspace, evening().id.text(), std::nullopt), "Applied Evening.");
}

TEST_F(IntentActions, SettingAVolumeKeepsTheMuteAndTheBalance) {
    EXPECT_EQ(setTonlarkAppVolume(workspace, running(), std::nullopt, "player", 40),
              "Saved 40 percent volume for Player.");
    // VolumeSetting takes volume, mute and balance in this order, while setSetting takes the mute
    // first. Only the volume differs from what the fixture set.
    EXPECT_EQ(workspace.effectiveSetting(player), VolumeSetting(0.4, true, 0.25));
    EXPECT_EQ(setTonlarkAppVolume(workspace, running(), player, std::nullopt, 0), "Saved 0 percent volume for Player.");
    EXPECT_EQ(setTonlarkAppVolume(workspace, running(), player, std::nullopt, 100),
              "Saved 100 percent volume for Player.");
    EXPECT_EQ(workspace.effectiveSetting(player).volume, 1.0);

    const qint64 revision = workspace.settingsRevision();
    // The last value does not fit in 32 bits, so the range has to be checked on the wide number
    // before any narrowing.
    for (const long long percent : {-1LL, 101LL, 5'000'000'000LL}) {
        EXPECT_EQ(errorOf([&] { setTonlarkAppVolume(workspace, running(), player, std::nullopt, percent); }),
                  MixerIntentError::invalidVolume);
    }
    EXPECT_EQ(errorOf([&] { setTonlarkAppVolume(workspace, running(), std::nullopt, "", 50); }),
              MixerIntentError::missingTarget);
    // An unchanged revision shows that the refused calls did not touch the settings, not even to
    // write the same value again.
    EXPECT_EQ(workspace.settingsRevision(), revision);
    EXPECT_EQ(workspace.effectiveSetting(player).volume, 1.0);
}

TEST_F(IntentActions, MutingAGroupKeepsItsLevelAndSavesEvenWhenAlreadyMuted) {
    EXPECT_EQ(muteTonlarkGroup(workspace, std::nullopt, "BAND", true), "Muted Band.");
    EXPECT_TRUE(band().setting.muted);
    const int writes = world.defaults.writeCount();
    // The group is already muted, so the setting stays the same, yet the request must still reach
    // the defaults.
    EXPECT_EQ(muteTonlarkGroup(workspace, band().id.text(), std::nullopt, true), "Muted Band.");
    EXPECT_GT(world.defaults.writeCount(), writes);
    EXPECT_EQ(muteTonlarkGroup(workspace, band().id.text(), std::nullopt, false), "Unmuted Band.");
    // Compares the whole setting: muting and unmuting must leave the volume at 1 and the balance
    // at 0.
    EXPECT_EQ(band().setting, VolumeSetting(1, false, 0));

    const MixerLibrary before = workspace.library();
    EXPECT_EQ(errorOf([&] { muteTonlarkGroup(workspace, std::nullopt, "Choir", true); }),
              MixerIntentError::missingItem);
    EXPECT_EQ(workspace.library(), before);
}

// While the settings cannot be saved, the actions say so instead of "Saved".
TEST(UnsavedIntentActions, ActionsSayTheirChangeIsNotSavedYet) {
    testing::TemporaryFolder folder;
    FileUserDefaults defaults(folder.path() / "defaults.json");
    UnavailableHotKeys hotKeys;
    MixerWorkspace workspace(defaults, hotKeys);
    workspace.rememberApp("com.example.player", "Player");
    workspace.createGroup("Band");
    // Locked only after the app and the group are in place, so the changes below are the first
    // that meet the read-only folder. Being declared last of these objects, it is destroyed before
    // them.
    const testing::ReadOnlyFolder readOnly(folder.path());
    const std::string notSaved = " The change is not saved yet: Tonlark cannot save its settings (permission denied).";
    // No running model is passed. The change still takes effect in the workspace, so the sentence
    // says what was set and adds why it is not saved.
    EXPECT_EQ(setTonlarkAppVolume(workspace, {}, std::nullopt, "Player", 37).toStdString(),
              "Set Player volume to 37 percent." + notSaved);
    EXPECT_EQ(muteTonlarkGroup(workspace, std::nullopt, "Band", true).toStdString(), "Muted Band." + notSaved);
    EXPECT_EQ(workspace.saveProblem(), "permission denied");
}

}  // namespace
}  // namespace tonlark
