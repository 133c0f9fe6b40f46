#include "platform/workspace/SimulatedWorkspace.h"

#include <algorithm>

namespace tonlark {
namespace {

std::string_view withoutTrailingSeparators(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

std::optional<std::string> unlessEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

bool isApplication(const AudioProcessSpec& p) {
    return p.pid > 0 && (!p.activationPolicy.empty() || !p.bundlePath.empty() || !p.localizedName.empty());
}

}  // namespace

RunningApplication SimulatedWorkspace::application(const AudioProcessSpec& p) {
    RunningApplication app;
    app.processIdentifier = p.pid;
    app.activationPolicy = p.activationPolicy == "regular"     ? ActivationPolicy::regular
                           : p.activationPolicy == "accessory" ? ActivationPolicy::accessory
                                                               : ActivationPolicy::prohibited;
    app.bundleIdentifier = p.bundleID;
    app.bundlePath = unlessEmpty(p.bundlePath);
    app.executablePath = unlessEmpty(p.executablePath);
    app.localizedName = unlessEmpty(p.localizedName);
    return app;
}

SimulatedWorkspace::SimulatedWorkspace(const std::vector<AudioProcessSpec>& processes,
                                       const std::vector<AppBundleSpec>& bundles) {
    for (const auto& b : bundles)
        addBundle(AppBundle{b.path, b.bundleID, unlessEmpty(b.executablePath), unlessEmpty(b.shortVersion)});
    for (const auto& p : processes) {
        if (!isApplication(p)) continue;
        addApplication(application(p));
        if (!p.bundlePath.empty() && !bundle(p.bundlePath))
            addBundle(AppBundle{p.bundlePath, p.bundleID, unlessEmpty(p.executablePath), std::nullopt});
    }
}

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

std::optional<AppBundle> SimulatedWorkspace::bundle(std::string_view path) const {
    const std::string_view wanted = withoutTrailingSeparators(path);
    std::lock_guard lock(mutex_);
    for (const auto& b : bundles_)
        if (withoutTrailingSeparators(b.path) == wanted) return b;
    return std::nullopt;
}

std::optional<InstalledApplication> SimulatedWorkspace::installedApplication(
    std::string_view identifier) const {
    std::lock_guard lock(mutex_);
    for (const auto& b : bundles_) {
        if (b.bundleIdentifier != identifier) continue;
        std::string name(withoutTrailingSeparators(b.path));
        name = name.substr(name.find_last_of('/') + 1);
        if (name.ends_with(".app")) name.resize(name.size() - 4);
        return InstalledApplication{std::string(identifier), name, std::string(identifier), b.executablePath};
    }
    return std::nullopt;
}

void SimulatedWorkspace::addApplication(const RunningApplication& application) {
    std::lock_guard lock(mutex_);
    std::erase_if(applications_,
                  [&](const auto& a) { return a.processIdentifier == application.processIdentifier; });
    applications_.push_back(application);
}

void SimulatedWorkspace::removeApplication(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    std::erase_if(applications_, [&](const auto& a) { return a.processIdentifier == pid; });
}

void SimulatedWorkspace::addBundle(const AppBundle& bundle) {
    std::lock_guard lock(mutex_);
    const std::string_view path = withoutTrailingSeparators(bundle.path);
    std::erase_if(bundles_, [&](const auto& b) { return withoutTrailingSeparators(b.path) == path; });
    bundles_.push_back(bundle);
}

void SimulatedWorkspace::removeBundle(std::string_view path) {
    const std::string_view wanted = withoutTrailingSeparators(path);
    std::lock_guard lock(mutex_);
    std::erase_if(bundles_, [&](const auto& b) { return withoutTrailingSeparators(b.path) == wanted; });
}

}  // namespace tonlark
