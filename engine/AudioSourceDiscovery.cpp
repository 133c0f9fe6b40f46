/*
 * Builds the list of playing sources in one round over the audio system's process objects. For
 * each object it gathers the process's facts, decides whose sound it is, leaves out this program
 * itself, and merges the resulting source with an earlier one of the same identifier; sorting
 * comes last. The pid and start time together name a run, and they are read again before a process
 * is joined to an application or named by its pid. The path and sort-key memories are changed by
 * const methods: entries are marked as they are used, then the unmarked ones are swept.
 */
#include "engine/AudioSourceDiscovery.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "core/AppIdentity.h"
#include "core/PathText.h"
#include "engine/UnlessFailed.h"
#include "engine/render/ProcessInfo.h"
#include "platform/defaults/StandardFolders.h"
#include "platform/proc/CurrentProcess.h"
#include "platform/text/Text.h"

namespace tonlark {
namespace {

// Counts the ancestors examined, not the process the walk starts from.
constexpr std::size_t ancestorLimit = 12;

// Accepts a path whose last parts do not exist. On an error the path comes back as given, so
// comparisons still work on the plain text.
std::string symlinksResolved(const std::string& path) {
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

// Makes a failed read an empty optional, so playingProcess can skip or tolerate a process that
// goes away in the middle of a round.
std::optional<std::uint32_t> readUInt32(const AudioHardware& hardware, AudioObjectID object,
                                        std::uint32_t selector) {
    return unlessFailed([&] { return hardware.readUInt32Property(object, selector); });
}

std::optional<std::string> readString(const AudioHardware& hardware, AudioObjectID object,
                                      std::uint32_t selector) {
    return unlessFailed([&] { return hardware.readStringProperty(object, selector); });
}

// Drops the entries the round did not see and starts the next round with none seen.
template <typename Memory>
void forgetUnseen(Memory& memory) {
    // The exchange tests the mark and clears it in one step, so each survivor starts the next
    // round unseen. erase returns the following iterator, which is why only the kept branch
    // advances.
    for (auto it = memory.begin(); it != memory.end();) {
        if (std::exchange(it->second.seen, false))
            ++it;
        else
            it = memory.erase(it);
    }
}

// The view borrows the characters of s, so it must not outlive the optional passed in.
std::optional<std::string_view> view(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return std::string_view(*s);
}

}  // namespace

AudioSourceDiscovery::Environment AudioSourceDiscovery::Environment::current() {
    Environment environment;
    environment.ownPID = CurrentProcess::id();
    environment.ownExecutablePath = CurrentProcess::executablePath();
    environment.androidSDKRoot = (StandardFolders::home() / "Library/Android/sdk").string();
    return environment;
}

AudioSourceDiscovery::AudioSourceDiscovery(const AudioHardware& hardware, const Workspace& workspace,
                                           HelperOwnership& ownership, Environment environment)
    : hardware_(hardware),
      workspace_(workspace),
      ownership_(ownership),
      environment_(std::move(environment)) {}

// The identifier must not be empty because it becomes the source's id when a helper is joined to
// this application.
bool AudioSourceDiscovery::isEligibleRunningApp(const RunningApplication& app) {
    return app.activationPolicy == ActivationPolicy::regular && app.bundleIdentifier && !app.bundleIdentifier->empty();
}

std::string AudioSourceDiscovery::playerDetail(std::string_view player, std::string_view applicationName,
                                               std::int32_t pid) {
    return std::string(player) + " · PID " + std::to_string(pid) +
           " · App in process ancestry: " + std::string(applicationName) +
           ". The original requester may differ.";
}

// Sorts light entries that point into the map and the key memory instead of moving whole sources
// about. Neither container relocates its elements when others are added, so the pointers hold
// until the sources are moved out at the end.
std::vector<AudioSource> AudioSourceDiscovery::sortedSources(
    std::map<std::string, AudioSource> sources) const {
    struct Entry final {
        const std::string* key;
        AudioSource* source;
    };
    std::vector<Entry> entries;
    entries.reserve(sources.size());
    for (auto& [id, source] : sources) {
        std::sort(source.processes.begin(), source.processes.end());
        // The sort key is computed only for a name not remembered from the last round; sources
        // that share a name share one key.
        auto [found, added] = sortKeys_.try_emplace(source.name);
        if (added) found->second.key = text::naturalSortKey(source.name);
        found->second.seen = true;
        entries.push_back({&found->second.key, &source});
    }
    // Sweeping while entries points into sortKeys_ works because every key it refers to was just
    // marked seen, and erasing the others does not move these.
    forgetUnseen(sortKeys_);
    // Names that are the same are ordered by identifier, so the list keeps its order from one
    // round to the next.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (const int byName = a.key->compare(*b.key); byName != 0) return byName < 0;
        return a.source->id < b.source->id;
    });
    std::vector<AudioSource> list;
    list.reserve(entries.size());
    for (const Entry& entry : entries) list.push_back(std::move(*entry.source));
    return list;
}

