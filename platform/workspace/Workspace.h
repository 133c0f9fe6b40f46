#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonlark {

// How an application takes part in the desktop: an ordinary application with windows and a
// place in the switcher, an accessory (menu-bar extras, agents), or a process the user never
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

// The desktop's workspace: the running applications and the application bundles on disk.
// Every answer is read fresh. Any thread.
class Workspace {
public:
    virtual ~Workspace() = default;
    // The running applications, in the workspace's own order.
    virtual std::vector<RunningApplication> runningApplications() const = 0;
    // The running application of a process, when the process is one.
    virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) const = 0;
    // The bundle at a folder (trailing separators ignored); nothing when the folder is none.
    virtual std::optional<AppBundle> bundle(std::string_view path) const = 0;
};

}  // namespace tonlark
