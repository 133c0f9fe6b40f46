#include <algorithm>
#include <cmath>

#include "core/AppIdentity.h"
#include "core/ListeningSettings.h"
#include "engine/ProcessMonitor.h"
#include "engine/render/MeterState.h"
#include "engine/render/RenderState.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "model/AudioHistory.h"
#include "platform/text/Text.h"

namespace tonlark {

namespace {

constexpr const char* noSoundStatus = "No sound detected";
constexpr const char* noAudioStatus = "No audio received \u00B7 check access";
constexpr const char* masterStalledStatus = "Playback stopped. Toggle software master off and on to retry.";

// One tick's reading of a session: its peak and how many callbacks ran since the last tick.
struct Reading final {
    float peak = 0;
    std::uint32_t callbacks = 0;
};

Reading readAndReset(const ProcessMonitor& monitor) {
    if (RenderState* render = monitor.gain())
        return {readRenderInputPeak(render), readRenderCallCount(render)};
    if (MeterState* meter = monitor.meter()) return {readMeterPeak(meter), readMeterCallCount(meter)};
    return {};
}

}  // namespace

bool AppModel::isWaitingRow(const SourceRow& row, Date now) {
    const auto& lastSound = row.measuredActivity().lastSound;
    return !lastSound || now.secondsSince(*lastSound) >= Activity::recentWindowEnd;
}

bool AppModel::sameRows(const RowList& a, const RowList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].get() != b[i].get()) return false;
    return true;
}

int AppModel::activityLevel(float peak) {
    if (!std::isfinite(peak) || peak < Activity::soundThreshold) return 0;
    const double a = (20.0 * std::log10(static_cast<double>(peak)) + 60.0) / 60.0;
    if (a <= 0) return 1;
    return static_cast<int>(std::ceil(4.0 * std::min(a, 1.0)));
}

// What the pass over the rows gathers for the rest of the tick.
struct AppModel::TickPass final {
    struct Onset final {
        SoundOnset onset;
        float peak = 0;
    };
    Date now;
    double uptime = 0;
    bool presents = false;  // the shown activity is refreshed in this tick
    std::optional<std::string> voiceID;

    std::optional<Onset> loudestOnset;  // the loudest source that began to sound
    float highestPresentationPeak = 0;
    std::optional<float> triggerLevel;  // the voice application's level, when it played
};

AudioServerState AppModel::readServerState() const {
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    if (services_.audio->getPropertyData(kAudioSystemObject, {AudioSelector::serverState}, size, &value) == 0 &&
        size == sizeof value && value <= static_cast<std::uint32_t>(AudioServerState::notAnswering))
        return static_cast<AudioServerState>(value);
    return AudioServerState::answering;
}

void AppModel::watchAudioServer() {
    const AudioServerState state = readServerState();
    if (state == serverState_) return;
    const AudioServerState previous = serverState_;
    serverState_ = state;
    if (state == AudioServerState::stopped) {
        releaseForStoppedServer();
        return;
    }
    if (state == AudioServerState::answering) {
        // The sessions waited for the server: their callbacks are watched afresh from now on.
        if (previous == AudioServerState::notAnswering)
            for (auto& [id, health] : lastCallback_) health = freshHealth();
        if (error_ && (*error_ == serverStoppedText || *error_ == serverNotAnsweringText)) setError(std::nullopt);
        // Discovery runs again at once: the applications come back as after a fresh start.
        if (previous == AudioServerState::stopped) reconcileSources();
    }
}

void AppModel::releaseForStoppedServer() {
    // Every session went with the server. The controlled applications come back under control
    // when they sound again, as after an interruption.
    SourceIDs controlled = controlRequested_;
    controlled.insert(pendingControl_.begin(), pendingControl_.end());
    stopAllControl();
    monitoredOutput_.reset();
    for (const auto& id : controlled) {
        if (AppIdentity::isProcessScoped(id)) continue;
        pendingControl_.insert(id);
        restoreBlocked_.erase(id);
    }
    for (const auto& [id, row] : rows_) {
        row->setMeasuredActivity(Activity());
        row->setActivity(Activity());
        row->setPresentationPeak(0);
    }
    setMasterBlocked(false);
}