// The factor is odd, so distinct start times stay distinct after the wrapping multiplication. The
// pid goes through an unsigned cast because sign extension of a negative one would flip the upper
// 32 bits as well.
std::size_t AudioSourceDiscovery::RunHash::operator()(const Run& run) const noexcept {
    return std::hash<std::uint64_t>()(run.second * 0x9E3779B97F4A7C15ull ^
                                      static_cast<std::uint32_t>(run.first));
}

// Climbs one parent at a time. Each parent's start time is taken before the workspace is asked
// about it, then the link and the start time are read again, so a name is used only if the pid
// meant the same run on both sides of the lookup.
std::optional<std::string> AudioSourceDiscovery::appInProcessAncestry(std::int32_t pid,
                                                                      std::uint64_t startTime) const {
    std::unordered_set<std::int32_t> visited{pid};
    std::int32_t current = pid;
    for (std::size_t examined = 0; examined < ancestorLimit; ++examined) {
        const std::int32_t parent = parentProcessID(current);
        // Pid 1 and below end the chain, since init is nobody's launcher. The visited set stops a
        // walk that pid reuse has bent into a loop.
        if (parent <= 1 || visited.contains(parent)) return std::nullopt;
        visited.insert(parent);
        const std::uint64_t parentStart = processStartTime(parent);
        // Without a start time there is nothing to compare after the lookup.
        if (parentStart == 0) return std::nullopt;

        const auto app = workspace_.runningApplication(parent);
        const bool identified = app && app->bundleIdentifier && !app->bundleIdentifier->empty();
        // The chain only counts while every link is still the run it was.
        const bool sameParent = parentProcessID(current) == parent;
        const bool sameParentRun = processStartTime(parent) == parentStart;
        // The starting process is checked too: if its pid has been reused, these ancestors belong
        // to some other process. The display name is preferred and the bundle identifier stands in
        // for it.
        if (identified && sameParent && sameParentRun && processStartTime(pid) == startTime)
            return app->localizedName ? *app->localizedName : *app->bundleIdentifier;
        if (!sameParent || !sameParentRun) return std::nullopt;
        current = parent;
    }
    return std::nullopt;
}

// The eligible running applications, in the workspace's order: those that may host a helper.
struct AudioSourceDiscovery::Applications final {
    std::vector<RunningApplication> eligible;
};

// What a playing process object says about itself.
struct AudioSourceDiscovery::PlayingProcess final {
    AudioObjectID object = kAudioNoObject;
    // The pid as the audio system gave it, kept beside the signed form so that isSameRun can
    // compare the same value again.
    std::uint32_t pidValue = 0;
    std::int32_t pid = 0;
    std::optional<RunningApplication> app;  // the running application of the pid
    std::optional<std::string> audioBundleID;
    std::optional<std::string> path;
    // Stays 0 until discoverAudioSources fills it in after playingProcess returns; a process still
    // at 0 gets no host.
    std::uint64_t startTime = 0;
    bool eventSounds = false;  // every stream it plays is an event sound
};

// Whose sound a process is.
struct AudioSourceDiscovery::Attribution final {
    std::optional<std::string> appID;         // the application identity, its own or its host's
    bool hadAppID = false;                    // an application identity of its own, not a host's
    std::optional<RunningApplication> host;   // the application a helper joined
    // Considered only when no application identity was found and the process is still the same
    // run; it stands for that run, not for an application.
    std::optional<std::string> processScopedID;
    std::optional<std::string> helperID;      // a helper's own identifier, while it has a claimed host
    std::optional<std::string> appBundleID;
};

AudioSourceDiscovery::Applications AudioSourceDiscovery::eligibleApplications() const {
    Applications apps;
    for (auto& app : workspace_.runningApplications())
        if (isEligibleRunningApp(app)) apps.eligible.push_back(std::move(app));
    return apps;
}

