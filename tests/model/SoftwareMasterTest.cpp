// The software master on the simulated machine: it mutes everything at its source and plays it
// back through its own gain, follows the listening settings, and stops when its output stalls.

#include "OutputsWorld.h"

#include <cmath>

#include "engine/ProcessMonitor.h"

namespace tonlark::testing {
namespace {

constexpr double toneLevelDB = -6;

// The display (no hardware volume) is the default output; an application plays a tone to it.
class SoftwareMasterTest : public OutputsWorld {
protected:
    SoftwareMasterTest()
        : OutputsWorld(outputsScenario({appProcess(500, "com.example.music", "Music", toneLevelDB)}, "display")) {
        music = audio.processWithPID(500);
    }

    AppModel& openWithMaster(double volume) {
        ListeningSettings listening;
        listening.masterEnabled = true;
        listening.master = VolumeSetting(volume, false);
        storeListening(listening);
        AppModel& m = open(true);
        runRounds(3);
        return m;
    }

    // The peak the display played during another 100 ms of audio.
    float displayPeak() {
        audio.takePlayed(device("display"));
        audio.advanceSeconds(0.1);
        return audio.takePlayed(device("display")).peak[0];
    }

    static float toneAt(double gain) { return float(std::pow(10.0, toneLevelDB / 20) * gain); }