void AppModel::tick() {
    watchAudioServer();
    TickPass pass;
    pass.now = clock_.now();
    if (pass.now.secondsSince(now_) >= 1 || pass.now < now_) setNow(pass.now);
    pass.uptime = clock_.uptime();
    pass.presents = pass.uptime - lastActivityPresentation_ >= presentationPeriod ||
                    pass.uptime < lastActivityPresentation_;
    if (pass.presents) lastActivityPresentation_ = pass.uptime;
    pass.voiceID = mixer_->ducking().sourceID;

    // A row can be interrupted during the pass, which changes `monitors` but never `rows`, so
    // the pass walks a copy of the row pointers.
    std::vector<RowPointer> rows;
    rows.reserve(rows_.size());
    for (const auto& [id, row] : rows_) rows.push_back(row);
    for (const RowPointer& row : rows) tickRow(row, pass);

    // The latest sound notifies on every new onset.
    if (pass.loudestOnset) setLatestSound(pass.loudestOnset->onset);
    // The status icon's level.
    if (pass.presents) setStatusActivityLevel(activityLevel(pass.highestPresentationPeak));

    watchSoftwareMaster(pass.uptime);
    restoreSoundingApplications(pass.now, pass.uptime);
    stepDucking(pass.uptime, pass.triggerLevel);

    // The server's notice stays in front while it lasts, and the cleanup text before all.
    if (serverState_ == AudioServerState::stopped && error_ != std::optional<std::string>(serverStoppedText))
        setError(std::string(serverStoppedText));
    if (serverState_ == AudioServerState::notAnswering &&
        error_ != std::optional<std::string>(serverNotAnsweringText))
        setError(std::string(serverNotAnsweringText));
    if (cleanupRequired_ && cleanupMessage_) setError(cleanupMessage_);

    publishRowLists(pass.now);
}

void AppModel::tickRow(const RowPointer& row, TickPass& pass) {
    const Date d = pass.now;
    const double u = pass.uptime;
    const std::string& id = row->id();
    const auto session = monitors_.find(id);
    const MonitorPointer monitor = session != monitors_.end() ? session->second : nullptr;
    // No session reads as silence without callbacks.
    const Reading reading = monitor ? readAndReset(*monitor) : Reading{};
    const bool called = monitor && reading.callbacks > 0;

    if (called && pass.voiceID == id) {
        if (row->controlling()) {
            pass.triggerLevel = monitor->gain() ? readRenderOutputPeak(monitor->gain()) : 0.0f;
        } else {
            pass.triggerLevel = reading.peak;
        }
    }

    // The meters, and the onset of a sound.
    const bool soundingBefore = row->measuredActivity().isSounding(d);
    row->measuredActivity().record(reading.peak, d);
    const float recorded = row->measuredActivity().peak;
    if (!soundingBefore && row->measuredActivity().isSounding(d)) {
        const bool silenced = row->controlling() && !(effectiveGain(id, row->setting()) > 0);
        auto& loudest = pass.loudestOnset;
        if (!silenced && ((!loudest && recorded > 0) || (loudest && loudest->peak < recorded))) {
            loudest = TickPass::Onset{SoundOnset{id, row->name(), d}, recorded};
        }
    }
    row->setPresentationPeak(std::max(row->presentationPeak(), recorded));
    if (pass.presents) {
        pass.highestPresentationPeak = std::max(pass.highestPresentationPeak, row->presentationPeak());
        Activity shown = row->measuredActivity();
        shown.record(row->presentationPeak(), d);
        row->setActivity(shown);
        row->setPresentationPeak(0);
    }

    // The history, the status and the callback watch.
    const auto health = lastCallback_.find(id);
    const bool watched = health != lastCallback_.end();
    if (called && std::isfinite(reading.peak) && reading.peak >= Activity::soundThreshold && history_) {
        history_->record(row->historyToken(), row->name(), row->detail(), d, false);
    }
    if (monitor && watched) health->second.record(reading.callbacks > 0, u);
    if (called) {
        audioCallbacksObserved_ = true;
        row->setStatus(noSoundStatus);
    } else if (watched && health->second.secondsSinceProgress(u) > callbackSilenceLimit) {
        row->setStatus(noAudioStatus);
    }

    // A controlled session that stalled, failed or lost its route gives the application back.
    // A server that does not answer stalls every session: they wait for it.
    if (row->controlling() && serverState_ != AudioServerState::notAnswering) {
        const bool healthy =
            watched && monitor && !monitor->routeChanged() &&
            !health->second.isStalled(u, monitor->gain() && renderHasFailed(monitor->gain()));
        if (!healthy) handleControlInterrupted(row);
    }
    if (row->controlling()) {
        if (auto started = controlStartedAt_.find(id);
            started != controlStartedAt_.end() && u - started->second >= steadyControlSeconds) {
            controlRecovery_.erase(id);
        }
    }
}

