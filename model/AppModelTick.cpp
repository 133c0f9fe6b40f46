#include <algorithm>
#include <cmath>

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

// The callback-progress rule of the 5-second check (more than 5 seconds without progress).
bool callbacksLost(const PlaybackHealth& health, double uptime) {
    return health.invalidClock || !std::isfinite(uptime) || health.lastProgress > uptime ||
           uptime - health.lastProgress > AppModel::callbackSilenceLimit;
}

// The 0.75-second rule: invalid clock, a bad or earlier uptime, or 0.75 s or more without progress.
bool stallRuleFires(const PlaybackHealth& health, double uptime) {
    return health.invalidClock || !std::isfinite(uptime) || uptime < health.lastProgress ||
           uptime - health.lastProgress >= PlaybackHealth::stallSeconds;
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

void AppModel::tick() {
    // Clocks, read once.
    const Date d = clock_.now();
    if (d.secondsSince(now_) >= 1 || d < now_) setNow(d);
    const double u = clock_.uptime();
    const bool presents =
        u - lastActivityPresentation_ >= presentationPeriod || u < lastActivityPresentation_;
    if (presents) lastActivityPresentation_ = u;

    struct Onset final {
        SoundOnset onset;
        float peak = 0;
    };
    std::optional<Onset> best;
    float highestPresentationPeak = 0;
    std::optional<float> triggerLevel;
    const std::optional<std::string> voiceID = mixer_->ducking().sourceID;

    // The pass over the rows. A row can be interrupted during it, which changes `monitors`
    // but never `rows`, so the pass walks a copy of the row pointers.
    std::vector<RowPointer> pass;
    pass.reserve(rows_.size());
    for (const auto& [id, row] : rows_) pass.push_back(row);
    for (const RowPointer& row : pass) {
        const std::string& id = row->id();
        const auto session = monitors_.find(id);
        const MonitorPointer monitor = session != monitors_.end() ? session->second : nullptr;
        // No session reads as silence without callbacks.
        const Reading reading = monitor ? readAndReset(*monitor) : Reading{};

        if (voiceID && *voiceID == id && monitor && reading.callbacks > 0) {
            if (row->controlling()) {
                triggerLevel = monitor->gain() ? readRenderOutputPeak(monitor->gain()) : 0.0f;
            } else {
                triggerLevel = reading.peak;
            }
        }

        const bool soundingBefore = row->measuredActivity().isSounding(d);
        row->measuredActivity().record(reading.peak, d);
        const float recorded = row->measuredActivity().peak;
        if (!soundingBefore && row->measuredActivity().isSounding(d)) {
            const bool silenced = row->controlling() && !(effectiveGain(id, row->setting()) > 0);
            if (!silenced && ((!best && recorded > 0) || (best && best->peak < recorded))) {
                best = Onset{SoundOnset{id, row->name(), d}, recorded};
            }
        }
        row->setPresentationPeak(std::max(row->presentationPeak(), recorded));
        if (presents) {
            highestPresentationPeak = std::max(highestPresentationPeak, row->presentationPeak());
            Activity shown = row->measuredActivity();
            shown.record(row->presentationPeak(), d);
            row->setActivity(shown);
            row->setPresentationPeak(0);
        }

        const auto health = lastCallback_.find(id);
        if (monitor) {
            if (reading.callbacks > 0 && std::isfinite(reading.peak) &&
                reading.peak >= Activity::soundThreshold && history_) {
                history_->record(row->historyToken(), row->name(), row->detail(), d, false);
            }
            if (health != lastCallback_.end()) health->second.record(reading.callbacks > 0, u);
            if (reading.callbacks > 0) {
                audioCallbacksObserved_ = true;
                row->setStatus(noSoundStatus);
            }
        }
        if (!(monitor && reading.callbacks > 0) && health != lastCallback_.end() &&
            callbacksLost(health->second, u)) {
            row->setStatus(noAudioStatus);
        }

        if (row->controlling()) {
            const bool healthy = health != lastCallback_.end() && monitor && !monitor->routeChanged() &&
                                 !(monitor->gain() && renderHasFailed(monitor->gain())) &&
                                 !stallRuleFires(health->second, u);
            if (!healthy) handleControlInterrupted(row);
        }
        if (row->controlling()) {
            if (auto started = controlStartedAt_.find(id);
                started != controlStartedAt_.end() && u - started->second >= steadyControlSeconds) {
                controlRecovery_.erase(id);
            }
        }
    }

    // The latest sound notifies on every new onset.
    if (best) setLatestSound(best->onset);

    // The menu-bar level.
    if (presents) setStatusActivityLevel(activityLevel(highestPresentationPeak));

    // The software master's watch.
    if (masterMonitor_) {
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
            if (masterHealth_->expectsCallbacks && stallRuleFires(masterHealth_->progress, u)) {
                try {
                    const bool active = outputIsActive(masterExclusions_);
                    if (active != masterHealth_->expectsCallbacks) {
                        masterHealth_->progress = PlaybackHealth(u);
                        masterHealth_->expectsCallbacks = active;
                    }
                } catch (const std::exception&) {
                    // The probe failed: the health stays as it is for this tick.
                }
            }
        }
        const bool healthy =
            masterHealth_ && !masterMonitor_->routeChanged() &&
            !(masterMonitor_->gain() && renderHasFailed(masterMonitor_->gain())) &&
            (!masterHealth_->expectsCallbacks || !stallRuleFires(masterHealth_->progress, u));
        if (!healthy) {
            stopSoftwareMaster();
            setMasterBlocked(true);
            assign(masterStatus_, std::string(masterStalledStatus), &AppModel::masterStatusUpdated);
            applyAllSettings();
            updateRecoveryMarker();
        }
    }

    // Remembered and pending applications come back under control as soon as they sound.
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

    // Ducking.
    stepDucking(u, triggerLevel);

    // The cleanup text stays in front.
    if (cleanupRequired_ && cleanupMessage_) setError(cleanupMessage_);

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
