#include "core/AppIdentity.h"

#include <algorithm>
#include <array>

#include "core/DecimalText.h"
#include "core/PathText.h"

namespace tonlark {

namespace {

constexpr std::array<std::string_view, 3> developmentVariants = {
    "com.brantel.Tonlark.Development", "com.brantel.Tonlark.Sandbox", "com.brantel.Tonlark.Debug"};
constexpr std::array<std::string_view, 2> legacyIdentifiers = {"com.tonlark.Tonlark",
                                                               "com.tonlark.Tonlark.Sandbox"};

constexpr std::string_view systemWebKitFramework = "/System/Library/Frameworks/WebKit.framework/";
constexpr std::string_view cryptexPrefix = "/System/Volumes/Preboot/Cryptexes/";
constexpr std::string_view systemHelperSuffix =
    "/XPCServices/com.apple.WebKit.GPU.xpc/Contents/MacOS/com.apple.WebKit.GPU";
constexpr std::string_view developmentHelperLongSuffix =
    "/WebKit.framework/Versions/A/XPCServices/com.apple.WebKit.GPU.xpc/Contents/MacOS/"
    "com.apple.WebKit.GPU.Development";
constexpr std::string_view developmentHelperShortSuffix =
    "/com.apple.WebKit.GPU.xpc/Contents/MacOS/com.apple.WebKit.GPU.Development";
constexpr std::string_view developmentMarker = ".Development";
constexpr std::string_view playwrightExecutableSuffix = "/Playwright.app/Contents/MacOS/Playwright";
constexpr std::string_view playwrightCacheFolder = "ms-playwright";
constexpr std::string_view playwrightBuildPrefix = "webkit-";
constexpr std::string_view appExecutableMarker = ".app/Contents/MacOS/";
constexpr std::array<std::string_view, 3> safariExecutables = {
    "/System/Volumes/Preboot/Cryptexes/App/System/Applications/Safari.app/Contents/MacOS/Safari",
    "/Applications/Safari.app/Contents/MacOS/Safari",
    "/System/Applications/Safari.app/Contents/MacOS/Safari",
};
// Where the system installs programs (merged /usr or not, and the administrator's own).
constexpr std::array<std::string_view, 3> programFolders = {"/usr/bin/", "/bin/", "/usr/local/bin/"};
// Players run from a terminal or a script, under their programs' own names (pw-play and paplay
// are links to pw-cat and pacat, and a process shows the program the link leads to).
constexpr std::array<std::string_view, 7> commandLinePlayers = {"pw-play", "pw-cat", "paplay", "pacat",
                                                                "aplay",   "ffplay", "mpv"};
constexpr std::array<std::string_view, 2> androidEmulatorExecutables = {
    "emulator/qemu/darwin-aarch64/qemu-system-aarch64",
    "emulator/qemu/darwin-x86_64/qemu-system-x86_64",
};

static_assert(developmentHelperLongSuffix.size() == 113);
static_assert(developmentHelperShortSuffix.size() == 73);
static_assert(playwrightExecutableSuffix.size() == 41);

template <std::size_t N>
bool isOneOf(std::string_view value, const std::array<std::string_view, N>& list) {
    for (std::string_view item : list) {
        if (value == item) return true;
    }
    return false;
}

// The development helper's build root: the path without its long, else its short suffix.
std::optional<std::string_view> developmentBuildRoot(std::string_view helperPath) {
    for (std::string_view suffix : {developmentHelperLongSuffix, developmentHelperShortSuffix}) {
        if (helperPath.ends_with(suffix)) return helperPath.substr(0, helperPath.size() - suffix.size());
    }
    return std::nullopt;
}

bool isPlaywrightBuildRoot(std::string_view root) {
    const auto parts = path::components(root);
    if (parts.size() < 2) return false;
    if (parts[parts.size() - 2] != playwrightCacheFolder) return false;
    const std::string_view build = parts.back();
    if (!build.starts_with(playwrightBuildPrefix)) return false;
    return parseDecimalInt64(build.substr(playwrightBuildPrefix.size())).has_value();
}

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

bool AppIdentity::isInstalledProgram(std::optional<std::string_view> path, std::string_view name) {
    if (!path || name.empty() || !path->ends_with(name)) return false;
    const std::string_view folder = path->substr(0, path->size() - name.size());
    return isOneOf(folder, programFolders);
}

bool AppIdentity::isCommandLinePlayer(std::optional<std::string_view> path) {
    for (std::string_view player : commandLinePlayers) {
        if (isInstalledProgram(path, player)) return true;
    }
    return false;
}

bool AppIdentity::isSystemSoundServer(std::optional<std::string_view> path, bool playsOnlyEventSounds) {
    return playsOnlyEventSounds || isInstalledProgram(path, eventSoundPlayer);
}

bool AppIdentity::isSharedSoundProcess(std::optional<std::string_view> path, bool playsOnlyEventSounds) {
    return isSystemSoundServer(path, playsOnlyEventSounds) || isCommandLinePlayer(path);
}

std::optional<std::string> AppIdentity::transientSourceID(std::optional<std::string_view> path,
                                                          std::uint32_t pid, std::uint64_t startTime,
                                                          std::uint32_t processObject, bool playsOnlyEventSounds) {
    if (pid == 0 || processObject == 0) return std::nullopt;
    if (!path && !playsOnlyEventSounds) return std::nullopt;
    if (!isSharedSoundProcess(path, playsOnlyEventSounds)) return std::nullopt;
    const std::string head = std::string(processScopePrefix) + std::to_string(pid) + ":";
    if (startTime != 0) return head + std::to_string(startTime);
    if (isSystemSoundServer(path, playsOnlyEventSounds)) return head + "0:audio:" + std::to_string(processObject);
    return std::nullopt;
}

bool AppIdentity::isWebKitGPUHelper(std::optional<std::string_view> bundleID,
                                    std::optional<std::string_view> path) {
    if (!bundleID || *bundleID != webKitGPUBundleIdentifier) return false;
    if (!path || !path->starts_with('/')) return false;
    const bool systemLocation =
        path->starts_with(systemWebKitFramework) ||
        (path->starts_with(cryptexPrefix) && path->find(systemWebKitFramework) != std::string_view::npos);
    if (systemLocation && path->ends_with(systemHelperSuffix)) return true;
    const auto root = developmentBuildRoot(*path);
    return root && isPlaywrightBuildRoot(*root);
}

std::optional<std::string> AppIdentity::webKitHelperSourceID(std::optional<std::string_view> bundleID,
                                                             std::optional<std::string_view> path,
                                                             std::uint32_t pid, std::uint64_t startTime,
                                                             std::uint32_t processObject) {
    if (!isWebKitGPUHelper(bundleID, path) || pid == 0 || startTime == 0 || processObject == 0)
        return std::nullopt;
    return std::string(processScopePrefix) + std::to_string(pid) + ":" + std::to_string(startTime) +
           ":audio:" + std::to_string(processObject);
}

bool AppIdentity::isEligibleWebKitHost(std::string_view helperPath, std::string_view hostPath,
                                       std::string_view hostBundleID) {
    if (hostBundleID.empty()) return false;
    if (isOwnApp(hostBundleID)) return false;
    if (hostBundleID == webKitGPUBundleIdentifier) return false;
    if (!hostPath.starts_with('/')) return false;
    if (hostPath.find(appExecutableMarker) == std::string_view::npos) return false;
    if (helperPath.ends_with(developmentMarker)) {
        if (hostBundleID != playwrightBundleIdentifier || !hostPath.ends_with(playwrightExecutableSuffix))
            return false;
        const auto root = developmentBuildRoot(helperPath);
        return root && *root == hostPath.substr(0, hostPath.size() - playwrightExecutableSuffix.size());
    }
    if (hostBundleID == playwrightBundleIdentifier) return false;
    if (hostBundleID == safariBundleIdentifier) return isOneOf(hostPath, safariExecutables);
    return true;
}

std::optional<std::string> AppIdentity::webKitHostCandidate(std::optional<std::string_view> helperBundleID,
                                                            std::optional<std::string_view> helperName,
                                                            const std::vector<Candidate>& candidates) {
    if (!helperBundleID) return std::nullopt;
    std::string_view suffix;
    if (*helperBundleID == webKitGPUBundleIdentifier) {
        suffix = " Graphics and Media";
    } else if (*helperBundleID == webKitContentBundleIdentifier) {
        suffix = " Web Content";
    } else if (*helperBundleID == webKitNetworkingBundleIdentifier) {
        suffix = " Networking";
    } else {
        return std::nullopt;
    }
    if (!helperName) return std::nullopt;
    const Candidate* match = nullptr;
    for (const Candidate& candidate : candidates) {
        if (candidate.name.empty()) continue;
        if (helperName->size() != candidate.name.size() + suffix.size()) continue;
        if (!helperName->starts_with(candidate.name) || !helperName->ends_with(suffix)) continue;
        if (match != nullptr) return std::nullopt;
        match = &candidate;
    }
    if (match == nullptr) return std::nullopt;
    return match->id;
}

std::string AppIdentity::standardizedPath(std::string_view path) { return path::standardized(path); }

}  // namespace tonlark
