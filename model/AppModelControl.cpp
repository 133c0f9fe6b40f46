// AppModel: moving applications between metering and control. Enabling control on the user's
// request or when a remembered application is restored, releasing it, reconnecting a controlled
// session after an interruption, pausing and resuming all control, the reset to normal audio,
// stopping all control when the default output changes, the bookkeeping of a controlled source
// that vanished, and the session-recovery marker kept in step with the running sessions.

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppIdentity.h"
#include "engine/AudioFailure.h"
#include "engine/ProcessMonitor.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"

namespace tonlark {

namespace {

const AudioSource* sourceWithID(const std::vector<AudioSource>& sources, const std::string& id) {
    for (const auto& source : sources)
        if (source.id == id) return &source;
    return nullptr;
}

}  // namespace

void AppModel::updateRecoveryMarker() {
    if (!sessionRecovery_) return;
    bool controlActive = masterMonitor_ != nullptr;
    for (const auto& [id, monitor] : monitors_)
        if (monitor->gain()) controlActive = true;
    sessionRecovery_->clear(controlActive, cleanupRequired_);
}

void AppModel::startControl(const RowPointer& row, bool restoring) {
    if (!row || !enabled_ || cleanupRequired_ || row->controlling()) return;
    const std::string id = row->id();

    bool reconnection = false;
    if (restoring) {
        reconnection = pendingControl_.contains(id);
    } else {
        restoreBlocked_.erase(id);
        controlRecovery_.erase(id);
    }
    // Refusals while restoring are silent: nothing was asked of the user.
    const auto refuse = [&](std::string text) {
        if (!restoring) setError(std::move(text));
    };
    if (!row->measuredActivity().isSounding(clock_.now())) {
        refuse("Play audio in " + row->name() + " before enabling control.");
        return;
    }

    MonitorPointer session;
    try {
        session = openControlledSession(row, refuse);
    } catch (const std::exception& failure) {
        failControlStart(row, failure, reconnection);
        return;
    }
    if (session) completeControlStart(row, std::move(session), restoring, reconnection);
}

AppModel::MonitorPointer AppModel::openControlledSession(const RowPointer& row,
                                                         const std::function<void(std::string)>& refuse) {
    const std::string id = row->id();
    const std::string name = row->name();
    const std::vector<AudioSource> fresh = discoverSources();
    const AudioSource* source = sourceWithID(fresh, id);
    if (!source) {
        refuse(name + " is no longer playing audio. Start playback and try again.");
        return nullptr;
    }
    if (!source->canControl) {
        refuse("Tonlark can monitor " + name +
               ", but cannot safely control it because its audio identity could not be verified.");
        return nullptr;
    }
    const AudioSource* known = sourceWithID(discoveredSources_, id);
    if (!known || known->processes != source->processes) {
        refuse("The audio source changed. Try again when playback resumes.");
        return nullptr;
    }

    if (const auto current = monitors_.find(id); current != monitors_.end()) {
        const MonitorPointer metering = current->second;
        monitors_.erase(current);
        if (auto message = metering->stop()) throw AudioFailure(*message, -1, true);
    }
    if (sessionRecovery_) sessionRecovery_->markPending();

    const VolumeSetting setting = row->setting();
    ProcessMonitor::Options options;
    options.processes = source->processes;
    options.outputDevice = outputDeviceForApp(id);
    options.limiter = mixer_->limiterPreferences().settings(id);
    options.leveling = mixer_->listening().leveling.contains(id);
    options.gain = effectiveGain(id, setting);
    options.balance = static_cast<float>(setting.balance);
    options.equalizer = mixer_->equalizer(id);
    return makeMonitor(std::move(options));
}

void AppModel::failControlStart(const RowPointer& row, const std::exception& failure, bool reconnection) {
    const std::string id = row->id();
    const std::string text = failureText(failure);
    if (failureRequiresRestart(failure)) requireCleanup(text);
    if (reconnection && !cleanupRequired_) {
        // A failed reconnection counts as one more interruption.
        handleControlInterrupted(row);
        return;
    }
    restoreBlocked_.insert(id);
    pendingControl_.erase(id);
    controlRequested_.erase(id);
    row->setControlling(false);
    if (!cleanupRequired_) setError(text + " Control is unavailable.");
    setAudioErrorCode(failureStatus(failure));
    updateRecoveryMarker();
}

void AppModel::completeControlStart(const RowPointer& row, MonitorPointer session, bool restoring,
                                    bool reconnection) {
    const std::string id = row->id();
    monitors_[id] = std::move(session);
    controlRequested_.insert(id);
    row->setControlling(true);
    pendingControl_.erase(id);
    lastCallback_.insert_or_assign(id, freshHealth());
    controlStartedAt_[id] = clock_.uptime();
    // The master takes this application out of its tap at once, so the others never play
    // without it.
    updateSoftwareMaster();
    // Cleared before the login item is registered, so that its message stays.
    setError(std::nullopt);
    if (!restoring && !AppIdentity::isProcessScoped(id)) {
        // Remembering the first application turns automatic restoration on, and the reaction
        // to that registers the login item; it is registered here only when it was on before.
        const bool autoRestoreWasOn = mixer_->listening().autoRestore;
        mixer_->markRestored(id);
        if (autoRestoreWasOn && mixer_->listening().autoRestore) syncLaunchAtLogin();
    }
    if (restoring && !reconnection) {
        const ListeningSettings& listening = mixer_->listening();
        if (listening.shouldControl(id) && !listening.restoredApps.contains(id)) mixer_->includeInRestore(id);
    }
}

bool AppModel::stopControl(const RowPointer& row, bool forget) {
    if (!row) return true;
    const std::string id = row->id();
    restoreBlocked_.insert(id);
    pendingControl_.erase(id);
    controlStartedAt_.erase(id);
    if (forget) {
        controlRecovery_.erase(id);
        if (!AppIdentity::isProcessScoped(id)) mixer_->excludeFromRestore(id);
    }
    controlRequested_.erase(id);
    row->setControlling(false);
    row->setIsInteracting(false);
    validateQuickMix();
    if (const auto current = monitors_.find(id); current != monitors_.end()) {
        const MonitorPointer session = current->second;
        monitors_.erase(current);
        // Stopping a controlled session gives the application its own sound back.
        if (auto message = session->stop()) {
            requireCleanup(*message);
            return false;
        }
        // The master takes the application back into its tap at once.
        updateSoftwareMaster();
    }
    lastCallback_.erase(id);
    updateRecoveryMarker();
    return true;
}

void AppModel::handleControlInterrupted(const RowPointer& row) {
    if (!row) return;
    const std::string id = row->id();
    const std::string name = row->name();
    if (!stopControl(row, false)) return;
    const auto existing = controlRecovery_.find(id);
    ControlRecovery recovery = existing != controlRecovery_.end() ? existing->second : ControlRecovery();
    if (recovery.recordFailure(clock_.uptime())) {
        controlRecovery_.insert_or_assign(id, recovery);
        pendingControl_.insert(id);
        restoreBlocked_.erase(id);
        setError("Control of " + name +
                 " was interrupted. Normal audio is restored while Tonlark attempts to reconnect.");
    } else {
        // Released for good: it stays blocked until the user enables control again.
        setError("Control of " + name +
                 " repeatedly stopped. Normal audio is restored; enable control again to retry.");
    }
}

void AppModel::resetControl() {
    mixer_->endCallMix();
    if (muteTimer_) muteTimer_->cancel();
    muteTimer_.reset();
    assignAlways(timedMutes_, TimedMutes(), &AppModel::timedMutesUpdated);
    assign(controlPaused_, false, &AppModel::controlPausedUpdated);
    pausedControls_.clear();
    mixer_->saveDeviceProfile();
    mixer_->resetListeningControl();
    pendingControl_.clear();
    controlRecovery_.clear();
    controlStartedAt_.clear();
    changeLifecycle([](MonitoringLifecycle& l) { l.clearResume(); });
    stopMonitoring();
}

void AppModel::pauseControl() {
    if (!enabled_) return;
    pausedControls_ = controlRequested_;
    pausedControls_.insert(pendingControl_.begin(), pendingControl_.end());
    assign(controlPaused_, true, &AppModel::controlPausedUpdated);
    if (!cleanupRequired_) setError(std::nullopt);
    changeLifecycle([](MonitoringLifecycle& l) { l.clearResume(); });
    stopMonitoring();
}

void AppModel::resumeControl() {
    if (!controlPaused_ || lifecycle_.isSuspended || cleanupRequired_) return;
    assign(controlPaused_, false, &AppModel::controlPausedUpdated);
    setMasterBlocked(false);
    pendingControl_.insert(pausedControls_.begin(), pausedControls_.end());
    pausedControls_.clear();
    startMonitoring();
}

void AppModel::handleDefaultOutputChange(AudioObjectID device) {
    // A server that went away takes every device with it and brings them back as new objects:
    // its return is a fresh start, not a change of output that would release the applications
    // waiting to be controlled again.
    if (readServerState() == AudioServerState::stopped) {
        monitoredOutput_.reset();
        return;
    }
    if (monitoredOutput_ && *monitoredOutput_ != device) {
        stopAllControl();
        restoreBlocked_.clear();
        setMasterBlocked(false);
    }
    monitoredOutput_ = enabled_ ? std::optional<AudioObjectID>(device) : std::nullopt;
}

void AppModel::stopAllControl() {
    pendingControl_.clear();
    controlRecovery_.clear();
    controlStartedAt_.clear();
    stopSoftwareMaster();
    assign(quickMix_, QuickMixState(), &AppModel::quickMixUpdated);
    // Every session stops, metering ones too; the first teardown message enters the cleanup
    // state and the rest are stopped all the same.
    const MonitorMap sessions = std::move(monitors_);
    monitors_.clear();
    for (const auto& [id, session] : sessions) stopSessionEnteringCleanup(*session);
    updateRecoveryMarker();
    controlRequested_.clear();
    for (const auto& [id, row] : rows_) {
        row->setControlling(false);
        row->setIsInteracting(false);
    }
    failedSources_.clear();
    lastCallback_.clear();
}

void AppModel::releaseAllControl() {
    pendingControl_.clear();
    controlRecovery_.clear();
    controlStartedAt_.clear();
    assign(quickMix_, QuickMixState(), &AppModel::quickMixUpdated);
    bool released = false;
    for (auto session = monitors_.begin(); session != monitors_.end();) {
        if (session->second->gain() == nullptr) {
            ++session;
            continue;
        }
        const MonitorPointer controlled = session->second;
        lastCallback_.erase(session->first);
        session = monitors_.erase(session);
        stopSessionEnteringCleanup(*controlled);
        released = true;
    }
    controlRequested_.clear();
    for (const auto& [id, row] : rows_) {
        row->setControlling(false);
        row->setIsInteracting(false);
    }
    // A running master takes the released applications back into its tap.
    if (released) updateSoftwareMaster();
    updateRecoveryMarker();
}

void AppModel::finishControlBookkeeping(const std::string& id, bool wasControlled) {
    if (!wasControlled) return;
    controlRequested_.erase(id);
    controlStartedAt_.erase(id);
    if (const auto found = rows_.find(id); found != rows_.end()) {
        SourceRow& row = *found->second;
        row.setControlling(false);
        row.setIsInteracting(false);
        row.setMeasuredActivity(Activity());
        row.setActivity(Activity());
        row.setPresentationPeak(0);
    }
    // Control comes back when the application sounds again; a process run never comes back.
    if (!AppIdentity::isProcessScoped(id)) {
        pendingControl_.insert(id);
        restoreBlocked_.erase(id);
        controlRecovery_.erase(id);
    }
}

}  // namespace tonlark
