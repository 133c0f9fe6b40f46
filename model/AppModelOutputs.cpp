// Output devices, per-application routes, the system default output and the software master.

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "core/AppIdentity.h"
#include "core/EqualizerSettings.h"
#include "core/LimiterSettings.h"
#include "engine/AudioFailure.h"
#include "engine/OutputDevices.h"
#include "engine/ProcessMonitor.h"
#include "engine/render/RenderState.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"

namespace tonlark {

namespace {

// Keeps the model in step with the audio hardware: it rereads the devices and the system default,
// resolves each application's preferred route, and runs one monitor that applies the master gain
// to system output. A change of default stops all control first and then refreshes. The software
// master excludes the program's own processes and those of sessions that have a gain, and is
// rebuilt when that set changes. Failures end up as error or status text, and cleanupRequired_
// keeps the default output and the master from being changed further.
constexpr const char* disconnectedRouteText =
    "Preferred output is disconnected. Choose Follow system output or reconnect it";
constexpr const char* masterRunningStatus = "Controlling system output";
constexpr const char* masterUnavailablePrefix = "Unavailable: ";

}  // namespace

void AppModel::refreshOutputs() {
    // Taken before assign replaces outputs_, since the arrivals are the difference between the two
    // lists. With A before and A and B after, only B has arrived: applications routed to B are
    // unblocked, those routed to A stay as they were.
    std::set<std::string> previousUIDs;
    for (const OutputDevice& device : outputs_) previousUIDs.insert(device.uid);
    try {
        assign(outputs_, listOutputDevices(hardware_), &AppModel::outputsUpdated);

        // An application routed to a device that has just come back may be restored again.
        std::set<std::string> arrived;
        for (const OutputDevice& device : outputs_) {
            if (!previousUIDs.contains(device.uid)) arrived.insert(device.uid);
        }
        for (const auto& [app, uid] : mixer_->listening().routes) {
            if (arrived.contains(uid)) restoreBlocked_.erase(app);
        }

        const AudioObjectID device =
            hardware_.readUInt32Property(kAudioSystemObject, AudioSelector::defaultOutputDevice);
        handleDefaultOutputChange(device);
        assign(selectedOutput_, quint32(device), &AppModel::selectedOutputUpdated);
        assign(outputHasNativeVolume_, hasSettableOutputVolume(hardware_, device),
               &AppModel::outputHasNativeVolumeUpdated);

        // A default device that is missing from the list activates nothing, so the mixer keeps the
        // device it had.
        const auto active = std::find_if(outputs_.begin(), outputs_.end(),
                                         [&](const OutputDevice& output) { return output.id == device; });
        if (active != outputs_.end()) {
            // Copies: activating the device calls back into the model, which may refresh again.
            const std::string uid = active->uid;
            const std::string name = active->name;
            mixer_->activateDevice(uid, name);
        }
    } catch (const std::exception& failure) {
        // A failure ends the refresh where it happened; values assigned before it stay.
        setError(failureText(failure));
        setAudioErrorCode(failureStatus(failure));
    }
}

void AppModel::setDefaultOutput(AudioObjectID device) {
    stopAllControl();
    // When stopping leaves cleanup outstanding, the system default is not touched.
    if (cleanupRequired_) return;
    const AudioPropertyAddress address{AudioSelector::defaultOutputDevice, AudioScope::global,
                                       kAudioElementMain};
    const std::uint32_t value = device;
    const AudioStatus status =
        services_.audio->setPropertyData(kAudioSystemObject, address, sizeof(value), &value);
    if (status != AudioStatusCode::ok) {
        setError(AudioFailure("Change output", status, *services_.audio).errorDescription());
        return;
    }
    refreshOutputs();
}

// An application without a route gets the system default, read afresh. A route whose device is
// absent throws instead of falling back, so sound does not move to an output the user did not
// choose.
AudioObjectID AppModel::outputDeviceForApp(const std::string& id) const {
    const auto& routes = mixer_->listening().routes;
    if (const auto route = routes.find(id); route != routes.end()) {
        for (const OutputDevice& device : outputs_) {
            if (device.uid == route->second) return device.id;
        }
        throw AudioFailure(disconnectedRouteText, -1, false);
    }
    return hardware_.readUInt32Property(kAudioSystemObject, AudioSelector::defaultOutputDevice);
}

void AppModel::setRoute(ListeningSettings& settings, const std::string& id,
                        const std::optional<std::string>& uid) const {
    if (!uid) {
        settings.routes.erase(id);
        return;
    }
    settings.routes[id] = *uid;
    for (const OutputDevice& device : outputs_) {
        if (device.uid == *uid) {
            // The name is stored only while the device is listed, so a route to a disconnected
            // device keeps whatever name was saved earlier.
            settings.deviceNames[*uid] = device.name;
            break;
        }
    }
}

// Compares the current route with the previousRoutes_ snapshot. None to A, A to none and A to B
// count as changes; A to A and none to none do not.
bool AppModel::routePreferenceChanged(const std::string& id) const {
    const auto& routes = mixer_->listening().routes;
    const auto before = previousRoutes_.find(id);
    const auto now = routes.find(id);
    const bool hadRoute = before != previousRoutes_.end();
    const bool hasRoute = now != routes.end();
    if (hadRoute != hasRoute) return true;
    return hadRoute && before->second != now->second;
}

std::optional<AudioObjectID> AppModel::controlledOutput(const std::string& id) const {
    const auto session = monitors_.find(id);
    // No session means no controlled output, which differs from a session that reports none of its
    // own only in where the empty value comes from.
    if (session == monitors_.end()) return std::nullopt;
    return session->second->controlledOutput();
}

void AppModel::refreshDiscoveredOutputs() {
    if (!showsOutputSettings_) return;
    DiscoveredOutputs outputs;
    for (const AudioSource& source : discoveredSources_) {
        std::vector<AudioObjectID> devices;
        try {
            for (AudioObjectID process : source.processes) {
                const auto played =
                    hardware_.readAudioObjectIDs(process, AudioSelector::processDevices, AudioScope::output);
                devices.insert(devices.end(), played.begin(), played.end());
            }
        } catch (const AudioFailure&) {
            continue;  // this source sits out the round; the others keep theirs
        }
        // The set merges devices shared by several processes: 41 from one and 41 and 52 from
        // another give 41 and 52. A source without devices gets no entry.
        if (!devices.empty()) outputs[source.id] = std::set<AudioObjectID>(devices.begin(), devices.end());
    }
    setDiscoveredOutputs(std::move(outputs), false);
}

// True as soon as one process outside the excluded set is running output on the selected device.
// Failures other than a vanished process reach the caller: updateSoftwareMaster blocks the master
// on them, while the tick keeps its health unchanged.
bool AppModel::outputIsActive(const std::set<AudioObjectID>& excluded) const {
    const auto processes = hardware_.readAudioObjectIDs(kAudioSystemObject, AudioSelector::processObjectList,
                                                        AudioScope::global);
    for (AudioObjectID process : processes) {
        if (excluded.contains(process)) continue;
        try {
            if (hardware_.readUInt32Property(process, AudioSelector::processIsRunningOutput) != 1) continue;
            const auto devices =
                hardware_.readAudioObjectIDs(process, AudioSelector::processDevices, AudioScope::output);
            if (std::find(devices.begin(), devices.end(), AudioObjectID(selectedOutput_)) != devices.end()) {
                return true;
            }
        } catch (const AudioFailure& failure) {
            if (failure.status() == AudioStatusCode::badObject) continue;  // it has just gone away
            throw;
        }
    }
    return false;
}

void AppModel::updateSoftwareMaster() {
    // A blocked master is not retried here; masterBlocked_ has to be cleared first.
    if (!enabled_ || !mixer_->listening().masterEnabled || cleanupRequired_ || masterBlocked_) return;
    try {
        const auto processes = hardware_.readAudioObjectIDs(
            kAudioSystemObject, AudioSelector::processObjectList, AudioScope::global);
        const std::int32_t ownPID = services_.discoveryEnvironment.ownPID;
        const auto readPID = [&](AudioObjectID process) {
            return static_cast<std::int32_t>(
                hardware_.readUInt32Property(process, AudioSelector::processPID));
        };

        // The program's own process objects: by pid, else by bundle identifier. A process that
        // went away since the list was read is skipped, as the output probe does.
        std::vector<AudioObjectID> own;
        for (AudioObjectID process : processes) {
            std::int32_t pid = 0;
            try {
                pid = readPID(process);
            } catch (const AudioFailure& failure) {
                if (failure.status() == AudioStatusCode::badObject) continue;
                throw;
            }
            if (pid == ownPID) {
                own.push_back(process);
                continue;
            }
            // Stays empty when the identifier is blank or cannot be read, so such a process is
            // judged without one.
            std::optional<std::string> bundleID;
            try {
                std::string text = hardware_.readStringProperty(process, AudioSelector::processBundleID);
                if (!text.empty()) bundleID = std::move(text);
            } catch (const AudioFailure&) {
            }
            if (AppIdentity::isOwnApp(bundleID)) own.push_back(process);
        }
        // A bundle match alone is not enough. At least one collected process must still report
        // this program's pid, or the master does not start.
        const bool ownConfirmed = std::any_of(own.begin(), own.end(), [&](AudioObjectID process) {
            try {
                return readPID(process) == ownPID;
            } catch (const AudioFailure&) {
                return false;
            }
        });
        if (!ownConfirmed) throw AudioFailure("Could not exclude Tonlark from master playback", -1);

        std::set<AudioObjectID> exclusions(own.begin(), own.end());
        for (const auto& [id, session] : monitors_) {
            // Sessions with a gain already shape their applications' sound, so the master leaves
            // those processes out. Sessions that only meter have no gain and stay in the master.
            if (session->gain() != nullptr)
                exclusions.insert(session->processes().begin(), session->processes().end());
        }
        const bool active = outputIsActive(exclusions);

        // With the same exclusions the running monitor is kept and only its expectation of
        // callbacks is updated. If process 9 joins a set of 5 and 7, the sets differ and the
        // monitor is rebuilt.
        if (masterMonitor_ && exclusions == masterExclusions_) {
            if (masterHealth_) masterHealth_->setExpectsCallbacks(active, clock_.uptime());
            return;
        }
        // The old monitor has to go before a new one is made. This clears masterExclusions_, which
        // is why the new set is held in a local until the monitor exists.
        stopSoftwareMaster();
        if (cleanupRequired_) return;
        // Marked before the monitor is created, so the mark already stands if creation fails.
        if (sessionRecovery_) sessionRecovery_->markPending();
        const AudioObjectID device =
            hardware_.readUInt32Property(kAudioSystemObject, AudioSelector::defaultOutputDevice);
        ProcessMonitor::Options options;  // limiter and leveling off, a flat equaliser
        options.outputDevice = device;
        options.excludedProcesses = std::vector<AudioObjectID>(exclusions.begin(), exclusions.end());
        options.gain = mixer_->listening().master.gain();
        options.limiter =
            LimiterSettings(false, LimiterSettings::defaultCeilingDB, LimiterSettings::defaultReleaseMS);
        masterMonitor_ = makeMonitor(std::move(options));
        // Moved only now, after the options took their own copy of the processes.
        masterExclusions_ = std::move(exclusions);
        masterHealth_ = MasterPlaybackHealth(active, clock_.uptime());
        assign(masterStatus_, std::string(masterRunningStatus), &AppModel::masterStatusUpdated);
    } catch (const std::exception& failure) {
        // Runs before the block is set, so it can write the off status; the reason for the failure
        // is therefore assigned after it.
        stopSoftwareMaster();
        setMasterBlocked(true);
        if (const auto* audio = dynamic_cast<const AudioFailure*>(&failure);
            audio && audio->requiresRestart()) {
            requireCleanup(audio->operation());
        }
        assign(masterStatus_, masterUnavailablePrefix + failureText(failure), &AppModel::masterStatusUpdated);
        applyAllSettings();
        updateRecoveryMarker();
    }
}

void AppModel::stopSoftwareMaster() {
    // The session is moved out of the field before it stops, so the model no longer holds it as
    // the master while stop runs. A message from stop means cleanup is needed.
    if (MonitorPointer session = std::move(masterMonitor_)) {
        if (const auto message = session->stop()) requireCleanup(*message);
    }
    masterMonitor_.reset();
    masterExclusions_.clear();
    masterHealth_.reset();
    // A master that failed or stalled keeps saying why while it stays blocked.
    if (!masterBlocked_) assign(masterStatus_, std::string(masterOffStatus), &AppModel::masterStatusUpdated);
}

}  // namespace tonlark
