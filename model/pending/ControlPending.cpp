// TEMPORARY stand-in bodies so that the model links while control sessions, the error state and
// gain resolution are being written. Their owner deletes this file (and its line in
// model/CMakeLists.txt) when the real definitions land.

#include "engine/ProcessMonitor.h"
#include "model/AppModel.h"

namespace tonlark {

// Clears the recovery context and the audio error code along with setting the text, so a caller
// that wants a specific kind or code must set it after this call; set earlier, it is overwritten
// with general and no code.
void AppModel::setError(const OptionalString& text) {
    assign(error_, text, &AppModel::errorUpdated);
    setErrorContext(RecoveryKind::general);
    setAudioErrorCode(std::nullopt);
}

void AppModel::setErrorContext(RecoveryKind kind) { assign(errorContext_, kind, &AppModel::errorContextUpdated); }

void AppModel::setAudioErrorCode(const OptionalStatus& status) {
    assign(audioErrorCode_, status, &AppModel::audioErrorCodeUpdated);
}

// Precedence matters: a required cleanup outranks everything, then the previous-session text, and
// only then the stored context.
RecoveryKind AppModel::recoveryKind() const {
    if (cleanupRequired_) return RecoveryKind::restartRequired;
    if (error_ == std::string(previousSessionText)) return RecoveryKind::interrupted;
    return errorContext_;
}

// Latches on the first failure: later calls return early, so the first message is kept. The error
// shows at once, while stopping the monitoring is queued, because callers such as stopControl are
// still in the middle of their own bookkeeping.
void AppModel::requireCleanup(const std::string& message) {
    if (cleanupRequired_) return;
    cleanupRequired_ = true;
    cleanupMessage_ = message;
    setError(message);
    services_.scheduler->runSoon(weakly([message](AppModel& model) {
        if (!model.enabled_) return;
        model.stopMonitoring();
        // Set again after stopMonitoring so that this message is the last one written.
        model.setError(message);
    }));
}

float AppModel::effectiveGain(const std::string& id, const VolumeSetting& setting) const {
    if (!quickMix_.isAudible(id)) return 0;
    return setting.gain();
}

void AppModel::applyAllSettings() {}

void AppModel::validateQuickMix() {}

void AppModel::toggleQuickMute() {}

void AppModel::scheduleMuteTimer() {}

void AppModel::startControl(const RowPointer&, bool) {}

// Returns false only when the monitor reports a failure to stop. The row is already marked as not
// controlling by then, and its id stays in restoreBlocked_.
bool AppModel::stopControl(const RowPointer& row, bool) {
    restoreBlocked_.insert(row->id());
    pendingControl_.erase(row->id());
    controlStartedAt_.erase(row->id());
    controlRequested_.erase(row->id());
    row->setControlling(false);
    row->setIsInteracting(false);
    if (auto it = monitors_.find(row->id()); it != monitors_.end()) {
        // Copied out first because the erase invalidates the iterator; the entry is gone from the
        // map before stop can fail.
        auto monitor = it->second;
        monitors_.erase(it);
        if (auto message = monitor->stop()) {
            requireCleanup(*message);
            return false;
        }
    }
    lastCallback_.erase(row->id());
    updateRecoveryMarker();
    return true;
}

void AppModel::handleControlInterrupted(const RowPointer& row) { stopControl(row, false); }

void AppModel::handleDefaultOutputChange(AudioObjectID device) {
    // The first device seen, or the same one again, stops nothing: 41 then 41 keeps control, 41
    // then 57 ends it.
    if (monitoredOutput_ && *monitoredOutput_ != device) {
        stopAllControl();
        restoreBlocked_.clear();
        masterBlocked_ = false;
    }
    monitoredOutput_ = enabled_ ? std::optional<AudioObjectID>(device) : std::nullopt;
}

void AppModel::stopAllControl() {
    pendingControl_.clear();
    controlRecovery_.clear();
    controlStartedAt_.clear();
    stopSoftwareMaster();
    for (auto& [id, monitor] : monitors_) stopSessionEnteringCleanup(*monitor);
    monitors_.clear();
    // Must follow the clearing of monitors_, or the sessions just stopped could still count as
    // active.
    updateRecoveryMarker();
    controlRequested_.clear();
    for (auto& [id, row] : rows_) {
        row->setControlling(false);
        row->setIsInteracting(false);
    }
    failedSources_.clear();
    lastCallback_.clear();
}

void AppModel::finishControlBookkeeping(const std::string& id, bool wasControlled) {
    if (!wasControlled) return;
    controlRequested_.erase(id);
    controlStartedAt_.erase(id);
}

// The marker counts as active while a master monitor exists or at least one monitor has a gain;
// other monitors do not hold it.
void AppModel::updateRecoveryMarker() {
    if (!sessionRecovery_) return;
    bool active = masterMonitor_ != nullptr;
    for (const auto& [id, monitor] : monitors_)
        if (monitor->gain()) active = true;
    sessionRecovery_->clear(active, cleanupRequired_);
}

}  // namespace tonlark
