#pragma once

// A simulated machine for discovery tests: the audio system, the process table and the
// workspace of one scenario, and an ownership checker on a manual clock whose checks wait in a
// queue.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/AudioSourceDiscovery.h"
#include "engine/render/ProcessInfo.h"
#include "platform/audio/AudioScenarioLoader.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/clock/Clock.h"
#include "platform/proc/CurrentProcess.h"
#include "platform/proc/SimulatedProcessTable.h"
#include "platform/workspace/SimulatedWorkspace.h"

namespace tonlark::testing {

// Background work that waits until the test runs it.
class ManualQueue final {
public:
    HelperOwnership::BackgroundStarter starter() {
        return [this](std::function<void()> task) { tasks_.push_back(std::move(task)); };
    }
    std::size_t size() const { return tasks_.size(); }
    // Runs every task queued so far (and those they queue).
    std::size_t runAll() {
        std::size_t ran = 0;
        while (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.erase(tasks_.begin());
            task();
            ++ran;
        }
        return ran;
    }

private:
    std::vector<std::function<void()>> tasks_;
};

inline constexpr const char* testSDKRoot = "/Users/tester/Library/Android/sdk";

// The world of one scenario, its process table installed for the process facts.
class DiscoveryWorld final {
public:
    explicit DiscoveryWorld(const AudioScenario& scenario)
        : audio(scenario),
          table(audio.processTable()),
          workspace(audio.processTable()),
          hardware(audio),
          ownership(clock, HelperOwnership::Configuration{queue.starter()}),
          discovery(hardware, workspace, ownership,
                    AudioSourceDiscovery::Environment{CurrentProcess::id(), "/opt/tonlark/bin/tonlark",
                                                      testSDKRoot}) {
        installProcessTable(&table);
    }
    explicit DiscoveryWorld(std::string_view json) : DiscoveryWorld(parseAudioScenario(json)) {}
    ~DiscoveryWorld() { installProcessTable(nullptr); }

    std::vector<AudioSource> discover(const std::set<std::string>& keeping = {}) {
        return discovery.discoverAudioSources(keeping);
    }
    // The source with this identifier in the last list, or nothing.
    static const AudioSource* find(const std::vector<AudioSource>& sources, std::string_view id) {
        for (const auto& s : sources)
            if (s.id == id) return &s;
        return nullptr;
    }
    AudioObjectID object(std::int32_t pid) const { return audio.processWithPID(pid); }

    SimulatedAudioSystem audio;
    SimulatedProcessTable table;
    SimulatedWorkspace workspace;
    AudioHardware hardware;
    ManualClock clock;
    ManualQueue queue;
    HelperOwnership ownership;
    AudioSourceDiscovery discovery;
};

}  // namespace tonlark::testing
