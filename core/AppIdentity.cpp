/*
 * Sorts sound sources by bundle identifier, executable path and process numbers, and builds
 * identifiers for those that are told apart by process. The functions keep no state. The path
 * checks build on one another: the test for an installed program serves both the command-line
 * players and the event sound player, these two together make up the shared sound processes, and
 * only such a process gets a transient identifier. Helper identifiers skip that classification, so
 * the caller decides which processes need one.
 */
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

template <std::size_t N>
bool isOneOf(std::string_view value, const std::array<std::string_view, N>& list) {
    for (std::string_view item : list) {
        if (value == item) return true;
    }
    return false;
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
        // Only the candidate is standardized; the caller's path is compared as it stands, so one
        // with redundant parts would not match.
        if (standardizedPath(candidate) == *path) return true;
    }
    return false;
}

bool AppIdentity::isInstalledProgram(std::optional<std::string_view> path, std::string_view name) {
    if (!path || name.empty() || !path->ends_with(name)) return false;
    // What precedes the name must be exactly a listed folder, with its closing slash:
    // "/usr/bin/mpv" leaves "/usr/bin/" and matches, while "/usr/bin/xmpv" leaves "/usr/bin/x" and
    // does not.
    const std::string_view folder = path->substr(0, path->size() - name.size());
    return isOneOf(folder, programFolders);
}

bool AppIdentity::isCommandLinePlayer(std::optional<std::string_view> path) {
    for (std::string_view player : commandLinePlayers) {
        if (isInstalledProgram(path, player)) return true;
    }
    return false;
}

// The event-sounds flag is enough by itself, so a process whose path is unknown can still qualify.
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
    // The system can give a pid to a new process later; the start time keeps the two apart. Pid 42
    // started at 900 ends in "42:900".
    if (startTime != 0) return head + std::to_string(startTime);
    // Without a start time the audio process object tells processes apart, and 0 holds the start
    // time's place. A command-line player gets no identifier in this case.
    if (isSystemSoundServer(path, playsOnlyEventSounds)) return head + "0:audio:" + std::to_string(processObject);
    return std::nullopt;
}

std::optional<std::string> AppIdentity::helperSourceID(std::uint32_t pid, std::uint64_t startTime,
                                                       std::uint32_t processObject) {
    // All three numbers are required. As the start time is never 0 here, the result cannot equal
    // the fallback form of a transient identifier, and the object number separates several audio
    // objects of one process.
    if (pid == 0 || startTime == 0 || processObject == 0) return std::nullopt;
    return std::string(processScopePrefix) + std::to_string(pid) + ":" + std::to_string(startTime) +
           ":audio:" + std::to_string(processObject);
}

std::string AppIdentity::standardizedPath(std::string_view path) { return path::standardized(path); }

}  // namespace tonlark
