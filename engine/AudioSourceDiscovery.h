#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/AudioHardware.h"
#include "engine/HelperOwnership.h"
#include "platform/workspace/Workspace.h"

namespace tonlark {

// One audio source as the user sees it: an application, or one process run where no
// application can be named safely.
struct AudioSource final {
    std::string id;    // the source identifier: a bundle identifier or a "pid:" identifier
    std::string name;  // the display name
    // The application's icon: a name in the icon theme or an absolute image path; nothing for
    // sources that are no application (command-line players, system sounds, the emulator,
    // unverified helpers and other bare processes) and applications that name none.
    std::optional<std::string> iconName;
    std::vector<AudioObjectID> processes;  // the process objects whose sound it is, ascending
    std::string fallbackSymbol;            // the icon without an application: "app", "bell.fill", "iphone"
    bool canControl = false;               // false: monitor only
    std::optional<std::string> detail;     // why an unusual source is shown as it is

    friend bool operator==(const AudioSource&, const AudioSource&) = default;
};

// Turns the audio system's playing processes into audio sources: a process with no application
// identity of its own is joined to the application it runs as (its Flatpak instance, the unit
// the desktop launched it in, else its nearest ancestor that is an application) once that is
// proved; everything that cannot be verified stays visible as a source of its own. Every fact is read fresh on every call; only the helper
// ownership evidence survives between calls, with two memories that only spare work: each run's
// executable path with its links resolved (a run keeps its executable) and each name's collation
// key; both forget what the last round did not see. Main thread; never waits for an ownership
// check.
class AudioSourceDiscovery final {
public:
    // What discovery knows about the program itself and the user.
    struct Environment final {
        std::int32_t ownPID = 0;
        std::optional<std::string> ownExecutablePath;  // the main executable
        std::string androidSDKRoot;                    // the user's Android SDK folder
        // This process, and the SDK under the user's home folder ("Library/Android/sdk").
        static Environment current();
    };

    static constexpr std::string_view appSymbol = "app";
    static constexpr std::string_view systemSoundsSymbol = "bell.fill";
    static constexpr std::string_view emulatorSymbol = "iphone";

    // The objects must outlive the discovery.
    AudioSourceDiscovery(const AudioHardware& hardware, const Workspace& workspace,
                         HelperOwnership& ownership, Environment environment = Environment::current());

    // The sources playing right now, ordered by name (as people read names) and then by
    // identifier. A helper whose process-scoped identifier is in keepingIDs keeps it even when
    // its application could now be verified. Throws the AudioFailure of reading the process list.
    std::vector<AudioSource> discoverAudioSources(const std::set<std::string>& keepingIDs = {}) const;

    // The application that started a process (a command-line player's run), looking at most 12
    // ancestors up for one with an application identity; every step is checked against pid
    // reuse. Nothing when none can be named safely.
    std::optional<std::string> appInProcessAncestry(std::int32_t pid, std::uint64_t startTime) const;

    // An ordinary application with an application identity: one that may host a helper.
    static bool isEligibleRunningApp(const RunningApplication& application);
    // "<player> · PID <pid> · App in process ancestry: <application>. The original requester may differ."
    static std::string playerDetail(std::string_view player, std::string_view applicationName, std::int32_t pid);

private:
    // The steps of discovery, one process object at a time.
    struct Applications;
    struct PlayingProcess;
    struct Attribution;
    Applications eligibleApplications() const;
    // The process object's facts, or nothing when it is skipped (unreadable, silent, ourselves).
    std::optional<PlayingProcess> playingProcess(AudioObjectID object) const;
    // The application a process with none of its own runs as, by the first proof that names one
    // (HelperOwnership); nothing when none does. Proves nothing by itself.
    std::optional<RunningApplication> claimedHost(const PlayingProcess& process, const Applications& apps) const;
    bool isSameRun(const PlayingProcess& process) const;
    Attribution attribute(const PlayingProcess& process, const Applications& apps,
                          const std::set<std::string>& keepingIDs) const;
    bool isThisProgram(const PlayingProcess& process, const Attribution& attribution,
                       const std::optional<std::string>& ownExecutable) const;
    AudioSource describe(const PlayingProcess& process, const Attribution& attribution) const;
    static void merge(std::map<std::string, AudioSource>& sources, AudioSource source);
    // The sources with their process lists ascending, ordered by name and then by identifier.
    std::vector<AudioSource> sortedSources(std::map<std::string, AudioSource> sources) const;
    // The process's executable path with its symbolic links resolved, remembered for its run.
    const std::string& resolvedPath(const PlayingProcess& process) const;

    // A process run: its pid and start time.
    using Run = std::pair<std::int32_t, std::uint64_t>;
    struct RunHash final {
        std::size_t operator()(const Run& run) const noexcept;
    };
    struct ResolvedPath final {
        std::string path;      // as the process table gave it
        std::string resolved;  // its links resolved
        bool seen = false;     // in the current round
    };
    struct SortKey final {
        std::string key;
        bool seen = false;
    };

    const AudioHardware& hardware_;
    const Workspace& workspace_;
    HelperOwnership& ownership_;
    Environment environment_;
    mutable std::unordered_map<Run, ResolvedPath, RunHash> resolvedPaths_;
    mutable std::unordered_map<std::string, SortKey> sortKeys_;  // by name
};

}  // namespace tonlark
