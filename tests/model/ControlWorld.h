#pragma once

// The model world of two applications that play tones (Player at -6 dBFS, Radio at -12 dBFS)
// to the speakers, with the helpers the control, error and gain tests share: making the model,
// letting time pass with or without audio callbacks, and reading what the sessions render and
// the devices play.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "ModelWorld.h"
#include "engine/ProcessMonitor.h"
#include "engine/render/RenderState.h"
#include "library/MixerWorkspace.h"

namespace tonlark::testing {

inline constexpr const char* playerID = "com.example.player";
inline constexpr const char* radioID = "com.example.radio";
inline constexpr float playerPeak = 0.5011872f;  // -6 dBFS
inline constexpr float radioPeak = 0.2511886f;   // -12 dBFS

// A second process of Player, playing quietly.
inline AudioProcessSpec playerHelper(std::int32_t pid) {
    AudioProcessSpec p;
    p.pid = pid;
    p.startTime = 1766000000000000ULL + static_cast<std::uint64_t>(pid);
    p.bundleID = playerID;
    p.executablePath = "/usr/bin/player";
    p.localizedName = "Player";
    p.activationPolicy = "regular";
    p.sound.levelDB = -20;
    return p;
}

class ControlWorld final {
public:
    ControlWorld()
        : world(modelScenario({appProcess(100, playerID, "Player", -6), appProcess(200, radioID, "Radio", -12)})) {
        speakers = world.device("speakers");
        display = world.device("display");
        player = world.process(100);
        radio = world.process(200);
    }
    ~ControlWorld() {
        if (model) model->shutdown();
    }

    // Makes the model, its marker at `marker` when given; monitoring does not start by itself.
    AppModel& make(std::optional<std::filesystem::path> marker = std::nullopt) {
        if (model) model->shutdown();
        model.reset();
        AppModel::Services services = world.services();
        if (marker) services.markerPath = *marker;
        model = std::make_unique<AppModel>(true, world.defaults, std::move(services));
        return *model;
    }
    // Makes the model and starts monitoring; the first rounds have run.
    AppModel& start() {
        make();
        model->startMonitoring();
        run(0.3);
        return *model;
    }

    // Lets `seconds` pass: the audio runs and the loop takes its rounds.
    void run(double seconds) { world.advance(seconds); }
    // Lets time pass with the audio standing still (no callbacks); the loop still runs.
    void stall(double seconds) { world.scheduler.advance(seconds); }

    std::shared_ptr<SourceRow> row(const std::string& id) const {
        const auto it = model->rows().find(id);
        return it == model->rows().end() ? nullptr : it->second;
    }
    // The controlled session's render record, or null.
    RenderState* render(const std::string& id) const {
        const auto it = model->monitors().find(id);
        return it == model->monitors().end() ? nullptr : it->second->gain();
    }
    // The gain the controlled session renders with (-1 without a render record).
    double renderGain(const std::string& id) const {
        RenderState* state = render(id);
        return state ? state->gainWord.load() / 1e6 : -1;
    }
    // What the device plays over the next `seconds`, once ramps have settled.
    SimulatedAudioSystem::PlayedSound played(AudioObjectID device, double seconds = 0.2) {
        run(0.02);
        audio.takePlayed(device);
        run(seconds);
        return audio.takePlayed(device);
    }
    // A second process of Player appears on the machine.
    void addPlayerHelper(std::int32_t pid) {
        const AudioProcessSpec described = playerHelper(pid);
        audio.addProcess(described);
        world.table.add({described.pid, described.parentPid, described.executablePath, described.startTime});
        world.workspace.addApplication(SimulatedWorkspace::application(described));
    }
    bool markerExists() const { return world.markerExists(); }
    bool muted(AudioObjectID process) const {
        const auto list = audio.mutedProcesses();
        return std::find(list.begin(), list.end(), process) != list.end();
    }

    ModelWorld world;
    SimulatedAudioSystem& audio = world.audio;
    ManualClock& clock = world.clock;
    ManualScheduler& scheduler = world.scheduler;
    ManualPowerNotifications& power = world.power;
    MemoryUserDefaults& defaults = world.defaults;
    const TemporaryFolder& folder = world.folder;
    std::unique_ptr<AppModel>& model = world.model;
    AudioObjectID speakers = 0, display = 0, player = 0, radio = 0;
};

}  // namespace tonlark::testing
