#pragma once

#include <mutex>
#include <vector>

#include "platform/audio/AudioScenario.h"
#include "platform/workspace/Workspace.h"

namespace tonlark {

// The workspace of a simulated machine. A scenario's process is a running application when it
// has an activation policy or a localised name (an absent policy then reads as prohibited). Its
// application identity is the bundle identifier it declares, for an application the user sees
// (regular or accessory); its icon is the icon it names, else the one named by its identity.
// The applications with an identity are the installed ones. The world can change under it.
// Thread-safe.
class SimulatedWorkspace final : public Workspace {
public:
    SimulatedWorkspace() = default;
    // From SimulatedAudioSystem::processTable() (or a scenario's processes).
    explicit SimulatedWorkspace(const std::vector<AudioProcessSpec>& processes);

    // --- Workspace
    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> runningApplication(std::int32_t pid) const override;
    std::optional<InstalledApplication> installedApplication(std::string_view identifier) const override;

    // --- the world
    // Adds an application at the end of the list, replacing one with the same pid.
    void addApplication(const RunningApplication& application);
    void removeApplication(std::int32_t pid);
    // Installs an application, replacing one with the same identifier.
    void install(const InstalledApplication& application);

    static RunningApplication application(const AudioProcessSpec& process);

private:
    mutable std::mutex mutex_;
    std::vector<RunningApplication> applications_;
    std::vector<InstalledApplication> installed_;
};

}  // namespace tonlark