    AudioObjectID music = kAudioNoObject;
};

TEST_F(SoftwareMasterTest, TheMasterMutesTheOutputAtItsSourceAndPlaysItThroughItsGain) {
    AppModel& m = openWithMaster(0.5);
    ASSERT_NE(m.masterMonitor(), nullptr);
    EXPECT_EQ(m.masterStatus(), "Controlling system output");
    EXPECT_TRUE(m.masterMonitor()->isMaster());
    const auto muted = audio.mutedProcesses();
    EXPECT_NE(std::find(muted.begin(), muted.end(), music), muted.end());
    EXPECT_TRUE(m.masterExclusions().contains(audio.selfProcess()));  // never its own sound
    EXPECT_NEAR(displayPeak(), toneAt(0.25), 0.01);

    // A master action changes the running session's gain.
    m.performListeningAction(ListeningAction::masterUp);
    const double volume = m.mixer().listening().master.volume;
    EXPECT_GT(volume, 0.5);
    displayPeak();  // the gain ramp
    EXPECT_NEAR(displayPeak(), toneAt(volume * volume), 0.01);

    // Two rounds with the same exclusions keep the same session.
    const ProcessMonitor* session = m.masterMonitor().get();
    runRounds(10);
    EXPECT_EQ(m.masterMonitor().get(), session);
}

TEST_F(SoftwareMasterTest, SwitchingTheMasterOffGivesTheOutputItsOwnSoundBack) {
    AppModel& m = openWithMaster(0.5);
    ASSERT_NE(m.masterMonitor(), nullptr);
    m.mixer().setMasterEnabled(false);
    EXPECT_EQ(m.masterMonitor(), nullptr);
    EXPECT_EQ(m.masterStatus(), "Off");
    EXPECT_TRUE(audio.mutedProcesses().empty());
    EXPECT_NEAR(displayPeak(), toneAt(1), 0.01);
}

TEST_F(SoftwareMasterTest, VolumeKeysActOnlyWhileTheMasterRunsOnAnOutputWithoutHardwareVolume) {
    AppModel& m = openWithMaster(0.5);
    EXPECT_TRUE(m.volumeKeysShouldHandle());
    m.setDefaultOutput(device("speakers"));  // a hardware volume: the system's keys again
    runRounds(10);
    ASSERT_NE(m.masterMonitor(), nullptr);
    EXPECT_TRUE(m.outputHasNativeVolume());
    EXPECT_FALSE(m.volumeKeysShouldHandle());
    m.setDefaultOutput(device("display"));
    runRounds(10);
    EXPECT_TRUE(m.volumeKeysShouldHandle());
    m.stopMonitoring();
    EXPECT_FALSE(m.volumeKeysShouldHandle());
}

TEST_F(SoftwareMasterTest, AFailedStartBlocksTheMasterUntilTheUserTogglesIt) {
    audio.failOperation(AudioOperation::createProcessTap, AudioStatusCode::permissions);
    AppModel& m = openWithMaster(0.5);
    EXPECT_EQ(m.masterMonitor(), nullptr);
    EXPECT_TRUE(m.masterBlocked());
    EXPECT_EQ(m.masterStatus().rfind("Unavailable: ", 0), 0u) << m.masterStatus();
    EXPECT_FALSE(std::filesystem::exists(m.sessionRecovery()->markerPath()));

    audio.clearFaults();
    runRounds(20);
    EXPECT_EQ(m.masterMonitor(), nullptr);  // no retry by itself
    m.mixer().setMasterEnabled(false);
    m.mixer().setMasterEnabled(true);
    runRounds(10);
    EXPECT_NE(m.masterMonitor(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(m.sessionRecovery()->markerPath()));
}

TEST_F(SoftwareMasterTest, AStalledMasterStopsWhileTheOutputPlaysButNotWhileItIsSilent) {
    AppModel& m = openWithMaster(0.5);
    ASSERT_NE(m.masterMonitor(), nullptr);
    // The output falls silent: no callbacks are expected, so none missing is no stall.
    audio.setProcessRunningOutput(music, false);
    for (int i = 0; i < 20; ++i) world.scheduler.advance(0.1);  // rounds without any audio cycle
    EXPECT_NE(m.masterMonitor(), nullptr);
    ASSERT_TRUE(m.masterHealth().has_value());
    EXPECT_FALSE(m.masterHealth()->expectsCallbacks);

    // The output plays again but the master's callbacks stay away: a stall.
    audio.setProcessRunningOutput(music, true);
    for (int i = 0; i < 20; ++i) world.scheduler.advance(0.1);
    EXPECT_EQ(m.masterMonitor(), nullptr);
    EXPECT_TRUE(m.masterBlocked());
    EXPECT_EQ(m.masterStatus(), "Playback stopped. Toggle software master off and on to retry.");
    EXPECT_TRUE(audio.mutedProcesses().empty());
}

// Two applications play to the display; the master runs at 0.3 (a gain of 0.09).
class MasterWithControlTest : public OutputsWorld {
protected:
    MasterWithControlTest()
        : OutputsWorld(outputsScenario({appProcess(500, "com.example.music", "Music", toneLevelDB),
                                        appProcess(600, "com.example.radio", "Radio", toneLevelDB)},
                                       "display")) {
        music = audio.processWithPID(500);
        radio = audio.processWithPID(600);
    }

    AppModel& openWithMaster() {
        ListeningSettings listening;
        listening.masterEnabled = true;
        listening.master = VolumeSetting(0.3, false);
        storeListening(listening);
        AppModel& m = open(true);
        runRounds(3);
        return m;
    }
    std::shared_ptr<SourceRow> row(const char* id) { return world.model->rows().at(id); }
    // The display's peak over the next 50 ms of audio, with no monitoring round in between.
    float peakBeforeTheNextRound() {
        audio.takePlayed(device("display"));
        audio.advanceSeconds(0.05);
        return audio.takePlayed(device("display")).peak[0];
    }

    static constexpr float attenuated = 2 * 0.5011872f * 0.09f;  // both tones at the master gain
    AudioObjectID music = kAudioNoObject;
    AudioObjectID radio = kAudioNoObject;
};

TEST_F(MasterWithControlTest, TheMasterFollowsEveryChangeOfControlWithoutALapse) {
    AppModel& m = openWithMaster();
    ASSERT_NE(m.masterMonitor(), nullptr);

    m.startControl(row("com.example.music"), false);
    ASSERT_TRUE(row("com.example.music")->controlling());
    ASSERT_NE(m.masterMonitor(), nullptr);
    EXPECT_TRUE(m.masterExclusions().contains(music));
    EXPECT_FALSE(m.masterExclusions().contains(radio));
    EXPECT_LT(peakBeforeTheNextRound(), attenuated + 0.01f);

    m.stopControl(row("com.example.music"), true);
    ASSERT_NE(m.masterMonitor(), nullptr);
    EXPECT_FALSE(m.masterExclusions().contains(music));
    EXPECT_LT(peakBeforeTheNextRound(), attenuated + 0.01f);

    // An interruption releases the application, and the reconnection takes it again.
    m.startControl(row("com.example.music"), false);
    m.handleControlInterrupted(row("com.example.music"));
    EXPECT_FALSE(m.masterExclusions().contains(music));
    EXPECT_LT(peakBeforeTheNextRound(), attenuated + 0.01f);
    runRounds(15);
    ASSERT_TRUE(row("com.example.music")->controlling());
    EXPECT_TRUE(m.masterExclusions().contains(music));
    EXPECT_LT(peakBeforeTheNextRound(), attenuated + 0.01f);
}

TEST_F(MasterWithControlTest, AnUnreadableSourceListReleasesControlAndKeepsMeteringAndTheMaster) {
    AppModel& m = openWithMaster();
    m.startControl(row("com.example.music"), false);
    const ProcessMonitor* radioSession = m.monitors().at("com.example.radio").get();
    audio.failProperty(AudioFaultTarget::of(kAudioSystemObject), AudioSelector::processObjectList, -50,
                       FaultRepeat::once);
    m.reconcileSources();
    EXPECT_EQ(m.error(), std::optional<std::string>("Read audio objects failed (Simulation: error -50)."));
    EXPECT_FALSE(row("com.example.music")->controlling());
    EXPECT_FALSE(m.monitors().contains("com.example.music"));
    ASSERT_TRUE(m.monitors().contains("com.example.radio"));
    EXPECT_EQ(m.monitors().at("com.example.radio").get(), radioSession);
    ASSERT_NE(m.masterMonitor(), nullptr);
    EXPECT_FALSE(m.masterExclusions().contains(music));
    EXPECT_LT(peakBeforeTheNextRound(), attenuated + 0.01f);
}

TEST_F(MasterWithControlTest, AFailedMasterKeepsItsTextThroughChangesOfControl) {
    // The metering sessions' taps come first; the master's fails.
    audio.failOperation(AudioOperation::createProcessTap, AudioStatusCode::permissions, FaultRepeat::once,
                        AudioFaultTarget::any(), 2);
    AppModel& m = openWithMaster();
    ASSERT_TRUE(m.masterBlocked());
    const std::string failed = m.masterStatus();
    ASSERT_EQ(failed.rfind("Unavailable: ", 0), 0u) << failed;

    m.startControl(row("com.example.music"), false);
    ASSERT_TRUE(row("com.example.music")->controlling());
    EXPECT_EQ(m.masterStatus(), failed);
    m.stopControl(row("com.example.music"), true);
    EXPECT_EQ(m.masterStatus(), failed);
    runRounds(10);
    EXPECT_EQ(m.masterStatus(), failed);
    EXPECT_EQ(m.masterMonitor(), nullptr);
}

}  // namespace
}  // namespace tonlark::testing
