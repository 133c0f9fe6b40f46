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

constexpr std::string_view graphicsAndMediaSuffix = " Graphics and Media";
constexpr std::size_t ancestorLimit = 12;

// The bundle's file name: "zoom.us.app" gives "zoom.us".
std::string bundleFileName(std::string_view bundlePath) {
    return std::string(path::withoutExtension(path::lastComponent(bundlePath)));
}

std::string symlinksResolved(const std::string& path) {
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

std::optional<std::uint32_t> readUInt32(const AudioHardware& hardware, AudioObjectID object,
                                        std::uint32_t selector) {
    return unlessFailed([&] { return hardware.readUInt32Property(object, selector); });
}

std::optional<std::string> readString(const AudioHardware& hardware, AudioObjectID object,
                                      std::uint32_t selector) {
    return unlessFailed([&] { return hardware.readStringProperty(object, selector); });
}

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
                                           WebKitOwnership& ownership, Environment environment)
    : hardware_(hardware),
      workspace_(workspace),
      ownership_(ownership),
      environment_(std::move(environment)) {}

bool AudioSourceDiscovery::isEligibleRunningApp(const RunningApplication& app) {
    const bool policy = app.activationPolicy == ActivationPolicy::regular ||
                        app.bundleIdentifier == AppIdentity::playwrightBundleIdentifier;
    return policy && app.bundleIdentifier && app.bundlePath &&
           path::extension(path::lastComponent(*app.bundlePath)) == "app";
}

std::string AudioSourceDiscovery::afplayDetail(std::string_view applicationName, std::int32_t pid) {
    return "afplay · PID " + std::to_string(pid) +
           " · App in process ancestry: " + std::string(applicationName) +
           ". The original requester may differ.";
}

std::vector<AudioSource> AudioSourceDiscovery::sortedSources(std::map<std::string, AudioSource> sources) {
    std::vector<AudioSource> list;
    list.reserve(sources.size());
    for (auto& [id, source] : sources) {
        std::sort(source.processes.begin(), source.processes.end());
        list.push_back(std::move(source));
    }
    // Names that are the same are ordered by identifier, so the list keeps its order from one
    // round to the next.
    std::sort(list.begin(), list.end(), [](const AudioSource& a, const AudioSource& b) {
        const auto byName = text::compareNatural(a.name, b.name);
        if (byName != 0) return byName < 0;
        return a.id < b.id;
    });
    return list;
}

std::optional<std::string> AudioSourceDiscovery::appInProcessAncestry(std::int32_t pid,
                                                                      std::uint64_t startTime) const {
    std::unordered_set<std::int32_t> visited{pid};
    std::int32_t current = pid;
    for (std::size_t examined = 0; examined < ancestorLimit; ++examined) {
        const std::int32_t parent = parentProcessID(current);
        if (parent <= 1 || visited.contains(parent)) return std::nullopt;
        visited.insert(parent);
        const std::uint64_t parentStart = processStartTime(parent);
        if (parentStart == 0) return std::nullopt;

        const auto app = workspace_.runningApplication(parent);
        const auto url = AppIdentity::appBundleURL(app ? view(app->bundlePath) : std::nullopt,
                                                   app ? view(app->executablePath) : std::nullopt,
                                                   view(AudioHardware::processPath(parent)));
        // The chain only counts while every link is still the run it was.
        const bool sameParent = parentProcessID(current) == parent;
        const bool sameParentRun = processStartTime(parent) == parentStart;
        if (url && sameParent && sameParentRun && processStartTime(pid) == startTime) {
            if (app && app->localizedName) return app->localizedName;
            return bundleFileName(*url);
        }
        if (!sameParent || !sameParentRun) return std::nullopt;
        current = parent;
    }
    return std::nullopt;
}

