#pragma once

// A simulated machine for the mixer model: audio devices and processes, the desktop's running
// applications, an in-memory database, a manual clock and scheduler, sleep notices and a
// login item, from which a test makes an AppModel.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/ListeningSettings.h"
#include "core/MixerLibrary.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/eventtap/InProcessEventTaps.h"
#include "platform/hotkeys/InProcessHotKeys.h"
#include "platform/login/AutostartLoginItem.h"
#include "platform/power/PowerNotifications.h"
#include "platform/scheduler/ManualScheduler.h"
#include "platform/workspace/SimulatedWorkspace.h"

namespace tonlark::testing {

// Speakers with a hardware volume (the default output), a display without one, headphones.
inline AudioScenario outputsScenario() {
    AudioScenario scenario;
    const auto device = [](std::string uid, std::string name) {
        AudioDeviceSpec spec;
        spec.uid = std::move(uid);
        spec.name = std::move(name);
        return spec;
    };
    AudioDeviceSpec speakers = device("speakers", "Speakers");
    speakers.isDefault = true;
    AudioDeviceSpec display = device("display", "Display");
    display.volumes = {};
    scenario.devices = {speakers, display, device("headphones", "Headphones")};
    return scenario;
}

class ModelWorld : public ::testing::Test {
protected:
    explicit ModelWorld(const AudioScenario& scenario = outputsScenario())
        : audio(scenario), workspace(audio.processTable(), scenario.bundles) {
        markerFolder = std::filesystem::temp_directory_path() /
                       ("tonlark-model-" + std::to_string(::getpid()) + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(markerFolder);
    }
    ~ModelWorld() override {
        model.reset();
        std::filesystem::remove_all(markerFolder);
    }

    AppModel::Services services() {
        AppModel::Services s;
        s.audio = &audio;
        s.clock = &clock;
        s.workspace = &workspace;
        s.scheduler = &scheduler;
        s.power = &power;
        s.hotKeys = &hotKeys;
        s.eventTaps = &eventTaps;
        s.loginItems = &login;
        s.markerPath = markerFolder / "Tonlark" / "control-session.pending";
        s.bundleIdentifier = bundleIdentifier;
        s.frontmostApplication = [this] { return frontmost; };
        s.ownershipChecks = [](std::function<void()>) {};  // helper ownership checks never finish
        return s;
    }

    // Makes the model over what the test stored so far.
    AppModel& open(bool startsAudio = true) {
        model = std::make_unique<AppModel>(startsAudio, defaults, services());
        return *model;
    }

    void storeLibrary(const MixerLibrary& library) { MixerLibraryStore(defaults).save(library); }
    void storeListening(const ListeningSettings& settings) { ListeningSettingsStore(defaults).save(settings); }

    AudioObjectID device(const std::string& uid) const { return audio.deviceWithUID(uid); }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    MemoryUserDefaults defaults;
    SimulatedAudioSystem audio;
    SimulatedWorkspace workspace;
    ManualPowerNotifications power;
    InProcessHotKeys hotKeys;
    InProcessEventTaps eventTaps;
    MemoryLoginItem login;
    std::optional<std::string> bundleIdentifier = std::string("com.brantel.Tonlark");
    std::optional<std::string> frontmost;
    std::filesystem::path markerFolder;
    std::unique_ptr<AppModel> model;
};

}  // namespace tonlark::testing
