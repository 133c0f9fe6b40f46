/*
 * Brings the metering sessions and application rows in line with the audio sources found in each
 * round. A round first reads the default output and the source list, and goes on only when both
 * reads succeed. It then retires sessions whose source is gone, visits the current sources one by
 * one, and drops old rows. Control that is lost on the way is mostly parked in pendingControl_
 * while a plain metering session takes over. The steps share monitors_ and rows_, and
 * cleanupRequired_ keeps further sessions from opening.
 */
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
// Starts with a space because it is appended directly to the failure text.
constexpr const char* accessHintSuffix =
    " Check Tonlark\u2019s access in System Settings \u2192 Privacy & Security \u2192 Screen & System Audio "
    "Recording, then retry. Capture can also fail because a source or output is unsupported.";

}  // namespace

// Blocked identifiers count too: stopControl moves a released application from controlRequested_
// to restoreBlocked_, and it would otherwise drop out of this set at that moment.
AppModel::SourceIDs AppModel::keptIdentifiers() const {
    SourceIDs kept = controlRequested_;
    kept.insert(pendingControl_.begin(), pendingControl_.end());
    kept.insert(restoreBlocked_.begin(), restoreBlocked_.end());
    return kept;
}

// The result is not stored here. openControlledSession compares such a fresh list with
// discoveredSources_ from the last round to notice that an application's processes changed.
std::vector<AudioSource> AppModel::discoverSources() const {
    return discovery_->discoverAudioSources(keptIdentifiers());
}

AppModel::MonitorPointer AppModel::makeMonitor(ProcessMonitor::Options options) const {
    // A session dropped without stop (its last holder let go) still reports a failed teardown.
    options.teardownFailed = [weak = std::weak_ptr<AppModel*>(alive_)](const std::string& message) {
        // The callback holds only a weak reference, so a session that outlives alive_ drops its
        // message instead of reaching a model that is gone.
        if (auto alive = weak.lock()) (*alive)->requireCleanup(message);
    };
    return std::make_shared<ProcessMonitor>(*services_.audio, std::move(options));
}

void AppModel::reconcileSources() {
    if (cleanupRequired_) return;

    // An unreadable output or source list releases control; the metering sessions, the rows and
    // the master stay as they were until a round reads the lists again.
    const auto readFailure = [this](const std::exception& failure) {
        setError(failureText(failure));
        setAudioErrorCode(failureStatus(failure));
        releaseAllControl();
    };

    AudioObjectID defaultOutput = kAudioNoObject;
    try {
        defaultOutput = hardware_.readUInt32Property(kAudioSystemObject, AudioSelector::defaultOutputDevice);
    } catch (const std::exception& failure) {
        readFailure(failure);
        return;
    }
    // Must run before the sources are visited. If the output goes from 40 to 52, all sessions stop
    // here and failedSources_ is emptied, so the loop below can open metering sessions anew in the
    // same round.
    handleDefaultOutputChange(defaultOutput);
    refreshOutputs();

    std::vector<AudioSource> sources;
    try {
        sources = discoverSources();
    } catch (const std::exception& failure) {
        readFailure(failure);
        return;
    }
    // Replaced only after a successful read; a failed one leaves the previous list in place.
    discoveredSources_ = sources;
    refreshDiscoveredOutputs();

    SourceIDs currentIDs;
    std::set<AudioObjectID> currentProcesses;
    for (const auto& source : sources) {
        currentIDs.insert(source.id);
        currentProcesses.insert(source.processes.begin(), source.processes.end());
    }
    // Comes before the loop so that a process now listed under another source has its old session
    // stopped before a new one opens for it.
    retireVanishedSessions(currentIDs, currentProcesses);
    // A failed source is not retried while it stays listed; forgetting it once it is gone gives it
    // a new attempt when it returns.
    std::erase_if(failedSources_, [&](const std::string& id) { return !currentIDs.contains(id); });
    for (const auto& source : sources)
        if (cleanupRequired_ || !reconcileSource(source)) break;
    retireRowsOfVanishedSources(currentIDs);

    updateSoftwareMaster();
    validateQuickMix();
    updateRecoveryMarker();
}

void AppModel::retireVanishedSessions(const SourceIDs& currentIDs,
                                      const std::set<AudioObjectID>& currentProcesses) {
    // Collected first, because erasing from monitors_ inside the loop over it would invalidate the
    // iterator.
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
            rowsChanged_ = true;
        }
        // The master's exclusions follow at the end of the round.
        const bool wasControlled = monitor->gain() != nullptr;
        // The local pointer keeps the session alive after its entry is gone, so stop can still run
        // and report its message.
        monitors_.erase(found);
        if (auto message = monitor->stop()) requireCleanup(*message);
        finishControlBookkeeping(id, wasControlled);
        lastCallback_.erase(id);
        mixer_->forgetTransientSetting(id);
        // Applies to metered sessions as well. A process-scoped identifier is never waited for,
        // and a row that remains returns to the default volume setting.
        if (processScoped) {
            controlRequested_.erase(id);
            pendingControl_.erase(id);
            if (auto row = rows_.find(id); row != rows_.end()) {
                row->second->setControlling(false);
                row->second->setSetting(VolumeSetting());
            }
        }
    }
}

