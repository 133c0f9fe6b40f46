#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tonlark {

// Rules that decide who a process is: the program's own identifiers, the application bundle a
// process belongs to, and the names of sources that are not ordinary applications.
//
// Source identifiers: an application is named by its bundle identifier; a single process run
// by "pid:<pid>:<start time>", a helper process whose application is not verified by
// "pid:<pid>:<start time>:audio:<process object>", and the system sound server without a start
// time by "pid:<pid>:0:audio:<process object>". Identifiers that begin with "pid:" are never
// stored, remembered or restored.
//
// Every operation is pure and compares strings exactly (case-sensitive). File URLs are held as
// absolute paths; standardising a path resolves "." and ".." lexically, without reading the disk.
struct AppIdentity final {
    AppIdentity() = delete;

    static constexpr std::string_view ownBundleIdentifier = "com.brantel.Tonlark";
    static constexpr std::string_view processScopePrefix = "pid:";
    static constexpr std::string_view afplayPath = "/usr/bin/afplay";
    // The desktop's player of event sounds (libcanberra's), whose sound is the system sounds.
    static constexpr std::string_view systemSoundServerPath = "/usr/bin/canberra-gtk-play";

    // True for an identifier that names one process run ("pid:" prefix).
    static bool isProcessScoped(std::string_view sourceID);

    static bool isOwnDevelopmentVariant(std::optional<std::string_view> bundleID);
    // The own identifier, a development variant or a legacy identifier of the program.
    static bool isOwnApp(std::optional<std::string_view> bundleID);

    // The last component of an absolute path; nothing for a relative path or "/".
    static std::optional<std::string> executableName(std::optional<std::string_view> path);
    // The path is one of the Android emulator's executables under the SDK root (an absolute path).
    static bool isAndroidEmulator(std::optional<std::string_view> path, std::string_view sdkRoot);
    static bool isSystemSoundServer(std::optional<std::string_view> path);
    static bool isSharedSoundProcess(std::optional<std::string_view> path);
    // The process-scoped identifier of afplay or the system sound server.
    static std::optional<std::string> transientSourceID(std::optional<std::string_view> path,
                                                        std::uint32_t pid, std::uint64_t startTime,
                                                        std::uint32_t processObject);

    // The identifier of a helper process (one with no application identity of its own) while
    // the application it is claimed for is not proved; nothing when any part is unknown.
    static std::optional<std::string> helperSourceID(std::uint32_t pid, std::uint64_t startTime,
                                                     std::uint32_t processObject);

    // The outermost application bundle of the bundle URL, else of the executable URL, else of the
    // path (only when it is absolute).
    static std::optional<std::string> appBundleURL(std::optional<std::string_view> bundleURL,
                                                   std::optional<std::string_view> executableURL,
                                                   std::optional<std::string_view> path);
    // The outermost ".app" folder on the standardised path; nothing when there is none.
    static std::optional<std::string> outermostAppBundle(std::string_view fileURL);

    // "." and ".." resolved, repeated and trailing separators removed; "/" stays "/". Relative
    // paths stay relative ("" for one that resolves to nothing).
    static std::string standardizedPath(std::string_view path);
};

}  // namespace tonlark
