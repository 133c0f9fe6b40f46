#pragma once

// A simulated machine for model tests: an audio system in manual mode with the processes of a
// scenario, their process table and workspace, a manual clock with the scheduler and the sleep
// notices it drives, a user-defaults database in memory and a marker file in a temporary folder.
// Make the model with makeModel(); step the loop with advance().

#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/DiscoveryWorld.h"
#include "engine/render/ProcessInfo.h"
#include "model/AppModel.h"
#include "platform/audio/AudioScenarioLoader.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/clock/Clock.h"
#include "core/ListeningSettings.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/eventtap/InProcessEventTaps.h"
#include "platform/hotkeys/InProcessHotKeys.h"
#include "platform/power/PowerNotifications.h"
#include "platform/proc/CurrentProcess.h"
#include "platform/proc/SimulatedProcessTable.h"
#include "platform/scheduler/ManualScheduler.h"
#include "platform/workspace/SimulatedWorkspace.h"
#include "support/TemporaryFolder.h"

namespace tonlark::testing {

// One application process as scenario JSON: a regular application known by `bundleID`, playing a
// tone at `levelDB` (or silence when `silent`).
inline std::string appProcess(int pid, const std::string& bundleID, const std::string& name, double levelDB = -12,
                              bool silent = false) {
    return R"({"pid": )" + std::to_string(pid) + R"(, "executablePath": "/usr/bin/player)" + std::to_string(pid) +
           R"(", "startTime": )" + std::to_string(1766000000000000LL + pid) + R"(, "bundleID": ")" + bundleID +
           R"(", "localizedName": ")" + name +
           R"(", "activationPolicy": "regular", "sound": {"kind": ")" + (silent ? "silence" : "tone") +
           R"(", "levelDB": )" + std::to_string(levelDB) + "}}";
}

inline SoundSpec silence() {
    SoundSpec sound;
    sound.kind = SoundSpec::Kind::silence;
    return sound;
}

inline std::string modelScenario(const std::vector<std::string>& processes) {
    std::string list;
    for (const auto& p : processes) list += (list.empty() ? "" : ",\n") + p;
    return R"({"devices": [{"uid": "speakers", "name": "Speakers", "isDefault": true},
                           {"uid": "display", "name": "Display", "volumes": []}],
               "processes": [)" +
           list + "]}";
}

// The model's components expect an application object (the update checker's network access).
inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "model_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

class ModelWorld final {
public:
    explicit ModelWorld(const std::string& scenarioJSON)
        : application((ensureApplication(), true)),
          audio(parseAudioScenario(scenarioJSON)),
          table(audio.processTable()),
          workspace(audio.processTable()),
          scheduler(clock) {
        installProcessTable(&table);
    }
    ~ModelWorld() {
        model.reset();
        installProcessTable(nullptr);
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
        s.ownership = &ownership;
        s.discoveryEnvironment =
            AudioSourceDiscovery::Environment{CurrentProcess::id(), "/opt/tonlark/bin/tonlark", testSDKRoot};
        s.markerPath = markerPath();
        s.bundleIdentifier = "com.brantel.Tonlark";
        s.appVersion = "1.4.0";
        s.operatingSystemVersion = "6.1.0";
        s.architecture = "x86_64";
        s.demo = demo;
        return s;
    }

    // The model runs on the demonstration system (set before makeModel).
    bool demo = false;

    AppModel& makeModel(bool startsAudio = true, std::optional<bool> historyEnabled = std::nullopt) {
        model = std::make_unique<AppModel>(startsAudio, defaults, services(), historyEnabled);
        return *model;
    }

    // Stores listening settings as a previous run left them.
    void storeListening(const std::function<void(ListeningSettings&)>& change) {
        ListeningSettingsStore store(defaults);
        ListeningSettings settings = store.load();
        change(settings);
        store.save(settings);
    }

    // Nothing of the program's audio work is left in the audio system.
    bool audioIsIdle() const {
        return audio.liveTaps().empty() && audio.aggregateDevices().empty() && audio.ioProcs().empty() &&
               audio.mutedProcesses().empty();
    }

    std::filesystem::path markerPath() const { return folder / "Tonlark/control-session.pending"; }
    bool markerExists() const { return std::filesystem::exists(markerPath()); }
    void leaveMarker() const {
        std::filesystem::create_directories(markerPath().parent_path());
        AudioSessionRecovery(markerPath()).markPending();
    }

    // Lets `seconds` pass: the audio runs, then the scheduler runs what fell due (the loop's
    // rounds) with the clock moving from instant to instant.
    // The audio and the loop take turns in steps of one round period.
    void advance(double seconds) {
        while (seconds > 1e-9) {
            const double step = std::min(seconds, AppModel::roundPeriod);
            audio.advanceSeconds(step);
            scheduler.advance(step);
            seconds -= step;
        }
    }
    // Runs one round step by step: audio for one period, then the next scheduled round.
    void round() { advance(AppModel::roundPeriod); }

    AudioObjectID process(int pid) const { return audio.processWithPID(pid); }
    AudioObjectID device(const std::string& uid) const { return audio.deviceWithUID(uid); }

    bool application;
    TemporaryFolder folder;
    SimulatedAudioSystem audio;
    SimulatedProcessTable table;
    SimulatedWorkspace workspace;
    ManualClock clock;
    ManualScheduler scheduler;
    ManualPowerNotifications power;
    MemoryUserDefaults defaults;
    InProcessHotKeys hotKeys;
    InProcessEventTaps eventTaps;
    ManualQueue queue;
    HelperOwnership ownership{clock, HelperOwnership::Configuration{queue.starter()}};
    std::unique_ptr<AppModel> model;
};

}  // namespace tonlark::testing
