#include "core/AppIdentity.h"

#include <algorithm>
#include <array>

#include "core/PathText.h"

namespace tonlark {

namespace {

constexpr std::array<std::string_view, 3> developmentVariants = {
    "com.brantel.Tonlark.Development", "com.brantel.Tonlark.Sandbox", "com.brantel.Tonlark.Debug"};
constexpr std::array<std::string_view, 2> legacyIdentifiers = {"com.tonlark.Tonlark",
                                                               "com.tonlark.Tonlark.Sandbox"};

constexpr std::array<std::string_view, 2> androidEmulatorExecutables = {
    "emulator/qemu/darwin-aarch64/qemu-system-aarch64",
    "emulator/qemu/darwin-x86_64/qemu-system-x86_64",
};

template <std::size_t N>
bool isOneOf(std::string_view value, const std::array<std::string_view, N>& list) {
    for (std::string_view item : list) {
        if (value == item) return true;
    }
    return false;
}

bool hasAppExtension(std::string_view component) { return path::extension(component) == "app"; }

}  // namespace

bool AppIdentity::isProcessScoped(std::string_view sourceID) {
    return sourceID.starts_with(processScopePrefix);
}

bool AppIdentity::isOwnDevelopmentVariant(std::optional<std::string_view> bundleID) {
    return bundleID && isOneOf(*bundleID, developmentVariants);
}

bool AppIdentity::isOwnApp(std::optional<std::string_view> bundleID) {
    if (!bundleID) return false;
    return *bundleID == ownBundleIdentifier || isOwnDevelopmentVariant(bundleID) ||
           isOneOf(*bundleID, legacyIdentifiers);
}

std::optional<std::string> AppIdentity::executableName(std::optional<std::string_view> path) {
    if (!path || !path->starts_with('/')) return std::nullopt;
    const auto parts = path::components(*path);
    if (parts.empty()) return std::nullopt;
    return std::string(parts.back());
}

bool AppIdentity::isAndroidEmulator(std::optional<std::string_view> path, std::string_view sdkRoot) {
    if (!path) return false;
    for (std::string_view executable : androidEmulatorExecutables) {
        std::string candidate(sdkRoot);
        candidate += '/';
        candidate += executable;
        if (standardizedPath(candidate) == *path) return true;
    }
    return false;
}

bool AppIdentity::isSystemSoundServer(std::optional<std::string_view> path) {
    return path && *path == systemSoundServerPath;
}

bool AppIdentity::isSharedSoundProcess(std::optional<std::string_view> path) {
    return path && (*path == afplayPath || *path == systemSoundServerPath);
}

std::optional<std::string> AppIdentity::transientSourceID(std::optional<std::string_view> path,
                                                          std::uint32_t pid, std::uint64_t startTime,
                                                          std::uint32_t processObject) {
    if (pid == 0 || processObject == 0 || !path) return std::nullopt;
    if (!isSharedSoundProcess(path)) return std::nullopt;
    const std::string head = std::string(processScopePrefix) + std::to_string(pid) + ":";
    if (startTime != 0) return head + std::to_string(startTime);
    if (isSystemSoundServer(path)) return head + "0:audio:" + std::to_string(processObject);
    return std::nullopt;
}

std::optional<std::string> AppIdentity::helperSourceID(std::uint32_t pid, std::uint64_t startTime,
                                                       std::uint32_t processObject) {
    if (pid == 0 || startTime == 0 || processObject == 0) return std::nullopt;
    return std::string(processScopePrefix) + std::to_string(pid) + ":" + std::to_string(startTime) +
           ":audio:" + std::to_string(processObject);
}

std::optional<std::string> AppIdentity::appBundleURL(std::optional<std::string_view> bundleURL,
                                                     std::optional<std::string_view> executableURL,
                                                     std::optional<std::string_view> path) {
    if (bundleURL) {
        if (auto bundle = outermostAppBundle(*bundleURL)) return bundle;
    }
    if (executableURL) {
        if (auto bundle = outermostAppBundle(*executableURL)) return bundle;
    }
    if (path && path->starts_with('/')) return outermostAppBundle(*path);
    return std::nullopt;
}

std::optional<std::string> AppIdentity::outermostAppBundle(std::string_view fileURL) {
    if (!fileURL.starts_with('/')) return std::nullopt;
    std::string current = standardizedPath(fileURL);
    std::optional<std::string> answer;
    while (current != "/") {
        const std::size_t slash = current.rfind('/');
        if (hasAppExtension(std::string_view(current).substr(slash + 1))) answer = current;
        current.erase(slash == 0 ? 1 : slash);
    }
    return answer;
}

std::string AppIdentity::standardizedPath(std::string_view path) { return path::standardized(path); }

}  // namespace tonlark
