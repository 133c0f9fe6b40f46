#pragma once

#include <string>

#include "platform/audio/pipewire/PipeWireAudioSystem.h"
#include "platform/workspace/Workspace.h"

namespace tonlark {

// The workspace of a desktop whose audio server is PipeWire: every process that plays through the
// server and has a stable name is a running application. The desktop has no application bundles,
// so each application stands in one that exists only here, bundleFolder/<identity>/<name>.app:
// its bundle identifier is the application's stable name and its file name the application's
// name, which is how sources take their identifiers and names from it. Any thread.
class PipeWireWorkspace final : public Workspace {
public:
    static constexpr const char* bundleFolder = "/tonlark-applications";

    // The audio system must outlive the workspace.
    explicit PipeWireWorkspace(const PipeWireAudioSystem& audio) : audio_(audio) {}

    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> runningApplication(std::int32_t pid) const override;
    std::optional<AppBundle> bundle(std::string_view path) const override;
    // From the desktop's application entries (DesktopEntries).
    std::optional<InstalledApplication> installedApplication(std::string_view identifier) const override;

    // Where the application of that identity and name stands.
    static std::string bundlePath(const std::string& identity, const std::string& name);

private:
    const PipeWireAudioSystem& audio_;
};

}  // namespace tonlark
