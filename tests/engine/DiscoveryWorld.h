#pragma once

// A simulated machine for discovery tests: the audio system, the process table and the
// workspace of one scenario, an ownership checker on a manual clock whose checks wait in a
// queue, and a launchctl stand-in that reports coalitions the test declares.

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

// The report "launchctl print pid/<pid>" gives for a process in the coalitions `resource` and
// `jetsam`, both owned by `owner`.
inline std::string launchctlReport(std::int32_t pid, const std::string& owner,
                                   const std::string& resource = "9051", const std::string& jetsam = "9052") {
    const auto section = [&](const std::string& kind, const std::string& id) {
        return "\t" + kind + " coalition = {\n\t\tID = " + id + "\n\t\ttype = " + kind +
               "\n\t\tstate = active\n\t\tname = " + owner + "\n\t\tbundle ID = " + owner + "\n\t}\n";
    };
    return "pid/" + std::to_string(pid) + " = {\n\tpath = /some/path\n" + section("resource", resource) +
           section("jetsam", jetsam) + "\tstate = running\n}\n";
}

// Answers "print pid/<pid>" with the report declared for the pid; an undeclared pid makes it exit
// with status 1. Thread-safe; counts its runs.
class FakeLaunchctl final : public ProcessRunner {
public:
    ProcessRunResult run(const ProcessRunRequest& request) override {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        ProcessRunResult result;
        result.outcome = ProcessRunResult::Outcome::exited;
        result.exitStatus = 1;
        if (request.arguments.size() == 2 && request.arguments[0] == "print") {
            if (auto it = reports_.find(request.arguments[1]); it != reports_.end()) {
                result.exitStatus = 0;
                result.output = it->second;
            }
        }
        return result;
    }
    void report(std::int32_t pid, std::string text) {
        std::lock_guard lock(mutex_);
        reports_["pid/" + std::to_string(pid)] = std::move(text);
    }
    void forget(std::int32_t pid) {
        std::lock_guard lock(mutex_);
        reports_.erase("pid/" + std::to_string(pid));
    }
    std::vector<ProcessRunRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> reports_;
    std::vector<ProcessRunRequest> requests_;
};

// Background work that waits until the test runs it.
class ManualQueue final {
public:
    WebKitOwnership::BackgroundStarter starter() {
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
          ownership(clock, WebKitOwnership::Configuration{"/bin/launchctl", &launchctl, queue.starter()}),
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
    FakeLaunchctl launchctl;
    ManualQueue queue;
    WebKitOwnership ownership;
    AudioSourceDiscovery discovery;
};

}  // namespace tonlark::testing
