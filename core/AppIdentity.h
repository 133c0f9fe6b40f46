#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tonlark {

// Rules that decide who a process is: the program's own identifiers, the shared sound processes
// (command-line players, the system sounds), and the names of sources that are not ordinary
// applications.
//
// Source identifiers: an application is named by its bundle identifier; a single process run
// by "pid:<pid>:<start time>", a helper process whose application is not verified by
// "pid:<pid>:<start time>:audio:<process object>", and the system sound server without a start
// time by "pid:<pid>:0:audio:<process object>". Command-line players and the desktop's event
// sounds are named per run too. Identifiers that begin with "pid:" are never stored, remembered
// or restored.
//
// Every operation is pure and compares strings exactly (case-sensitive). File URLs are held as
// absolute paths; standardising a path resolves "." and ".." lexically, without reading the disk.
struct AppIdentity final {
    AppIdentity() = delete;

    static constexpr std::string_view ownBundleIdentifier = "com.brantel.Tonlark";
    static constexpr std::string_view processScopePrefix = "pid:";
    // The desktop's player of event sounds (libcanberra's), whose sound is the system sounds.
    static constexpr std::string_view eventSoundPlayer = "canberra-gtk-play";

    // True for an identifier that names one process run ("pid:" prefix).
    static bool isProcessScoped(std::string_view sourceID);

    static bool isOwnDevelopmentVariant(std::optional<std::string_view> bundleID);
    // The own identifier, a development variant or a legacy identifier of the program.
    static bool isOwnApp(std::optional<std::string_view> bundleID);

    // The last component of an absolute path; nothing for a relative path or "/".
    static std::optional<std::string> executableName(std::optional<std::string_view> path);
    // The path is one of the Android emulator's executables under the SDK root (an absolute path).
    static bool isAndroidEmulator(std::optional<std::string_view> path, std::string_view sdkRoot);
    // A program the system installs (in /usr/bin, /bin or /usr/local/bin) of that name.
    static bool isInstalledProgram(std::optional<std::string_view> path, std::string_view name);
    // A command-line player (pw-play, paplay, aplay, ffplay, mpv…): it plays what the program
    // that started it asks for, so its sound is that program's, for one run.
    static bool isCommandLinePlayer(std::optional<std::string_view> path);
    // The system sounds: the event-sound player's process, or a process whose streams are all
    // event sounds (the audio system says so).
    static bool isSystemSoundServer(std::optional<std::string_view> path, bool playsOnlyEventSounds = false);
    static bool isSharedSoundProcess(std::optional<std::string_view> path, bool playsOnlyEventSounds = false);
    // The process-scoped identifier of a command-line player or of the system sounds.
    static std::optional<std::string> transientSourceID(std::optional<std::string_view> path,
                                                        std::uint32_t pid, std::uint64_t startTime,
                                                        std::uint32_t processObject,
                                                        bool playsOnlyEventSounds = false);

    // The identifier of a helper process (one with no application identity of its own) while
    // the application it is claimed for is not proved; nothing when any part is unknown.
    static std::optional<std::string> helperSourceID(std::uint32_t pid, std::uint64_t startTime,
                                                     std::uint32_t processObject);

    // "." and ".." resolved, repeated and trailing separators removed; "/" stays "/". Relative
    // paths stay relative ("" for one that resolves to nothing).
    static std::string standardizedPath(std::string_view path);
};

}  // namespace tonlark
