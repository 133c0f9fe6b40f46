#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tonlark {

// How an application takes part in the desktop: an ordinary application with windows and a
// place in the switcher, an accessory (status-area items, agents), or a process the user never
// sees as an application.
enum class ActivationPolicy { regular, accessory, prohibited };

// One application the workspace lists as running. Locations are absolute paths.
struct RunningApplication final {
    std::int32_t processIdentifier = 0;
    ActivationPolicy activationPolicy = ActivationPolicy::prohibited;
    // The application identity: its desktop entry's id, its Flatpak id, or the application id it
    // announces itself. Nothing for a process that is no application of its own.
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> executablePath;  // its executable
    std::optional<std::string> localizedName;
    std::optional<std::string> iconName;  // a name in the icon theme, or an absolute image path

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// An application installed on the desktop, running or not: what its launcher entry says.
struct InstalledApplication final {
    std::string identifier;               // what the program knows it by (a source identifier)
    std::string name;                     // the name the desktop shows
    std::optional<std::string> iconName;  // a name in the icon theme, or an absolute image path
    std::optional<std::string> executable;

    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

// The desktop's workspace: the running applications and the installed ones. Any thread.
class Workspace {
public:
    virtual ~Workspace() = default;
    // The running applications, in the workspace's own order.
    virtual std::vector<RunningApplication> runningApplications() const = 0;
    // The running application of a process, when the process is one.
    virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) const = 0;
    // The installed application known by that identifier, when there is one.
    virtual std::optional<InstalledApplication> installedApplication(std::string_view identifier) const = 0;

    // The application identity of a process (see RunningApplication::bundleIdentifier); nothing
    // when the process has none of its own.
    std::optional<std::string> applicationID(std::int32_t pid) const {
        auto app = runningApplication(pid);
        if (!app || !app->bundleIdentifier || app->bundleIdentifier->empty()) return std::nullopt;
        return std::move(app->bundleIdentifier);
    }
};

}  // namespace tonlark
