#pragma once

#include <mutex>
#include <vector>

#include "platform/audio/AudioScenario.h"
#include "platform/workspace/Workspace.h"

namespace tonlark {

// The workspace of a simulated machine. A scenario's process is a running application when it
// has an activation policy, a bundle path or a localised name (an absent policy then reads as
// prohibited); its bundle identifier is the one the process declares. Bundles are the declared
// ones and those the processes' bundle paths imply. The world can change under it.
// Thread-safe.
class SimulatedWorkspace final : public Workspace {
public:
    SimulatedWorkspace() = default;
    // From SimulatedAudioSystem::processTable() (or a scenario's processes) and the scenario's
    // bundles.
    SimulatedWorkspace(const std::vector<AudioProcessSpec>& processes,
                       const std::vector<AppBundleSpec>& bundles);

    // --- Workspace
    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> runningApplication(std::int32_t pid) const override;
    std::optional<AppBundle> bundle(std::string_view path) const override;
    // The bundle with that identifier: named after its folder ("Player" of ".../Player.app"),
    // its icon named by the identifier.
    std::optional<InstalledApplication> installedApplication(std::string_view identifier) const override;

    // --- the world
    // Adds an application at the end of the list, replacing one with the same pid.
    void addApplication(const RunningApplication& application);
    void removeApplication(std::int32_t pid);
    // Adds a bundle, replacing one at the same path.
    void addBundle(const AppBundle& bundle);
    void removeBundle(std::string_view path);

    static RunningApplication application(const AudioProcessSpec& process);

private:
    mutable std::mutex mutex_;
    std::vector<RunningApplication> applications_;
    std::vector<AppBundle> bundles_;
};

}  // namespace tonlark
