/*
 * Checks what an AppModel does while it is being constructed and right after it is destroyed.
 * Stored listening settings and a leftover session marker are prepared first, because the
 * constructor reads them and decides whether to start monitoring, show a notice or remove the
 * marker. A model told not to drive audio still reads the outputs but leaves the marker alone. The
 * later tests cover callbacks that outlive the model, the volume key decision and the JSON support
 * snapshot.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ModelWorld.h"
#include "library/MixerWorkspace.h"
#include "model/AudioHistory.h"
#include "model/DirectUpdateChecker.h"

namespace tonlark {
namespace {

using testing::appProcess;
using testing::ModelWorld;
using testing::modelScenario;

const std::string playerWorld = modelScenario({appProcess(401, "com.example.player", "Player")});

TEST(AppModelStartup, WithRestorationAndMasterOffNothingRunsButTheLeftoverMarkerGoes) {
    ModelWorld w(playerWorld);
    w.leaveMarker();
    AppModel& model = w.makeModel();
    EXPECT_FALSE(model.enabled());
    EXPECT_FALSE(model.isPolling());
    EXPECT_FALSE(w.markerExists());
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_EQ(w.scheduler.pending(), 0u);
    // The outputs were read all the same, and the default output is the active device.
    EXPECT_EQ(model.selectedOutput(), w.device("speakers"));
    EXPECT_EQ(model.mixer().activeDeviceUID(), std::optional<std::string>("speakers"));
    EXPECT_EQ(w.power.observerCount(), 2u);  // sleep and wake
    EXPECT_TRUE(model.supportsLaunchAtLogin());
    ASSERT_NE(model.history(), nullptr);
    EXPECT_TRUE(model.history()->recordsHistory());
}

TEST(AppModelStartup, TheSoftwareMasterAloneStartsMonitoringWithoutTheNotice) {
    ModelWorld w(playerWorld);
    // Settings go into the store before makeModel, since the decision to start is made during
    // construction.
    w.storeListening([](ListeningSettings& s) { s.masterEnabled = true; });
    w.leaveMarker();
    AppModel& model = w.makeModel();
    EXPECT_TRUE(model.enabled());
    EXPECT_TRUE(model.isPolling());
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_FALSE(w.markerExists());
}

TEST(AppModelStartup, RestorationWithALeftoverMarkerShowsThePreviousSessionNoticeAfterMonitoringStarted) {
    ModelWorld w(playerWorld);
    // Only restoration brings up the notice. The test above has the same leftover marker with just
    // the master on, and there the error stays empty.
    w.storeListening([](ListeningSettings& s) { s.autoRestore = true; });
    w.leaveMarker();
    AppModel& model = w.makeModel();
    EXPECT_TRUE(model.enabled());
    EXPECT_EQ(model.error(), std::optional<std::string>(AppModel::previousSessionText));
    EXPECT_EQ(model.recoveryKind(), RecoveryKind::interrupted);
    // The first round runs on the loop, not inside the initialiser, and keeps the notice.
    EXPECT_TRUE(model.rows().empty());
    w.scheduler.runDue();
    // Discovery has now run. The notice must survive it, so a successful first round must not
    // clear the error.
    EXPECT_EQ(model.rows().size(), 1u);
    EXPECT_EQ(model.error(), std::optional<std::string>(AppModel::previousSessionText));
}

TEST(AppModelStartup, AModelThatStartsNoAudioHasNoMarkerAndStartsNothingButReadsTheOutputs) {
    ModelWorld w(playerWorld);
    w.storeListening([](ListeningSettings& s) {
        s.autoRestore = true;
        s.volumeKeys = true;
    });
    w.leaveMarker();
    // The first argument says whether the model drives audio. With false, both stored switches set
    // above are ignored.
    AppModel& model = w.makeModel(false);
    EXPECT_FALSE(model.sessionRecovery().has_value());
    EXPECT_FALSE(model.enabled());
    EXPECT_TRUE(w.markerExists());  // left for the model that drives audio
    EXPECT_FALSE(model.supportsLaunchAtLogin());
    EXPECT_FALSE(model.launchAtLogin());
    EXPECT_FALSE(model.history()->recordsHistory());
    EXPECT_EQ(model.outputs().size(), 2u);
    EXPECT_EQ(model.selectedOutput(), w.device("speakers"));

    ModelWorld recording(playerWorld);
    // The second argument turns history recording on separately, even for a model that drives no
    // audio.
    EXPECT_TRUE(recording.makeModel(false, true).history()->recordsHistory());
}

TEST(AppModelStartup, AGivenMarkerObjectReplacesTheDefaultFileAndTurnsLoginItemsOff) {
    ModelWorld w(playerWorld);
    const auto own = w.folder / "own.pending";
    // The marker is placed before the model exists, so its absence afterwards shows that the
    // constructor handled the given file and not only the default one.
    AudioSessionRecovery(own).markPending();
    w.model = std::make_unique<AppModel>(true, w.defaults, w.services(), std::nullopt, AudioSessionRecovery(own));
    EXPECT_EQ(w.model->sessionRecovery()->markerPath(), own);
    EXPECT_FALSE(std::filesystem::exists(own));
    EXPECT_FALSE(w.model->supportsLaunchAtLogin());
}

TEST(AppModelStartup, CallbacksAndScheduledWorkDoNothingOnceTheModelIsGone) {
    ModelWorld w(playerWorld);
    AppModel& model = w.makeModel();
    model.startMonitoring();
    EXPECT_EQ(w.scheduler.pending(), 1u);
    // These std::function-like copies stay callable after the model is destroyed. They must
    // therefore check that the model still exists, as the queued round must, and must not use a
    // plain pointer to it.
    auto workspaceCallback = model.mixer().changed;  // a copy that outlives the model
    auto listeningAction = model.mixer().performListeningAction;
    w.model.reset();
    // The model has to unregister its sleep and wake observers when destroyed, otherwise the
    // notice posted next would reach a dead object.
    EXPECT_EQ(w.power.observerCount(), 0u);
    w.power.post(PowerNotifications::Event::willSleep);
    workspaceCallback();
    listeningAction(ListeningAction::volumeUp);
    w.scheduler.advance(1.0);
    EXPECT_EQ(w.scheduler.pending(), 0u);  // the round found no model and ended the loop
    EXPECT_TRUE(w.audioIsIdle());
}

TEST(AppModelStartup, VolumeKeysAreLeftAloneWhileMonitoringIsOffOrTheMasterIsNotRunning) {
    ModelWorld w(playerWorld);
    AppModel& model = w.makeModel();
    EXPECT_FALSE(model.volumeKeysShouldHandle());
    model.startMonitoring();
    w.scheduler.runDue();
    EXPECT_FALSE(model.volumeKeysShouldHandle());  // no master session
}

// parse throws on malformed JSON, so each use also checks that the snapshot is well formed.
nlohmann::json snapshot(const AppModel& model) { return nlohmann::json::parse(model.supportSnapshot()); }

TEST(AppModelStartup, TheSupportSnapshotCountsTheModelsStateAndSwallowsReadFailures) {
    ModelWorld w(modelScenario({appProcess(401, "com.example.player", "Player"),
                                appProcess(402, "com.example.radio", "Radio")}));
    AppModel& model = w.makeModel();
    model.startMonitoring();
    w.scheduler.runDue();
    w.advance(0.1);
    auto report = snapshot(model);
    EXPECT_EQ(report["reportVersion"], 1);
    EXPECT_EQ(report["appVersion"], "1.4.0");
    // The update check compares against the same version.
    EXPECT_EQ(model.directUpdates()->runningVersion(), "1.4.0");
    EXPECT_EQ(AppModel::Services().appVersion, std::optional<std::string>(buildVersion()));
    EXPECT_EQ(report["operatingSystem"], "6.1.0");
    EXPECT_EQ(report["architecture"], "x86_64");
    EXPECT_EQ(report["discoveryEnabled"], true);
    EXPECT_EQ(report["audioCallbacksObservedThisSession"], true);
    EXPECT_EQ(report["visibleSourceCount"], 2);
    EXPECT_EQ(report["eligibleSourceCount"], 2);
    EXPECT_EQ(report["activeControlCount"], 0);
    EXPECT_EQ(report["failedSourceCount"], 0);
    EXPECT_EQ(report["availableOutputCount"], 2);
    EXPECT_EQ(report["hardwareQuerySucceeded"], true);
    EXPECT_EQ(report["defaultOutputAvailable"], true);
    EXPECT_EQ(report["outputSampleRate"], 48000.0);
    // Missing keys are tested with contains, because operator[] on a non-const json object would
    // insert a null entry for the key.
    EXPECT_FALSE(report.contains("recoveryKind"));
    EXPECT_EQ(report["shortcutEnabled"], true);

    // Only the read of the default output fails. The snapshot must still be produced: the fields
    // that depend on that read turn false or disappear, while the output count stays at 2.
    w.audio.failProperty(AudioFaultTarget::of(kAudioSystemObject), AudioSelector::defaultOutputDevice, -50);
    report = snapshot(model);
    EXPECT_EQ(report["hardwareQuerySucceeded"], false);
    EXPECT_EQ(report["defaultOutputAvailable"], false);
    EXPECT_FALSE(report.contains("outputSampleRate"));
    EXPECT_EQ(report["availableOutputCount"], 2);
}

}  // namespace
}  // namespace tonlark
