#include <algorithm>
#include <exception>

#include "core/AppIdentity.h"
#include "engine/ProcessMonitor.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"

namespace tonlark {

namespace {

constexpr const char* streamClosedStatus = "Stream closed";
constexpr const char* accessUnavailableStatus = "Audio access unavailable";
constexpr const char* controlStoppedSuffix =
    " Volume control stopped; monitoring will continue if audio access is available.";
constexpr const char* accessHintSuffix =
    " Check Tonlark\u2019s access in System Settings \u2192 Privacy & Security \u2192 Screen & System Audio "
    "Recording, then retry. Capture can also fail because a source or output is unsupported.";

const AudioFailure* restartFailure(const std::exception& failure) {
    const auto* audio = dynamic_cast<const AudioFailure*>(&failure);
    return audio && audio->requiresRestart() ? audio : nullptr;
}

}  // namespace

AppModel::SourceIDs AppModel::keptIdentifiers() const {
    SourceIDs kept = controlRequested_;
    kept.insert(pendingControl_.begin(), pendingControl_.end());
    kept.insert(restoreBlocked_.begin(), restoreBlocked_.end());
    return kept;
}

std::vector<AudioSource> AppModel::discoverSources() const {
    return discovery_->discoverAudioSources(keptIdentifiers());
}

AppModel::MonitorPointer AppModel::makeMonitor(const std::vector<AudioObjectID>& processes,
                                               std::optional<AudioObjectID> output, bool limiterEnabled,
                                               bool leveling, std::optional<std::vector<AudioObjectID>> excluded,
                                               float gain, float balance, double low, double mid, double high,
                                               double ceilingDB, double releaseMS) const {
    ProcessMonitor::Options options;
    options.processes = processes;
    options.outputDevice = output;
    options.excludedProcesses = std::move(excluded);
    options.gain = gain;
    options.balance = balance;
    options.equalizer = EqualizerSettings(low, mid, high);
    options.limiter = LimiterSettings(limiterEnabled, ceilingDB, releaseMS);
    options.leveling = leveling;
    // A session dropped without stop (its last holder let go) still reports a failed teardown.
    options.teardownFailed = [weak = std::weak_ptr<AppModel*>(alive_)](const std::string& message) {
        if (auto alive = weak.lock()) (*alive)->requireCleanup(message);
    };
    return std::make_shared<ProcessMonitor>(*services_.audio, std::move(options));
}

void AppModel::reconcileSources() {
    if (cleanupRequired_) return;

    const auto readFailure = [this](const std::exception& failure) {
        setError(failureText(failure));
        setAudioErrorCode(failureStatus(failure));
        stopAllControl();
    };

    AudioObjectID defaultOutput = kAudioNoObject;
    try {
        defaultOutput = hardware_.readUInt32Property(kAudioSystemObject, AudioSelector::defaultOutputDevice);
    } catch (const std::exception& failure) {
        readFailure(failure);
        return;
    }
    handleDefaultOutputChange(defaultOutput);
    refreshOutputs();

    std::vector<AudioSource> sources;
    try {
        sources = discoverSources();
    } catch (const std::exception& failure) {
        readFailure(failure);
        return;
    }
    discoveredSources_ = sources;
    refreshDiscoveredOutputs();

    SourceIDs currentIDs;
    std::set<AudioObjectID> currentProcesses;
    for (const auto& source : sources) {
        currentIDs.insert(source.id);
        currentProcesses.insert(source.processes.begin(), source.processes.end());
    }

    // Sessions of sources that went away.
    std::vector<std::string> vanished;
    for (const auto& [id, monitor] : monitors_)
        if (!currentIDs.contains(id)) vanished.push_back(id);
    for (const auto& id : vanished) {
        auto found = monitors_.find(id);
        if (found == monitors_.end()) continue;  // a step above already let it go
        const MonitorPointer monitor = found->second;
        const bool processScoped = AppIdentity::isProcessScoped(id);
        if (processScoped && std::any_of(monitor->processes().begin(), monitor->processes().end(),
                                         [&](AudioObjectID p) { return currentProcesses.contains(p); })) {
            rows_.erase(id);  // the process still plays, now as part of another source
        }
        const bool wasControlled = monitor->gain() != nullptr;
        if (wasControlled) stopSoftwareMaster();
        monitors_.erase(id);
        if (auto message = monitor->stop()) requireCleanup(*message);
        finishControlBookkeeping(id, wasControlled);
        lastCallback_.erase(id);
        mixer_->forgetTransientSetting(id);
        if (processScoped) {
            controlRequested_.erase(id);
            pendingControl_.erase(id);
            if (auto row = rows_.find(id); row != rows_.end()) {
                row->second->setControlling(false);
                row->second->setSetting(VolumeSetting());
            }
        }
    }

    std::erase_if(failedSources_, [&](const std::string& id) { return !currentIDs.contains(id); });

    for (const auto& source : sources) {
        if (cleanupRequired_) break;
        const std::string& id = source.id;

        RowPointer row;
        if (auto found = rows_.find(id); found != rows_.end()) {
            row = found->second;
        } else {
            row = std::make_shared<SourceRow>(source, clock_);
            row->setSetting(mixer_->effectiveSetting(id));
            rows_[id] = row;
        }
        if (source.canControl) mixer_->rememberApp(id, source.name);
        row->setDetail(source.detail.value_or(source.name));
        row->setCanControl(source.canControl);
        if (!source.canControl && controlRequested_.contains(id)) handleControlInterrupted(row);

        // A session whose processes changed (also only in order) is rebuilt from silence.
        if (auto found = monitors_.find(id); found != monitors_.end() && found->second->processes() != source.processes) {
            const MonitorPointer monitor = found->second;
            row->setMeasuredActivity(Activity());
            row->setActivity(Activity());
            row->setPresentationPeak(0);
            const bool hadRender = monitor->gain() != nullptr;
            if (hadRender) stopSoftwareMaster();
            if (auto message = monitor->stop()) {
                requireCleanup(*message);
                monitors_.erase(id);
                controlRequested_.erase(id);
                row->setControlling(false);
                failedSources_.insert(id);
                continue;
            }
            monitors_.erase(id);
            lastCallback_.erase(id);
            finishControlBookkeeping(id, hadRender);
        }

        // A controlled session must still be able to follow its output.
        if (auto found = monitors_.find(id); found != monitors_.end() && found->second->gain()) {
            try {
                found->second->validateRoute();
            } catch (const std::exception& failure) {
                handleControlInterrupted(row);
                setAudioErrorCode(failureStatus(failure));
            }
        }
        if (cleanupRequired_) break;

        if (monitors_.contains(id) || failedSources_.contains(id)) continue;
        if (!startSessionForSource(source, row)) break;
    }

    // Rows whose source went away stay while they sounded in the last five minutes.
    const Date date = clock_.now();
    std::vector<std::string> retired;
    for (const auto& [id, row] : rows_) {
        if (currentIDs.contains(id)) continue;
        row->setStatus(streamClosedStatus);
        row->setControlling(false);
        row->setIsInteracting(false);
        const Activity& activity = row->measuredActivity();
        if (!activity.isSounding(date) && !activity.isRecentlyActive(date)) retired.push_back(id);
    }
    for (const auto& id : retired) rows_.erase(id);

    updateSoftwareMaster();
    validateQuickMix();
    updateRecoveryMarker();
}

bool AppModel::startSessionForSource(const AudioSource& source, const RowPointer& row) {
    const std::string& id = source.id;
    const bool controlled = source.canControl && controlRequested_.contains(id);
    try {
        std::optional<AudioObjectID> output;
        if (controlled) {
            stopSoftwareMaster();
            if (cleanupRequired_) return false;
            if (sessionRecovery_) sessionRecovery_->markPending();
            output = outputDeviceForApp(id);
        }
        const VolumeSetting setting = row->setting();
        const LimiterSettings limiter = mixer_->limiterPreferences().settings(id);
        const EqualizerSettings equalizer = mixer_->equalizer(id);
        auto monitor = makeMonitor(source.processes, output, limiter.enabled,
                                   mixer_->listening().leveling.contains(id), std::nullopt,
                                   effectiveGain(id, setting), static_cast<float>(setting.balance), equalizer.low,
                                   equalizer.mid, equalizer.high, limiter.ceilingDB, limiter.releaseMS);
        monitors_[id] = monitor;
        row->setControlling(controlled);
        lastCallback_.insert_or_assign(id, freshHealth());
        if (controlled) controlStartedAt_[id] = clock_.uptime();
        row->setStatus(SourceRow::waitingForSignal);
        return true;
    } catch (const std::exception& failure) {
        if (const AudioFailure* restart = restartFailure(failure)) {
            requireCleanup(restart->operation());
            row->setControlling(false);
            controlRequested_.erase(id);
            return true;
        }
        restoreBlocked_.insert(id);
        controlRequested_.erase(id);
        row->setControlling(false);
        row->setIsInteracting(false);

        if (controlled) {
            if (cleanupRequired_) return false;
            setError(failureText(failure) + controlStoppedSuffix);
            setAudioErrorCode(failureStatus(failure));
            // The interruption releases the application first, so that the metering session
            // that takes the controlled one's place is not released with it.
            handleControlInterrupted(row);
            try {
                monitors_[id] = makeMonitor(source.processes, std::nullopt, false, false, std::nullopt, 1.0f, 0.0f,
                                            0, 0, 0, LimiterSettings::defaultCeilingDB,
                                            LimiterSettings::defaultReleaseMS);
                lastCallback_.insert_or_assign(id, freshHealth());
            } catch (const std::exception& meteringFailure) {
                if (const AudioFailure* meteringRestart = restartFailure(meteringFailure)) {
                    requireCleanup(meteringRestart->operation());
                }
            }
            return true;
        }

        failedSources_.insert(id);
        row->setStatus(accessUnavailableStatus);
        setError(failureText(failure) + accessHintSuffix);
        setErrorContext(RecoveryKind::audioAccess);
        setAudioErrorCode(failureStatus(failure));
        return true;
    }
}

}  // namespace tonlark