void AppModel::watchSoftwareMaster(double u) {
    if (!masterMonitor_ || serverState_ == AudioServerState::notAnswering) return;
    std::uint32_t callbacks = 0;
    if (RenderState* render = masterMonitor_->gain()) {
        (void)readRenderInputPeak(render);
        callbacks = readRenderCallCount(render);
    } else if (MeterState* meter = masterMonitor_->meter()) {
        (void)readMeterPeak(meter);
        callbacks = readMeterCallCount(meter);
    }
    if (masterHealth_) {
        masterHealth_->record(callbacks > 0, u);
        // Callbacks also stop when the output stops playing: the expectation follows it.
        if (masterHealth_->isStalled(u, false)) {
            try {
                masterHealth_->setExpectsCallbacks(outputIsActive(masterExclusions_), u);
            } catch (const std::exception&) {
                // The probe failed: the health stays as it is for this tick.
            }
        }
    }
    const bool healthy =
        masterHealth_ && !masterMonitor_->routeChanged() &&
        !masterHealth_->isStalled(u, masterMonitor_->gain() && renderHasFailed(masterMonitor_->gain()));
    if (!healthy) {
        stopSoftwareMaster();
        setMasterBlocked(true);
        assign(masterStatus_, std::string(masterStalledStatus), &AppModel::masterStatusUpdated);
        applyAllSettings();
        updateRecoveryMarker();
    }
}

void AppModel::restoreSoundingApplications(Date d, double u) {
    // Remembered and pending applications come back under control as soon as they sound.
    if (serverState_ != AudioServerState::answering) return;
    std::vector<RowPointer> restore;
    const ListeningSettings& listening = mixer_->listening();
    for (const auto& [id, row] : rows_) {
        if (row->controlling() || !row->canControl()) continue;
        if (!row->measuredActivity().isSounding(d)) continue;
        if (!listening.shouldControl(id) && !pendingControl_.contains(id)) continue;
        if (restoreBlocked_.contains(id)) continue;
        if (auto recovery = controlRecovery_.find(id); recovery != controlRecovery_.end()) {
            if (!std::isfinite(u) || !recovery->second.canRetry(u)) continue;
        }
        restore.push_back(row);
    }
    for (const RowPointer& row : restore) startControl(row, true);
}

void AppModel::publishRowLists(Date d) {
    // The lists keep their order while the user drags a control.
    for (const auto& [id, row] : rows_)
        if (row->isInteracting()) return;

    // The lists, sorted by name as people read names. Names never change, so the order is
    // worked out again only when rows came or went.
    if (rowsChanged_) {
        orderedRows_.clear();
        orderedRows_.reserve(rows_.size());
        for (const auto& [id, row] : rows_) orderedRows_.push_back(row);
        std::stable_sort(
            orderedRows_.begin(), orderedRows_.end(),
            [](const RowPointer& a, const RowPointer& b) { return a->sortKey() < b->sortKey(); });
        rowsChanged_ = false;
    }
    RowList playing, recent, waiting;
    for (const RowPointer& row : orderedRows_) {
        if (row->measuredActivity().isSounding(d)) {
            playing.push_back(row);
        } else if (row->measuredActivity().isRecentlyActive(d)) {
            recent.push_back(row);
        } else {
            waiting.push_back(row);
        }
    }
    setRowLists(std::move(playing), std::move(recent), std::move(waiting), false);
}

}  // namespace tonlark
