#pragma once

// The simulated machine of ModelWorld with what the output, listening, navigation and login
// tests need on top: three outputs (speakers with a hardware volume as the default, a display
// without one, headphones), the hot-key and event-tap services, a login item in memory and a
// frontmost application the test chooses.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ModelWorld.h"
#include "core/ListeningSettings.h"
#include "core/MixerLibrary.h"
#include "library/MixerWorkspace.h"
#include "platform/eventtap/InProcessEventTaps.h"
#include "platform/hotkeys/InProcessHotKeys.h"
#include "platform/login/AutostartLoginItem.h"

namespace tonlark::testing {

// `defaultUID` names the default output.
inline std::string outputsScenario(const std::vector<std::string>& processes = {},
                                   const std::string& defaultUID = "speakers") {
    std::string list;
    for (const auto& p : processes) list += (list.empty() ? "" : ",\n") + p;
    const auto isDefault = [&](const char* uid) { return defaultUID == uid ? "true" : "false"; };
    return std::string(R"({"devices": [{"uid": "speakers", "name": "Speakers", "isDefault": )") +
           isDefault("speakers") + R"(},
                           {"uid": "display", "name": "Display", "volumes": [], "isDefault": )" +
           isDefault("display") + R"(},
                           {"uid": "headphones", "name": "Headphones", "isDefault": )" +
           isDefault("headphones") + R"(}],
               "processes": [)" +
           list + "]}";
}

class OutputsWorld : public ::testing::Test {
protected:
    explicit OutputsWorld(const std::string& scenario = outputsScenario()) : world(scenario) {}

    // Monitoring rounds of 100 ms, each with the audio it covers.
    void runRounds(int rounds) {
        world.scheduler.runDue();
        for (int i = 0; i < rounds; ++i) world.round();
    }
    ~OutputsWorld() override { world.model.reset(); }

    AppModel::Services services() {
        AppModel::Services s = world.services();
        s.hotKeys = &hotKeys;
        s.eventTaps = &eventTaps;
        s.loginItems = &login;
        s.bundleIdentifier = bundleIdentifier;
        s.frontmostApplication = [this] { return frontmost; };
        return s;
    }

    // Makes the model over what the test stored so far.
    AppModel& open(bool startsAudio = true) {
        world.model = std::make_unique<AppModel>(startsAudio, world.defaults, services());
        return *world.model;
    }

    void storeLibrary(const MixerLibrary& library) { MixerLibraryStore(world.defaults).save(library); }
    void storeListening(const ListeningSettings& settings) { ListeningSettingsStore(world.defaults).save(settings); }
    AudioObjectID device(const std::string& uid) const { return world.device(uid); }

    ModelWorld world;
    SimulatedAudioSystem& audio = world.audio;
    MemoryUserDefaults& defaults = world.defaults;
    SimulatedWorkspace& workspace = world.workspace;
    InProcessHotKeys hotKeys;
    InProcessEventTaps eventTaps;
    MemoryLoginItem login;
    std::optional<std::string> bundleIdentifier = std::string("com.brantel.Tonlark");
    std::optional<std::string> frontmost;
};

}  // namespace tonlark::testing