// Returns false only when cleanup is required, which ends the loop. A source that merely failed to
// start returns true, so the sources after it still get their turn.
bool AppModel::reconcileSource(const AudioSource& source) {
    const std::string& id = source.id;
    RowPointer row;
    if (auto found = rows_.find(id); found != rows_.end()) {
        row = found->second;
    } else {
        row = std::make_shared<SourceRow>(source, clock_);
        row->setSetting(mixer_->effectiveSetting(id));
        rows_[id] = row;
        rowsChanged_ = true;
    }
    if (source.canControl) mixer_->rememberApp(id, source.name);
    row->setDetail(source.detail.value_or(source.name));
    row->setCanControl(source.canControl);
    // The interruption removes the session from monitors_, so the lookups below miss it and the
    // source can fall through to a metering session in this same round.
    if (!source.canControl && controlRequested_.contains(id)) handleControlInterrupted(row);

    // A session whose processes changed (also only in order) is rebuilt from silence.
    if (auto found = monitors_.find(id);
        found != monitors_.end() && found->second->processes() != source.processes) {
        const MonitorPointer monitor = found->second;
        row->setMeasuredActivity(Activity());
        row->setActivity(Activity());
        row->setPresentationPeak(0);
        const bool hadRender = monitor->gain() != nullptr;
        if (auto message = monitor->stop()) {
            requireCleanup(*message);
            monitors_.erase(id);
            controlRequested_.erase(id);
            row->setControlling(false);
            // Keeps a new session from opening on processes whose old session did not stop
            // properly.
            failedSources_.insert(id);
            return true;
        }
        monitors_.erase(id);
        lastCallback_.erase(id);
        // For {11, 12} becoming {11, 12, 15}, a controlled application that is not process-scoped
        // is put in pendingControl_ here and metered below; startControl takes it back only once
        // it sounds.
        finishControlBookkeeping(id, hadRender);
    }

    // A controlled session must still be able to follow its output.
    const auto session = monitors_.find(id);
    if (session != monitors_.end() && session->second->gain()) {
        try {
            session->second->validateRoute();
        } catch (const std::exception& failure) {
            // This erases the session's entry, so the iterator must not be used afterwards.
            handleControlInterrupted(row);
            setAudioErrorCode(failureStatus(failure));
        }
    }
    // Any of the stops above may have entered the cleanup state, and no session may open then.
    if (cleanupRequired_) return false;

    if (monitors_.contains(id) || failedSources_.contains(id)) return true;
    return startSessionForSource(source, row);
}

void AppModel::retireRowsOfVanishedSources(const SourceIDs& currentIDs) {
    // Rows whose source went away stay while they sounded in the last five minutes.
    const Date date = clock_.now();
    std::vector<std::string> retired;
    for (const auto& [id, row] : rows_) {
        if (currentIDs.contains(id)) continue;
        // Applies to each vanished row, including those kept for a while, so a row without a
        // source never shows as controlled.
        row->setStatus(streamClosedStatus);
        row->setControlling(false);
        row->setIsInteracting(false);
        const Activity& activity = row->measuredActivity();
        if (!activity.isSounding(date) && !activity.isRecentlyActive(date)) retired.push_back(id);
    }
    for (const auto& id : retired) rows_.erase(id);
    if (!retired.empty()) rowsChanged_ = true;
}

bool AppModel::startSessionForSource(const AudioSource& source, const RowPointer& row) {
    // Only metering sessions start here: an application is under control exactly while its
    // controlled session runs, and control starts only through startControl.
    const std::string& id = source.id;
    try {
        const VolumeSetting setting = row->setting();
        const LimiterSettings limiter = mixer_->limiterPreferences().settings(id);
        const EqualizerSettings equalizer = mixer_->equalizer(id);
        // The options match those in openControlledSession except for outputDevice, which is left
        // unset here.
        ProcessMonitor::Options options;
        options.processes = source.processes;
        options.limiter = limiter;
        options.leveling = mixer_->listening().leveling.contains(id);
        options.gain = effectiveGain(id, setting);
        options.balance = static_cast<float>(setting.balance);
        options.equalizer = equalizer;
        // The right side is evaluated first, so a start that throws leaves no null entry for loops
        // that call gain() on each monitor.
        monitors_[id] = makeMonitor(std::move(options));
        row->setControlling(false);
        lastCallback_.insert_or_assign(id, freshHealth());
        row->setStatus(SourceRow::waitingForSignal);
        return true;
    } catch (const std::exception& failure) {
        row->setControlling(false);
        // A server that does not answer fails every start: the next round tries again.
        if (readServerState() != AudioServerState::answering) return true;
        if (failureRequiresRestart(failure)) {
            requireCleanup(failureText(failure));
            return true;
        }
        // Reached only when the server answers and no restart is needed, so the failure is put
        // down to this source: it is barred from automatic control and from further metering
        // attempts.
        restoreBlocked_.insert(id);
        row->setIsInteracting(false);
        failedSources_.insert(id);
        row->setStatus(accessUnavailableStatus);
        setError(failureText(failure) + accessHintSuffix);
        setErrorContext(RecoveryKind::audioAccess);
        setAudioErrorCode(failureStatus(failure));
        return true;
    }
}

}  // namespace tonlark