std::vector<AudioSource> AudioSourceDiscovery::discoverAudioSources(
    const std::set<std::string>& keepingIDs) const {
    std::vector<RunningApplication> eligible;
    for (auto& app : workspace_.runningApplications())
        if (isEligibleRunningApp(app)) eligible.push_back(std::move(app));
    std::vector<AppIdentity::Candidate> candidates;
    for (const auto& app : eligible)
        if (app.bundleIdentifier && app.localizedName)
            candidates.push_back({*app.bundleIdentifier, *app.localizedName});

    const auto objects = hardware_.readAudioObjectIDs(kAudioSystemObject, AudioSelector::processObjectList,
                                                      AudioScope::global);
    const std::optional<std::string> ownExecutable =
        environment_.ownExecutablePath ? std::optional(symlinksResolved(*environment_.ownExecutablePath))
                                       : std::nullopt;

    std::map<std::string, AudioSource> sources;
    for (const AudioObjectID object : objects) {
        const auto pidValue = readUInt32(hardware_, object, AudioSelector::processPID);
        if (!pidValue) continue;
        const auto pid = static_cast<std::int32_t>(*pidValue);
        if (pid == environment_.ownPID) continue;
        if (readUInt32(hardware_, object, AudioSelector::processIsRunningOutput) != 1u) continue;

        const auto app = workspace_.runningApplication(pid);
        const auto audioBundleID = readString(hardware_, object, AudioSelector::processBundleID);
        if (AppIdentity::isOwnApp(view(audioBundleID))) continue;
        const auto path = AudioHardware::processPath(pid);

        auto appURL = AppIdentity::appBundleURL(app ? view(app->bundlePath) : std::nullopt,
                                                app ? view(app->executablePath) : std::nullopt, view(path));
        const bool hadAppURL = appURL.has_value();

        // A helper outside any bundle may still name its browser: "<browser> Graphics and Media".
        std::optional<RunningApplication> host;
        if (!appURL) {
            const auto helperName = app ? app->localizedName : std::nullopt;
            const auto candidate =
                AppIdentity::webKitHostCandidate(view(audioBundleID), view(helperName), candidates);
            if (candidate && helperName) {
                for (const auto& e : eligible) {
                    if (e.bundleIdentifier == *candidate &&
                        e.localizedName.value_or("") + std::string(graphicsAndMediaSuffix) == *helperName) {
                        host = e;
                        break;
                    }
                }
            }
        }

        const std::uint64_t startTime = processStartTime(pid);
        // Only a process that is still the same run may be named by its pid.
        bool identityHolds = true;
        if (!appURL) {
            identityHolds = processStartTime(pid) == startTime &&
                            readUInt32(hardware_, object, AudioSelector::processPID) == *pidValue &&
                            AudioHardware::processPath(pid) == path;
        }

        std::optional<std::string> processScopedID;
        std::optional<std::string> webKitID;
        std::optional<std::string> appBundleID;
        bool bundleIDFromHost = false;
        if (!identityHolds) {
            host.reset();
        } else {
            webKitID = AppIdentity::webKitHelperSourceID(view(audioBundleID), view(path),
                                                         static_cast<std::uint32_t>(pid), startTime, object);
            if (webKitID && keepingIDs.contains(*webKitID)) {
                host.reset();
            } else if (webKitID && host) {
                if (ownership_.isOwned(pid, *host, view(audioBundleID)))
                    appURL = host->bundlePath;
                else
                    host.reset();
            } else {
                host.reset();
            }
            if (!appURL) {
                processScopedID = webKitID
                                      ? webKitID
                                      : AppIdentity::transientSourceID(
                                            view(path), static_cast<std::uint32_t>(pid), startTime, object);
            }
            if (host && host->bundleIdentifier) {
                appBundleID = host->bundleIdentifier;
                bundleIDFromHost = true;
            }
        }
        if (!bundleIDFromHost && appURL) {
            const auto bundle = workspace_.bundle(*appURL);
            if (bundle) appBundleID = bundle->bundleIdentifier;
        }

        if (AppIdentity::isOwnApp(view(appBundleID))) continue;
        if (path && ownExecutable && symlinksResolved(*path) == *ownExecutable) continue;

        const bool systemSounds = !appURL && AppIdentity::isSystemSoundServer(view(path));
        const bool emulator =
            !appURL && AppIdentity::isAndroidEmulator(view(path), environment_.androidSDKRoot);

        std::string id;
        if (appBundleID && !appBundleID->empty())
            id = *appBundleID;
        else if (processScopedID)
            id = *processScopedID;
        else
            id = "pid:" + std::to_string(*pidValue) + ":" + std::to_string(startTime);

        const std::string pidText = std::to_string(pid);
        std::string name;
        std::optional<std::string> detail;
        if (emulator) {
            name = "Android Emulator";
            detail = "Android Emulator · " + std::string(path::lastComponent(*path)) + " · PID " + pidText +
                     ". Standalone emulator audio is monitor-only.";
        } else if (systemSounds) {
            name = "System Sounds";
            detail = "Shared system audio · PID " + pidText +
                     ". Control affects all sounds from this service; individual requesting apps cannot be "
                     "identified.";
        } else {
            if (host && host->localizedName)
                name = *host->localizedName;
            else if (!appURL) {
                if (app && app->localizedName)
                    name = *app->localizedName;
                else if (auto executable = AppIdentity::executableName(view(path)))
                    name = *executable;
                else
                    name = "Audio process " + pidText;
            } else {
                name = bundleFileName(*appURL);
            }

            if (processScopedID && path == AppIdentity::afplayPath) {
                if (const auto launcher = appInProcessAncestry(pid, startTime))
                    detail = afplayDetail(*launcher, pid);
                else
                    detail = "afplay · PID " + pidText + ". Launching app could not be identified.";
            } else if (processScopedID && webKitID) {
                detail = "WebKit · PID " + pidText +
                         ". Only this running helper will be controlled. Its app could "
                         "not be verified.";
            } else if (!appURL && audioBundleID == AppIdentity::webKitGPUBundleIdentifier) {
                detail = startTime != 0
                             ? "Tonlark couldn’t verify the WebKit executable and its audio process."
                             : "macOS didn’t provide a start time for this WebKit process. Tonlark can’t "
                               "track it safely.";
            } else if (!appURL) {
                std::string text = name + " · PID " + pidText;
                if (audioBundleID && !audioBundleID->empty()) text += " · " + *audioBundleID;
                detail = text + ". Tonlark couldn’t verify an app or a supported process for this audio.";
            }
        }

        const bool canControl = host.has_value() || processScopedID.has_value() || hadAppURL;
        const std::string_view symbol = emulator       ? emulatorSymbol
                                        : systemSounds ? systemSoundsSymbol
                                                       : appSymbol;
        if (auto it = sources.find(id); it != sources.end()) {
            it->second.processes.push_back(object);
            it->second.canControl = it->second.canControl && canControl;
        } else {
            sources.emplace(id, AudioSource{id,
                                            std::move(name),
                                            appURL,
                                            {object},
                                            std::string(symbol),
                                            canControl,
                                            std::move(detail)});
        }
    }
    return sortedSources(std::move(sources));
}

}  // namespace tonlark
