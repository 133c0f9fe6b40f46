/*
 * Describes processes as applications, from two sources. A process that plays is taken from the
 * audio system's client list with the identity found there; for one that does not,
 * runningApplication works out the identity itself from the sandbox or the program's desktop
 * entry. Nothing is cached here, so each call asks the audio system again.
 */
#include "platform/audio/pipewire/PipeWireWorkspace.h"

#include "platform/audio/pipewire/PipeWireIdentity.h"
#include "platform/workspace/DesktopEntries.h"

#include <unistd.h>

#include <array>

namespace tonlark {
namespace {

std::optional<std::string> executable(std::int32_t pid) {
    std::array<char, 4096> buffer{};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink writes no terminating zero, so the string is built from the returned length. It
    // gives -1 when the process has ended or may not be inspected.
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (length <= 0) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is returned.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

RunningApplication running(const PipeWireAudioSystem::ClientApplication& client) {
    RunningApplication app;
    app.processIdentifier = client.pid;
    // A player without an identity is still described, but as prohibited, which marks it as no
    // application of its own.
    app.activationPolicy = client.identity ? ActivationPolicy::regular : ActivationPolicy::prohibited;
    app.bundleIdentifier = client.identity;
    app.executablePath = executable(client.pid);
    if (!client.name.empty()) app.localizedName = client.name;
    app.iconName = client.iconName;
    return app;
}

}  // namespace

PipeWireWorkspace::PipeWireWorkspace(const PipeWireAudioSystem& audio)
    : audio_(audio) {}

std::vector<RunningApplication> PipeWireWorkspace::runningApplications() const {
    std::vector<RunningApplication> apps;
    for (const auto& client : audio_.clientApplications())
        if (client.identity) apps.push_back(running(client));
    return apps;
}

std::optional<RunningApplication> PipeWireWorkspace::runningApplication(std::int32_t pid) const {
    // The client list decides first: a playing process without an identity is returned as
    // prohibited and does not reach the lookup below.
    for (const auto& client : audio_.clientApplications())
        if (client.pid == pid) return running(client);
    // A process that does not play: its sandbox's application, else the entry of its program,
    // one the desktop shows in its menus (a desktop shell, which starts applications, is none).
    if (pid <= 0) return std::nullopt;
    const auto path = executable(pid);
    auto identity = flatpakApplicationID(pid);
    const DesktopEntryIndex& entries = audio_.desktopEntries();
    if (!identity && path) identity = entries.entryFor(baseName(*path), true);
    if (!identity) return std::nullopt;
    RunningApplication app;
    app.processIdentifier = pid;
    app.activationPolicy = ActivationPolicy::regular;
    app.bundleIdentifier = identity;
    app.executablePath = path;
    // A sandbox's id is looked up as an entry id here, so name and icon are set only when the
    // index has an entry of that same id.
    app.localizedName = entries.nameOf(*identity);
    app.iconName = entries.iconOf(*identity);
    return app;
}

std::optional<InstalledApplication> PipeWireWorkspace::installedApplication(std::string_view identifier) const {
    // Asks DesktopEntries, not the audio system's index that runningApplication uses.
    return DesktopEntries::forCurrentUser().find(identifier);
}

}  // namespace tonlark