// Asks the questions that can rule a process out as early as it can, so our own process and silent
// ones cost neither a workspace lookup nor a path read. The start time is left to the caller.
std::optional<AudioSourceDiscovery::PlayingProcess> AudioSourceDiscovery::playingProcess(
    AudioObjectID object) const {
    PlayingProcess p;
    p.object = object;
    const auto pidValue = readUInt32(hardware_, object, AudioSelector::processPID);
    if (!pidValue) return std::nullopt;
    p.pidValue = *pidValue;
    p.pid = static_cast<std::int32_t>(*pidValue);
    if (p.pid == environment_.ownPID) return std::nullopt;
    // An empty optional also differs from 1, so a process whose state cannot be read counts as
    // silent.
    if (readUInt32(hardware_, object, AudioSelector::processIsRunningOutput) != 1u) return std::nullopt;
    p.app = workspace_.runningApplication(p.pid);
    p.audioBundleID = readString(hardware_, object, AudioSelector::processBundleID);
    // Catches further processes of this program, which have another pid than ownPID.
    if (AppIdentity::isOwnApp(view(p.audioBundleID))) return std::nullopt;
    p.path = AudioHardware::processPath(p.pid);
    // A failed read gives false, so the process is then not taken for one that plays event sounds
    // only.
    p.eventSounds = readUInt32(hardware_, object, AudioSelector::processPlaysOnlyEventSounds) == 1u;
    return p;
}

// Returns a claim, not a verdict: attribute still has to ask ownership_ before the helper is
// joined to the application returned here.
std::optional<RunningApplication> AudioSourceDiscovery::claimedHost(const PlayingProcess& p,
                                                                    const Applications& apps) const {
    // Command-line players, the event sounds and the emulator are sources of their own kind,
    // never helpers.
    if (AppIdentity::isSharedSoundProcess(view(p.path), p.eventSounds) ||
        AppIdentity::isAndroidEmulator(view(p.path), environment_.androidSDKRoot))
        return std::nullopt;
    // An unknown start time leaves nothing to tell this run from a later one with the same pid.
    if (p.startTime == 0) return std::nullopt;
    const auto place = HelperOwnership::Place::of(p.pid);
    // The proof is the outer loop, so every application is tried for a sandbox match before a unit
    // match is considered for any of them.
    for (const auto proof : {HelperOwnership::Proof::sandbox, HelperOwnership::Proof::unit}) {
        for (const auto& app : apps.eligible) {
            if (app.processIdentifier == p.pid || !app.bundleIdentifier) continue;
            // Only an application of the claimed id can pass; the others' places are not read.
            if (!HelperOwnership::proves(proof, place, place, *app.bundleIdentifier)) continue;
            if (HelperOwnership::proves(proof, place, HelperOwnership::Place::of(app.processIdentifier),
                                        *app.bundleIdentifier))
                return app;
        }
    }
    // Reached only when neither proof fits an eligible application. Ancestors are looked up in the
    // workspace afresh, so they must pass the eligibility test here.
    for (const auto& run : HelperOwnership::ancestors(p.pid, p.startTime, place.group)) {
        auto app = workspace_.runningApplication(run.pid);
        if (app && isEligibleRunningApp(*app)) return app;
    }
    return std::nullopt;
}

// The three reads cover different changes: a reused pid shows in the start time, a process object
// now standing for another process in its pid, and an exec, which keeps pid and start time, in the
// path. A failed pid read counts as a change.
bool AudioSourceDiscovery::isSameRun(const PlayingProcess& p) const {
    // Only a process that is still the same run may be named by its pid.
    return processStartTime(p.pid) == p.startTime &&
           readUInt32(hardware_, p.object, AudioSelector::processPID) == p.pidValue &&
           AudioHardware::processPath(p.pid) == p.path;
}

