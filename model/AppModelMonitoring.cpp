/*
 * Runs and ends the monitoring of applications: starting creates a poll task whose rounds look for
 * sources, tick the model and schedule their successor, and stopping cancels that task and takes
 * down the sessions, rows and published state. enabled_ is set before the first round is scheduled
 * and cleared near the end of the teardown. Sleep, wake, restart and shutdown go through the same
 * start and stop, and the lifecycle state decides whether a wake starts monitoring again. The
 * teardown depends on its order, since history, ducking and recovery still read what later steps
 * clear.
 */
#include "engine/ProcessMonitor.h"
#include "library/MixerWorkspace.h"
#include "library/VolumeKeys.h"
#include "model/AppModel.h"
#include "model/AudioHistory.h"

namespace tonlark {

// The monitoring loop: one chain of rounds on the scheduler. Cancelling it ends the sleep in
// progress (the next round never runs) and is seen at the start of every round.
struct AppModel::PollTask final {
    std::uint64_t rounds = 0;
    bool cancelled = false;
    std::shared_ptr<ScheduledWork> next;

    void cancel() {
        cancelled = true;
        if (next) next->cancel();
    }
};

std::uint64_t AppModel::pollRounds() const { return pollTask_ ? pollTask_->rounds : 0; }

// Suspension and pause refuse without a word, a required cleanup with an error. The old error, the
// restore blocks and the failed sources are cleared only after these checks, when monitoring
// really starts.
void AppModel::startMonitoring() {
    if (lifecycle_.isSuspended) return;
    if (controlPaused_) return;
    if (cleanupRequired_) {
        setError(std::string(cleanupPendingText));
        return;
    }
    if (enabled_) return;

    setError(std::nullopt);
    restoreBlocked_.clear();
    setEnabled(true);
    audioCallbacksObserved_ = false;
    failedSources_.clear();
    pollTask_ = std::make_shared<PollTask>();
    // The work holds the task weakly: the task owns its scheduled work, and a strong pointer back
    // could keep both alive in a circle.
    const std::weak_ptr<PollTask> task = pollTask_;
    pollTask_->next = services_.scheduler->runSoon(weakly([task](AppModel& model) {
        if (auto running = task.lock(); running && !running->cancelled) model.runRound(running);
    }));
}

void AppModel::runRound(const std::shared_ptr<PollTask>& task) {
    // A round that has started runs to its end, even when monitoring stops meanwhile.
    if (task->rounds % discoveryEveryRounds == 0) reconcileSources();
    tick();
    ++task->rounds;
    scheduleNextRound(task);
}

void AppModel::scheduleNextRound(const std::shared_ptr<PollTask>& task) {
    // Monitoring can be stopped while the round is running; the chain then ends here.
    if (task->cancelled) return;
    // The period is measured from the end of this round's work: nothing is caught up.
    const double next = clock_.continuous() + roundPeriod;
    const std::weak_ptr<PollTask> weakTask = task;
    task->next =
        services_.scheduler->runAt(next, weakly([weakTask](AppModel& model) {
                                       if (auto running = weakTask.lock(); running && !running->cancelled)
                                           model.runRound(running);
                                   }));
}

// Does not ask whether monitoring is on, so shutdown and suspendForSleep can call it in either
// state.
void AppModel::stopMonitoring() {
    pendingControl_.clear();
    controlRecovery_.clear();
    controlStartedAt_.clear();
    mixer_->saveDeviceProfile();
    stopSoftwareMaster();
    if (pollTask_) {
        pollTask_->cancel();
        pollTask_.reset();
    }
    setQuickMix(QuickMixState(), true);

    // Close the history of the rows that made it into the history.
    if (history_) {
        for (const auto& [id, row] : rows_) {
            const auto& lastSound = row->measuredActivity().lastSound;
            if (!lastSound) continue;
            const auto& entries = history_->entries();
            const auto token = row->historyToken();
            const bool known = std::any_of(entries.begin(), entries.end(),
                                           [&](const RecentAudioEvent& e) { return e.id == token; });
            if (known) history_->record(row->historyToken(), row->name(), row->detail(), *lastSound, true);
        }
    }

    stopDucking();

    // A failed stop does not end the loop, so the remaining sessions are stopped too. The later
    // stop that requireCleanup schedules finds enabled_ false by then and does nothing.
    for (auto& [id, monitor] : monitors_) stopSessionEnteringCleanup(*monitor);
    monitors_.clear();
    // Comes after the loop so that cleanupRequired_ includes a failure among the stops just made.
    if (sessionRecovery_) sessionRecovery_->clear(masterMonitor_ != nullptr, cleanupRequired_);

    controlRequested_.clear();
    failedSources_.clear();
    lastCallback_.clear();
    rows_.clear();
    rowsChanged_ = true;
    // While control is paused the transient settings are kept.
    if (!controlPaused_) mixer_->clearTransientSettings();

    setRowLists({}, {}, {}, true);
    setLatestSound(std::nullopt);
    discoveredSources_.clear();
    setDiscoveredOutputs({}, true);

    setEnabled(false);
    setStatusActivityLevel(0);
    monitoredOutput_.reset();
    audioCallbacksObserved_ = false;
}

void AppModel::restartMonitoring() {
    changeLifecycle([](MonitoringLifecycle& l) { l.clearResume(); });
    stopMonitoring();
    setMasterBlocked(false);
    startMonitoring();
}

void AppModel::suspendForSleep() {
    // enabled_ has to be noted before stopMonitoring turns it off, or the lifecycle would not know
    // that monitoring was running.
    changeLifecycle([this](MonitoringLifecycle& l) { l.suspend(enabled_); });
    stopMonitoring();
}

void AppModel::resumeAfterWake() {
    bool resume = false;
    // The lifecycle goes first because startMonitoring returns at once while it is still
    // suspended.
    changeLifecycle([&](MonitoringLifecycle& l) { resume = l.resume(); });
    // Timers of the system may not have counted the sleep: waiting work is measured again, and
    // timed mutes that ended meanwhile are dropped.
    services_.scheduler->recheck();
    scheduleMuteTimer();
    refreshOutputs();
    if (resume) startMonitoring();
}

void AppModel::shutdown() {
    mixer_->endCallMix();
    if (muteTimer_) muteTimer_->cancel();
    mixer_->saveDeviceProfile();
    volumeKeys_->stop();
    changeLifecycle([](MonitoringLifecycle& l) { l.clearResume(); });
    stopMonitoring();
}

void AppModel::stopSessionEnteringCleanup(ProcessMonitor& monitor) {
    // The session is stopped in any case; only its message is dropped once cleanup is already
    // required.
    if (auto message = monitor.stop(); message && !cleanupRequired_) requireCleanup(*message);
}

void AppModel::setRowLists(RowList playing, RowList recent, RowList waiting, bool always) {
    // sameRows decides whether a list is published again; always skips that test, so the teardown
    // announces its empty lists even if they were empty before.
    if (always || !sameRows(playing, playing_))
        assignAlways(playing_, std::move(playing), &AppModel::playingUpdated);
    if (always || !sameRows(recent, recent_))
        assignAlways(recent_, std::move(recent), &AppModel::recentUpdated);
    if (always || !sameRows(waiting, waiting_))
        assignAlways(waiting_, std::move(waiting), &AppModel::waitingUpdated);
}

void AppModel::setLatestSound(OptionalSoundOnset onset) {
    assignAlways(latestSound_, std::move(onset), &AppModel::latestSoundUpdated);
}

void AppModel::setDiscoveredOutputs(DiscoveredOutputs outputs, bool always) {
    if (always) {
        assignAlways(discoveredOutputs_, std::move(outputs), &AppModel::discoveredOutputsUpdated);
    } else {
        assign(discoveredOutputs_, std::move(outputs), &AppModel::discoveredOutputsUpdated);
    }
}

void AppModel::setQuickMix(const QuickMixState& state, bool always) {
    if (always) {
        assignAlways(quickMix_, state, &AppModel::quickMixUpdated);
    } else {
        assign(quickMix_, state, &AppModel::quickMixUpdated);
    }
}

PlaybackHealth AppModel::freshHealth() const { return PlaybackHealth(clock_.uptime()); }

}  // namespace tonlark
