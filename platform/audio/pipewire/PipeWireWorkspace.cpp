#include "platform/audio/pipewire/PipeWireWorkspace.h"

#include "platform/workspace/DesktopEntries.h"

#include <unistd.h>

#include <array>

namespace tonlark {
namespace {

// A path component: no separators, never "." or "..".
std::string component(std::string text) {
    for (char& c : text)
        if (c == '/' || c == '\0') c = '-';
    if (text.empty() || text == "." || text == "..") text = "_" + text;
    return text;
}

std::optional<std::string> executable(std::int32_t pid) {
    std::array<char, 4096> buffer{};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (length <= 0) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

RunningApplication running(const PipeWireAudioSystem::ClientApplication& client) {
    RunningApplication app;
    app.processIdentifier = client.pid;
    app.activationPolicy = ActivationPolicy::regular;
    app.bundleIdentifier = client.identity;
    app.bundlePath = PipeWireWorkspace::bundlePath(client.identity, client.name);
    app.executablePath = executable(client.pid);
    app.localizedName = client.name;
    return app;
}

}  // namespace

std::string PipeWireWorkspace::bundlePath(const std::string& identity, const std::string& name) {
    return std::string(bundleFolder) + "/" + component(identity) + "/" + component(name) + ".app";
}

std::vector<RunningApplication> PipeWireWorkspace::runningApplications() const {
    std::vector<RunningApplication> apps;
    for (const auto& client : audio_.clientApplications()) apps.push_back(running(client));
    return apps;
}

std::optional<RunningApplication> PipeWireWorkspace::runningApplication(std::int32_t pid) const {
    for (const auto& client : audio_.clientApplications())
        if (client.pid == pid) return running(client);
    return std::nullopt;
}

std::optional<AppBundle> PipeWireWorkspace::bundle(std::string_view path) const {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    for (const auto& client : audio_.clientApplications()) {
        const std::string place = bundlePath(client.identity, client.name);
        if (place != path) continue;
        AppBundle bundle;
        bundle.path = place;
        bundle.bundleIdentifier = client.identity;
        bundle.executablePath = executable(client.pid);
        return bundle;
    }
    return std::nullopt;
}

std::optional<InstalledApplication> PipeWireWorkspace::installedApplication(std::string_view identifier) const {
    return DesktopEntries::forCurrentUser().find(identifier);
}

}  // namespace tonlark
