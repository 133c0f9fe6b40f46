/*
 * Answers workspace questions from two lists in memory, filled from a scenario's processes and
 * changeable afterwards. The constructor converts each process that counts as an application and
 * feeds it through the same calls that later change the lists. Running and installed applications
 * are separate, so removing a running one leaves it installed. Each of those calls takes the one
 * mutex itself, which is not recursive, so none may call another while holding it.
 */
#include "platform/workspace/SimulatedWorkspace.h"

#include <algorithm>

namespace tonlark {
namespace {

std::optional<std::string> unlessEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// Either a policy or a name is enough, but the pid must be positive.
bool isApplication(const AudioProcessSpec& p) {
    return p.pid > 0 && (!p.activationPolicy.empty() || !p.localizedName.empty());
}

}  // namespace

RunningApplication SimulatedWorkspace::application(const AudioProcessSpec& p) {
    RunningApplication app;
    app.processIdentifier = p.pid;
    // An unknown or empty policy falls through to prohibited, which then costs the process its
    // identity below.
    app.activationPolicy = p.activationPolicy == "regular"     ? ActivationPolicy::regular
                           : p.activationPolicy == "accessory" ? ActivationPolicy::accessory
                                                               : ActivationPolicy::prohibited;
    if (app.activationPolicy != ActivationPolicy::prohibited && p.bundleID && !p.bundleID->empty())
        app.bundleIdentifier = p.bundleID;
    app.executablePath = unlessEmpty(p.executablePath);
    app.localizedName = unlessEmpty(p.localizedName);
    // Must follow the identity step, since it falls back on it. A prohibited process that names no
    // icon ends up with none.
    app.iconName = p.iconName.empty() ? app.bundleIdentifier : std::optional(p.iconName);
    return app;
}

SimulatedWorkspace::SimulatedWorkspace(const std::vector<AudioProcessSpec>& processes) {
    for (const auto& p : processes) {
        if (!isApplication(p)) continue;
        const RunningApplication app = application(p);
        addApplication(app);
        // Without a localised name the identity serves as the name. Two processes with one
        // identity leave a single installed entry, from the later one.
        if (app.bundleIdentifier)
            install(InstalledApplication{*app.bundleIdentifier, app.localizedName.value_or(*app.bundleIdentifier),
                                         app.iconName, app.executablePath});
    }
}

// Returns a copy made under the lock, so later changes do not reach the caller's list.
std::vector<RunningApplication> SimulatedWorkspace::runningApplications() const {
    std::lock_guard lock(mutex_);
    return applications_;
}

std::optional<RunningApplication> SimulatedWorkspace::runningApplication(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    for (const auto& a : applications_)
        if (a.processIdentifier == pid) return a;
    return std::nullopt;
}

std::optional<InstalledApplication> SimulatedWorkspace::installedApplication(
    std::string_view identifier) const {
    std::lock_guard lock(mutex_);
    // An exact comparison, letter case included.
    for (const auto& installed : installed_)
        if (installed.identifier == identifier) return installed;
    return std::nullopt;
}

void SimulatedWorkspace::addApplication(const RunningApplication& application) {
    std::lock_guard lock(mutex_);
    // Erasing and adding happen under one lock, so no reader sees the pid missing in between. A
    // replaced application moves to the end.
    std::erase_if(applications_,
                  [&](const auto& a) { return a.processIdentifier == application.processIdentifier; });
    applications_.push_back(application);
}

// An unknown pid changes nothing.
void SimulatedWorkspace::removeApplication(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    std::erase_if(applications_, [&](const auto& a) { return a.processIdentifier == pid; });
}

void SimulatedWorkspace::install(const InstalledApplication& application) {
    std::lock_guard lock(mutex_);
    std::erase_if(installed_, [&](const auto& a) { return a.identifier == application.identifier; });
    installed_.push_back(application);
}

}  // namespace tonlark