// Tries identities from strongest to weakest: the process's own application, a host with proven
// ownership, then an identifier for this run alone. If the run changed meanwhile, everything stays
// empty and describe falls back to a monitor-only "pid:" source.
AudioSourceDiscovery::Attribution AudioSourceDiscovery::attribute(const PlayingProcess& p, const Applications& apps,
                                                                  const std::set<std::string>& keepingIDs) const {
    Attribution a;
    // The system sounds are everyone's, whoever plays them.
    if (p.app && p.app->bundleIdentifier && !p.app->bundleIdentifier->empty() &&
        !AppIdentity::isSystemSoundServer(view(p.path), p.eventSounds))
        a.appID = p.app->bundleIdentifier;
    // Has to be taken before a host can fill in appID, because afterwards the two cases look the
    // same.
    a.hadAppID = a.appID.has_value();
    if (!a.appID) {
        // Only a process that is still the run it was may be joined or named by its pid.
        if (!isSameRun(p)) return a;
        a.host = claimedHost(p, apps);
        if (a.host)
            a.helperID = AppIdentity::helperSourceID(static_cast<std::uint32_t>(p.pid), p.startTime, p.object);
        // helperID is set only when a host was found, so testing it first also guards the
        // dereference of a.host. A helper in keepingIDs is settled before ownership is asked
        // about. helperID outlives the reset and names the process below.
        if (!a.helperID || keepingIDs.contains(*a.helperID) || !ownership_.isOwned(p.pid, *a.host))
            a.host.reset();
        else
            a.appID = a.host->bundleIdentifier;
    }
    if (!a.appID) {
        // A helper with a claimed but unproven host keeps its helper identifier, the same one a
        // caller can pass back in keepingIDs.
        a.processScopedID = a.helperID ? a.helperID
                                       : AppIdentity::transientSourceID(view(p.path), static_cast<std::uint32_t>(p.pid),
                                                                        p.startTime, p.object, p.eventSounds);
    }
    a.appBundleID = a.appID;
    return a;
}

// Needs p.path to hold a value, which isThisProgram tests first. The reference points into
// resolvedPaths_ and stays valid until the sweep at the end of the round, even if other runs are
// added.
const std::string& AudioSourceDiscovery::resolvedPath(const PlayingProcess& p) const {
    ResolvedPath& entry = resolvedPaths_[Run(p.pid, p.startTime)];
    // A run keeps its executable; a path that changed anyway (an unknown start time, an exec)
    // is resolved again.
    if (entry.resolved.empty() || entry.path != *p.path) {
        entry.path = *p.path;
        entry.resolved = symlinksResolved(*p.path);
    }
    entry.seen = true;
    return entry.resolved;
}

bool AudioSourceDiscovery::isThisProgram(const PlayingProcess& p, const Attribution& a,
                                         const std::optional<std::string>& ownExecutable) const {
    // appBundleID may come from the host, so a helper joined to this program is left out as well.
    // This test also spares resolving the path when the identity already settles it.
    if (AppIdentity::isOwnApp(view(a.appBundleID))) return true;
    // Links are resolved on both sides, so a copy started through a symbolic link still matches.
    return p.path && ownExecutable && resolvedPath(p) == *ownExecutable;
}

