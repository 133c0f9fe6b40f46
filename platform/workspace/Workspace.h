#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> bundlePath;      // the application's bundle folder
    std::optional<std::string> executablePath;  // its executable
    std::optional<std::string> localizedName;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// What an application bundle on disk says about itself.
struct AppBundle final {
    std::string path;  // the bundle folder
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> executablePath;
    std::optional<std::string> shortVersion;

    friend bool operator==(const AppBundle&, const AppBundle&) = default;
};

// An application installed on the desktop, running or not: what its launcher entry says.
struct InstalledApplication final {
    std::string identifier;               // what the program knows it by (a source identifier)
    std::string name;                     // the name the desktop shows
    std::optional<std::string> iconName;  // a name in the icon theme, or an absolute image path
    std::optional<std::string> executable;

    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

// The desktop's workspace: the running applications, the application bundles on disk and the
// installed applications. Every answer is read fresh. Any thread.
class Workspace {
public:
    virtual ~Workspace() = default;
    // The running applications, in the workspace's own order.
    virtual std::vector<RunningApplication> runningApplications() const = 0;
    // The running application of a process, when the process is one.
    virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) const = 0;
    // The bundle at a folder (trailing separators ignored); nothing when the folder is none.
    virtual std::optional<AppBundle> bundle(std::string_view path) const = 0;
    // The installed application known by that identifier, when there is one.
    virtual std::optional<InstalledApplication> installedApplication(std::string_view identifier) const = 0;
};

}  // namespace tonlark
