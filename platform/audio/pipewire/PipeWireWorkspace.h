#pragma once

#include <string>

#include "platform/audio/pipewire/PipeWireAudioSystem.h"
#include "platform/workspace/Workspace.h"

namespace tonlark {

// The workspace of a desktop whose audio server is PipeWire. Every process that plays through the
// server is a running application; its identity is what the audio system reads as its bundle
// identifier (a Flatpak id, a desktop entry's id, an announced application id), and one without
// is no application of its own. A process that does not play has the identity of its Flatpak
// sandbox or of the desktop entry that starts its program. Any thread.
class PipeWireWorkspace final : public Workspace {
public:
    // The audio system must outlive the workspace; its desktop entries are the ones used here.
    explicit PipeWireWorkspace(const PipeWireAudioSystem& audio);

    // The playing processes that have an application identity.
    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> runningApplication(std::int32_t pid) const override;
    // From the desktop's application entries (DesktopEntries).
    std::optional<InstalledApplication> installedApplication(std::string_view identifier) const override;

private:
    const PipeWireAudioSystem& audio_;
};

}  // namespace tonlark