// Turns facts and attribution into one source holding a single process object. The emulator and
// system sounds get fixed names; the rest are named after the best identity known.
AudioSource AudioSourceDiscovery::describe(const PlayingProcess& p, const Attribution& a) const {
    const bool systemSounds = !a.appID && AppIdentity::isSystemSoundServer(view(p.path), p.eventSounds);
    const bool emulator = !a.appID && AppIdentity::isAndroidEmulator(view(p.path), environment_.androidSDKRoot);

    AudioSource source;
    // The identifier decides what merge joins: processes of one application share its bundle
    // identifier. The last resort combines pid and start time, so pid 4242 started at 98765 gives
    // "pid:4242:98765", and a later process with that pid gets a different one.
    if (a.appBundleID && !a.appBundleID->empty())
        source.id = *a.appBundleID;
    else if (a.processScopedID)
        source.id = *a.processScopedID;
    else
        source.id = "pid:" + std::to_string(p.pidValue) + ":" + std::to_string(p.startTime);

    const std::string pidText = std::to_string(p.pid);
    if (emulator) {
        source.name = "Android Emulator";
        source.detail = "Android Emulator · " + std::string(path::lastComponent(*p.path)) + " · PID " + pidText +
                        ". Standalone emulator audio is monitor-only.";
    } else if (systemSounds) {
        source.name = "System Sounds";
        source.detail = "Shared system audio · PID " + pidText +
                        ". Control affects all sounds from this service; individual requesting apps cannot be "
                        "identified.";
    } else {
        // The host comes first so that a helper appears under its application's name. After that
        // come the process's own display name, its bundle identifier and its executable's name;
        // with none of these, pid 4242 is shown as "Audio process 4242".
        if (a.host && a.host->localizedName)
            source.name = *a.host->localizedName;
        else if (a.host && a.host->bundleIdentifier)
            source.name = *a.host->bundleIdentifier;
        else if (p.app && p.app->localizedName)
            source.name = *p.app->localizedName;
        else if (a.appID)
            source.name = *a.appID;
        else if (auto executable = AppIdentity::executableName(view(p.path)))
            source.name = *executable;
        else
            source.name = "Audio process " + pidText;

        // processScopedID is set only without an application identity, so none of these branches
        // applies to an attributed application and its detail stays empty. The player test
        // precedes the helper test because a player's detail names its launcher.
        if (a.processScopedID && AppIdentity::isCommandLinePlayer(view(p.path))) {
            if (const auto launcher = appInProcessAncestry(p.pid, p.startTime))
                source.detail = playerDetail(source.name, *launcher, p.pid);
            else
                source.detail = source.name + " · PID " + pidText + ". Launching app could not be identified.";
        } else if (a.processScopedID && a.helperID) {
            // The host was dropped in this case, so the text names the helper's own executable and
            // not the application it claims.
            source.detail = AppIdentity::executableName(view(p.path)).value_or(source.name) + " · PID " + pidText +
                            ". Only this running helper will be controlled. Its app could "
                            "not be verified.";
        } else if (!a.appID) {
            std::string text = source.name + " · PID " + pidText;
            if (p.audioBundleID && !p.audioBundleID->empty()) text += " · " + *p.audioBundleID;
            source.detail = text + ". Tonlark couldn’t verify an app or a supported process for this audio.";
        }
    }

    // Without a host, an appID is the process's own, so p.app supplies the icon. A process with no
    // identity gets none, even if the workspace knows an icon for it.
    if (a.host)
        source.iconName = a.host->iconName;
    else if (a.appID && p.app)
        source.iconName = p.app->iconName;
    source.processes = {p.object};
    source.fallbackSymbol = std::string(emulator ? emulatorSymbol : systemSounds ? systemSoundsSymbol : appSymbol);
    // False only when attribution found neither a host, nor a run identifier, nor an identity of
    // the process's own, for example because the run changed while it was being examined.
    source.canControl = a.host.has_value() || a.processScopedID.has_value() || a.hadAppID;
    return source;
}

void AudioSourceDiscovery::merge(std::map<std::string, AudioSource>& sources, AudioSource source) {
    // A later process joins the source of the same identifier; the first one's name, icon and
    // detail stay, and the source is controllable only when every process is.
    if (auto it = sources.find(source.id); it != sources.end()) {
        // front() is valid because describe gives each new source exactly one process object.
        it->second.processes.push_back(source.processes.front());
        it->second.canControl = it->second.canControl && source.canControl;
    } else {
        // The key is copied out first because the source itself is moved into the map.
        std::string id = source.id;
        sources.emplace(std::move(id), std::move(source));
    }
}

std::vector<AudioSource> AudioSourceDiscovery::discoverAudioSources(const std::set<std::string>& keepingIDs) const {
    // Read once per round, so all processes are matched against the same list of applications.
    const Applications apps = eligibleApplications();
    // The only audio read here whose failure ends the round; it throws before any entry has been
    // marked or swept, so both memories stay as they were.
    const auto objects =
        hardware_.readAudioObjectIDs(kAudioSystemObject, AudioSelector::processObjectList, AudioScope::global);
    const std::optional<std::string> ownExecutable =
        environment_.ownExecutablePath ? std::optional(symlinksResolved(*environment_.ownExecutablePath))
                                       : std::nullopt;

    std::map<std::string, AudioSource> sources;
    for (const AudioObjectID object : objects) {
        auto process = playingProcess(object);
        if (!process) continue;
        // Must be set before attribute runs: left at 0 it would fail isSameRun for any process
        // whose start time can be read, and the process would become monitor only.
        process->startTime = processStartTime(process->pid);
        const Attribution attribution = attribute(*process, apps, keepingIDs);
        if (isThisProgram(*process, attribution, ownExecutable)) continue;
        merge(sources, describe(*process, attribution));
    }
    // Has to follow the loop, since resolvedPath marks its entries there; an earlier sweep would
    // drop paths still in use.
    forgetUnseen(resolvedPaths_);
    return sortedSources(std::move(sources));
}

}  // namespace tonlark
