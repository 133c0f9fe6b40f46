// Output devices, the system default output and routes, on the simulated machine.

#include "OutputsWorld.h"

#include "engine/AudioFailure.h"

namespace tonlark::testing {
namespace {

using OutputsTest = OutputsWorld;

TEST_F(OutputsTest, TheRefreshListsTheDevicesAndFollowsTheDefaultOutput) {
    AppModel& m = open(false);
    // The simulated scenario lists speakers first, then display, then headphones, so finding
    // Display at index 0 shows the model sorts the list itself.
    ASSERT_EQ(m.outputs().size(), 3u);  // by name
    EXPECT_EQ(m.outputs()[0].name, "Display");
    EXPECT_EQ(m.outputs()[1].name, "Headphones");
    EXPECT_EQ(m.selectedOutput(), device("speakers"));
    EXPECT_TRUE(m.outputHasNativeVolume());
    EXPECT_EQ(m.mixer().activeDeviceUID(), "speakers");

    // The spies are attached after the model is open, so notifications from its first read are not
    // counted. Adding the two counts is enough for the check below, because a sum of 0 means that
    // both are 0.
    QSignalSpy outputs(&m, &AppModel::outputsUpdated);
    QSignalSpy selected(&m, &AppModel::selectedOutputUpdated);
    m.refreshOutputs();  // nothing changed: nothing notified
    EXPECT_EQ(outputs.count() + selected.count(), 0);

    audio.setDefaultOutput(device("display"));  // a display has no hardware volume
    m.refreshOutputs();
    EXPECT_EQ(m.selectedOutput(), device("display"));
    EXPECT_FALSE(m.outputHasNativeVolume());
    EXPECT_EQ(m.mixer().activeDeviceUID(), "display");
    EXPECT_EQ(selected.count(), 1);
    // Only the choice of default moved. The list still holds the same three devices, so the list
    // signal stays quiet while the selection signal fires once.
    EXPECT_EQ(outputs.count(), 0);
}

TEST_F(OutputsTest, AFailedReadShowsTheAudioFailureAndKeepsWhatWasKnown) {
    AppModel& m = open(false);
    // Plain auto makes a copy here. A reference would follow the model's own list, and the
    // comparison at the end would then compare the list with itself.
    const auto before = m.outputs();
    // The single fault is meant for the read inside refreshOutputs.
    audio.failProperty(AudioFaultTarget::of(kAudioSystemObject), AudioSelector::defaultOutputDevice,
                       AudioStatusCode::badObject, FaultRepeat::once);
    audio.setDefaultOutput(device("headphones"));
    m.refreshOutputs();
    EXPECT_EQ(m.error(), "Read audio property failed (Simulation: no such object).");
    EXPECT_EQ(m.audioErrorCode(), AudioStatusCode::badObject);
    // The machine's default is already the headphones at this point, so seeing the speakers shows
    // that the failed read left the earlier selection in place.
    EXPECT_EQ(m.selectedOutput(), device("speakers"));
    EXPECT_EQ(m.outputs(), before);
}

TEST_F(OutputsTest, SettingTheDefaultOutputChangesTheSystemsOutput) {
    AppModel& m = open(false);
    m.setDefaultOutput(device("headphones"));
    EXPECT_EQ(audio.defaultOutput(), device("headphones"));
    EXPECT_EQ(m.selectedOutput(), device("headphones"));
    EXPECT_EQ(m.mixer().activeDeviceUID(), "headphones");

    // The fault hits the model's write of the new default. The machine and the model must then
    // agree on the headphones, the last change that succeeded; a model that moved its selection
    // before the write was accepted would show the display here.
    audio.failOperation(AudioOperation::setPropertyData, AudioStatusCode::illegalOperation, FaultRepeat::once);
    m.setDefaultOutput(device("display"));
    EXPECT_EQ(m.error(), "Change output failed (Simulation: operation not allowed).");
    EXPECT_EQ(audio.defaultOutput(), device("headphones"));
    EXPECT_EQ(m.selectedOutput(), device("headphones"));
}

TEST_F(OutputsTest, AnApplicationPlaysThroughItsRouteOrTheDefaultOutput) {
    ListeningSettings listening;
    listening.routes = {{"com.example.routed", "headphones"}, {"com.example.lost", "gone"}};
    // The settings have to be stored before open, because the model is built over what the
    // defaults hold at that moment. The uid "gone" matches none of the three simulated devices.
    storeListening(listening);
    AppModel& m = open(false);
    EXPECT_EQ(m.outputDeviceForApp("com.example.free"), device("speakers"));
    EXPECT_EQ(m.outputDeviceForApp("com.example.routed"), device("headphones"));
    // A try block is used instead of EXPECT_THROW because the exception's fields are checked too.
    // ADD_FAILURE catches the case where the call returns normally, for example by falling back to
    // the default output.
    try {
        m.outputDeviceForApp("com.example.lost");
        ADD_FAILURE() << "a route to a missing device resolved";
    } catch (const AudioFailure& failure) {
        EXPECT_EQ(failure.operation(), "Preferred output is disconnected. Choose Follow system output or reconnect it");
        EXPECT_EQ(failure.status(), -1);
        EXPECT_FALSE(failure.requiresRestart());
    }
}

TEST_F(OutputsTest, ChoosingARouteRecordsTheDevicesNameAndRemovingItFollowsTheSystem) {
    AppModel& m = open(false);
    ListeningSettings settings;
    m.setRoute(settings, "com.example.a", std::string("headphones"));
    // A uid that is not among the known outputs has no name to record, so deviceNames gains no
    // entry for it.
    m.setRoute(settings, "com.example.b", std::string("unknown"));
    EXPECT_EQ(settings.routes.at("com.example.a"), "headphones");
    EXPECT_EQ(settings.deviceNames.at("headphones"), "Headphones");
    EXPECT_FALSE(settings.deviceNames.contains("unknown"));
    m.setRoute(settings, "com.example.a", std::nullopt);
    EXPECT_FALSE(settings.routes.contains("com.example.a"));
    EXPECT_TRUE(settings.deviceNames.contains("headphones"));  // names stay
}

TEST_F(OutputsTest, TheSoftwareMasterStaysOffWhileMonitoringIsOff) {
    ListeningSettings listening;
    listening.masterEnabled = true;
    storeListening(listening);
    AppModel& m = open(false);
    // The stored setting asks for the master, and this explicit call gives it a chance to start.
    // With monitoring off it must create neither a session nor a tap.
    m.updateSoftwareMaster();
    EXPECT_EQ(m.masterMonitor(), nullptr);
    EXPECT_EQ(m.masterStatus(), "Off");
    EXPECT_TRUE(audio.liveTaps().empty());
}

TEST_F(OutputsTest, TheOutputProbeSeesOnlyProcessesPlayingToTheSelectedOutput) {
    AudioProcessSpec player;
    player.pid = 4100;
    player.executablePath = "/usr/bin/player";
    const AudioObjectID process = audio.addProcess(player);
    AppModel& m = open(false);
    audio.setProcessRunningOutput(process, true);
    // The argument holds the processes to leave out. With an empty set the running player counts;
    // once its own id is listed, nothing active remains.
    EXPECT_TRUE(m.outputIsActive({}));
    EXPECT_FALSE(m.outputIsActive({process}));
    // The player is still running, but its sound now goes to the headphones while the speakers are
    // selected, so the probe must not count it.
    audio.setProcessOutputDevices(process, {device("headphones")});
    EXPECT_FALSE(m.outputIsActive({}));
    audio.setProcessOutputDevices(process, {});
    audio.setProcessRunningOutput(process, false);
    EXPECT_FALSE(m.outputIsActive({}));
    // A process that has just gone away is skipped; other failures are thrown.
    audio.setProcessRunningOutput(process, true);
    // The badObject status is what marks a process as gone. The fault fires once, so the next
    // probe can read the running flag and go on to the device list.
    audio.failProperty(AudioFaultTarget::of(process), AudioSelector::processIsRunningOutput, AudioStatusCode::badObject,
                       FaultRepeat::once);
    EXPECT_FALSE(m.outputIsActive({}));
    // This status does not mean that the process has gone, so the probe has to pass the failure on
    // instead of reporting silence.
    audio.failProperty(AudioFaultTarget::of(process), AudioSelector::processDevices, AudioStatusCode::unspecified,
                       FaultRepeat::once);
    EXPECT_THROW(m.outputIsActive({}), AudioFailure);
}

}  // namespace
}  // namespace tonlark::testing
