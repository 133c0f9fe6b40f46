// AppModel: the one gain each controlled application is rendered with, the pushing of every
// render setting into the running controlled sessions, live fader and mute changes, the quick
// mix, timed mutes with their timer, and the reason an application is quieter than its fader.

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <string>

#include "core/EqualizerSettings.h"
#include "core/LimiterSettings.h"
#include "engine/ProcessMonitor.h"
#include "engine/render/RenderState.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"

namespace tonlark {

namespace {

std::optional<Uuid> groupID(const AppGroup* group) {
    return group ? std::optional<Uuid>(group->id) : std::nullopt;
}

// An application routed to a device other than the active one escapes the software master;
// with no active device every routed application does.
bool routedElsewhere(const MixerWorkspace& mixer, const std::string& id) {
    const auto& routes = mixer.listening().routes;
    const auto route = routes.find(id);
    if (route == routes.end()) return false;
    const auto& active = mixer.activeDeviceUID();
    return !active || *active != route->second;
}

// Whether the software master's level counts for the application's own render gain.
bool masterApplies(const MixerWorkspace& mixer, bool masterBlocked, const std::string& id) {
    return mixer.listening().masterEnabled && !masterBlocked && !routedElsewhere(mixer, id);
}

// The end of a timed mute as the user's locale writes a time of day, without the date.
std::string shortTime(Date date) {
    const auto moment =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(date.secondsSince1970 * 1000)));
    return QLocale().toString(moment.time(), QLocale::ShortFormat).toStdString();
}

void pushGain(const AppModel::MonitorMap& monitors, const std::string& id, float gain) {
    const auto it = monitors.find(id);
    if (it != monitors.end() && it->second->gain()) setRenderGain(it->second->gain(), gain);
}

}  // namespace

// Quick mute, a solo of another application and timed mutes give 0 before anything is multiplied.
// Otherwise the master, the library's gain and, for a ducking target, the ducking gain are
// multiplied, for example 0.5 x 0.8 x 0.25 = 0.1. A timed mute counts for as long as its entry is
// in timedMutes_, whatever its end time, so scheduleMuteTimer has to remove the ended ones first.
float AppModel::effectiveGain(const std::string& id, const VolumeSetting& setting) const {
    if (quickMix_.muted) return 0;
    if (quickMix_.soloID && *quickMix_.soloID != id) return 0;
    const MixerLibrary& library = mixer_->library();
    const AppGroup* group = library.groupOf(id);
    if (timedMutes_.contains(MuteTarget::app(id))) return 0;
    if (group && timedMutes_.contains(MuteTarget::group(group->id))) return 0;
    // Controlled applications are left out of the master's own tap, so its level is part of
    // theirs.
    const float master =
        masterApplies(*mixer_, masterBlocked_, id) ? mixer_->listening().master.gain() : 1.0f;
    float gain = master * library.effectiveGain(id, setting);
    if (mixer_->ducking().isTarget(id, groupID(group))) gain = static_cast<float>(gain * duckingGain_);
    return gain;
}

// Recomputes everything from the current state, so callers change that state first and then call
// this. Rows that are not controlled only get their setting; a controlled row without a session or
// render state is left for a later call.
void AppModel::applyAllSettings() {
    const ListeningSettings& listening = mixer_->listening();
    for (const auto& [id, row] : rows_) {
        // Comes before the push because the gain and balance below are read back from the row.
        row->setSetting(mixer_->effectiveSetting(id));  // notifies only on change
        if (!row->controlling()) continue;
        const auto session = monitors_.find(id);
        if (session == monitors_.end()) continue;
        ProcessMonitor& monitor = *session->second;
        RenderState* render = monitor.gain();
        if (!render) continue;
        const VolumeSetting& setting = row->setting();
        setRenderGain(render, effectiveGain(id, setting));
        setRenderBalance(render, static_cast<float>(setting.balance));
        // The equaliser word is written only when the bands changed, so that an unchanged
        // equaliser never restarts its ramp.
        const EqualizerSettings equalizer = mixer_->equalizer(id).sanitized();
        if (!monitor.lastEqualizer() || *monitor.lastEqualizer() != equalizer) {
            setRenderEqualizer(render, static_cast<float>(equalizer.low), static_cast<float>(equalizer.mid),
                               static_cast<float>(equalizer.high));
            monitor.setLastEqualizer(equalizer);
        }
        const LimiterSettings limiter = mixer_->limiterPreferences().settings(id).sanitized();
        setRenderLimiter(render, limiter.enabled, static_cast<float>(limiter.ceilingDB),
                         static_cast<float>(limiter.releaseMS));
        setRenderLeveling(render, listening.leveling.contains(id) ? 1u : 0u);
    }
}

// Ignored for a null or uncontrolled row. Mute and balance are carried over, so moving the fader
// of a muted application does not unmute it.
void AppModel::setLiveVolume(const RowPointer& row, double volume) {
    if (!row || !row->controlling()) return;
    const std::string id = row->id();
    const VolumeSetting current = row->setting();
    const VolumeSetting next(volume, current.muted, current.balance);
    // Set once, at the first volume that differs from the current one, and also written to the
    // defaults; putting the fader where it already is does not count.
    if (!adjustedLiveVolume_ && next.volume != current.volume) {
        assign(adjustedLiveVolume_, true, &AppModel::adjustedLiveVolumeUpdated);
        loginDefaults_.setBool(adjustedLiveVolumeKey, true);
    }
    row->setSetting(next);
    // The sound follows the fader at once, before the settings are stored and re-resolved.
    pushGain(monitors_, id, effectiveGain(id, next));
    // Mind the argument order: the mixer takes muted before volume, while the VolumeSetting
    // constructor takes volume before muted.
    mixer_->setSetting(id, next.muted, next.volume, next.balance);
}

// Flips only the mute flag and keeps the volume, so a second toggle brings the old level back.
void AppModel::toggleLiveMute(const RowPointer& row) {
    if (!row || !row->controlling()) return;
    const std::string id = row->id();
    const VolumeSetting current = row->setting();
    const VolumeSetting next(current.volume, !current.muted, current.balance);
    row->setSetting(next);
    pushGain(monitors_, id, effectiveGain(id, next));
    mixer_->setSetting(id, next.muted, next.volume, next.balance);
}

// Does nothing while no row is controlled; validateQuickMix keeps to the same rule when control
// ends later.
void AppModel::toggleQuickMute() {
    const bool anyControlled = std::any_of(rows_.begin(), rows_.end(),
                                           [](const auto& entry) { return entry.second->controlling(); });
    if (!anyControlled) return;
    QuickMixState mix = quickMix_;
    mix.toggleMute();
    assign(quickMix_, mix, &AppModel::quickMixUpdated);
    applyAllSettings();
}

void AppModel::toggleSolo(const RowPointer& row) {
    if (!row || !row->controlling()) return;
    QuickMixState mix = quickMix_;
    mix.toggleSolo(row->id());
    assign(quickMix_, mix, &AppModel::quickMixUpdated);
    applyAllSettings();
}

void AppModel::endSolo() {
    QuickMixState mix = quickMix_;
    mix.clearSolo();
    assign(quickMix_, mix, &AppModel::quickMixUpdated);
    applyAllSettings();
}

// Belongs after a change of the rows or of their control. A solo whose row is gone or no longer
// controlled would hold the other applications at gain 0, so it is dropped, and with no controlled
// row at all the whole quick mix is cleared.
void AppModel::validateQuickMix() {
    QuickMixState mix = quickMix_;
    if (mix.soloID) {
        const auto solo = rows_.find(*mix.soloID);
        if (solo == rows_.end() || !solo->second->controlling()) mix.clearSolo();
    }
    const bool anyControlled = std::any_of(rows_.begin(), rows_.end(),
                                           [](const auto& entry) { return entry.second->controlling(); });
    if (!anyControlled) mix.clear();
    assign(quickMix_, mix, &AppModel::quickMixUpdated);
    applyAllSettings();
}

// Searches the three row lists rather than rows_, so a soloed application outside them has no
// name, and attenuationReason then gives no solo reason.
std::optional<std::string> AppModel::soloAppName() const {
    if (!quickMix_.soloID) return std::nullopt;
    for (const RowList* list : {&playing_, &recent_, &waiting_}) {
        for (const auto& row : *list)
            if (row->id() == *quickMix_.soloID) return row->name();
    }
    return std::nullopt;
}

// Without a duration the mute is lifted; with one, its end replaces an earlier end: 600 seconds
// set at time 1000 end at 1600. A duration of zero or less is dropped again by scheduleMuteTimer,
// which therefore runs before the gains are pushed.
void AppModel::setTimedMute(const MuteTarget& target, std::optional<double> duration) {
    TimedMutes mutes = timedMutes_;
    if (duration) {
        mutes.insert_or_assign(target, clock_.now().addingSeconds(*duration));
    } else {
        mutes.erase(target);
    }
    assign(timedMutes_, std::move(mutes), &AppModel::timedMutesUpdated);
    scheduleMuteTimer();
    applyAllSettings();
}

// Drops the mutes that have ended and keeps one timer, for the earliest end. With ends at 1300 and
// 1600 and the time at 1000 it sleeps for 300; that wake drops the first entry and sleeps for
// another 300. When no mute is left, there is no timer.
void AppModel::scheduleMuteTimer() {
    if (muteTimer_) muteTimer_->cancel();
    const Date now = clock_.now();
    TimedMutes pending;
    for (const auto& [target, end] : timedMutes_)
        if (end > now) pending.emplace(target, end);
    assign(timedMutes_, pending, &AppModel::timedMutesUpdated);
    if (pending.empty()) {
        muteTimer_.reset();
        return;
    }
    Date earliest = pending.begin()->second;
    for (const auto& entry : pending) earliest = std::min(earliest, entry.second);
    // A wake a moment early finds the entry still pending and sleeps again for the rest.
    const double wait = earliest.secondsSince(now);
    // The ends are dates, but the scheduler is given times of the continuous clock, so the
    // remaining wait is added to the present value of that clock.
    muteTimer_ = services_.scheduler->runAt(clock_.continuous() + wait, weakly([](AppModel& model) {
                                                // Pruning comes before the push: effectiveGain would
                                                // still return 0 for an entry left in the map.
                                                model.scheduleMuteTimer();
                                                model.applyAllSettings();
                                            }));
}

// Gives one cause, the first that matches, with the control that belongs to it. Quick mute, solo,
// timed mutes and a silent group are asked about before mere reductions, so an application
// silenced by a solo while the master is low reports the solo. The application's own fader is not
// among the reasons.
std::optional<AppModel::Attenuation> AppModel::attenuationReason(const std::string& id) const {
    using Kind = AttenuationControl::Kind;
    const MixerLibrary& library = mixer_->library();
    const AppGroup* group = library.groupOf(id);
    if (quickMix_.muted) return Attenuation{"Quick mute is on", AttenuationControl::of(Kind::session)};
    if (const auto solo = soloAppName(); solo && quickMix_.soloID != id)
        return Attenuation{"Quiet while " + *solo + " is soloed", AttenuationControl::of(Kind::session)};
    if (const auto mute = timedMutes_.find(MuteTarget::app(id)); mute != timedMutes_.end())
        return Attenuation{"Muted until " + shortTime(mute->second), AttenuationControl::of(Kind::app)};
    if (group) {
        if (const auto mute = timedMutes_.find(MuteTarget::group(group->id)); mute != timedMutes_.end())
            return Attenuation{group->name + " muted until " + shortTime(mute->second),
                               AttenuationControl::ofGroup(group->id)};
        // A group at gain 0 is reported here, ahead of call mix, master and ducking; one that is
        // merely lowered, say to 0.5, waits for the last check.
        if (group->setting.gain() == 0)
            return Attenuation{"Muted by " + group->name, AttenuationControl::ofGroup(group->id)};
    }
    if (mixer_->isCallAttenuated(id)) {
        const bool silent = mixer_->effectiveSetting(id).gain() == 0;
        return Attenuation{silent ? "Muted by call mix" : "Lowered by call mix",
                           AttenuationControl::of(Kind::session)};
    }
    if (masterApplies(*mixer_, masterBlocked_, id) && mixer_->listening().master.gain() < 1)
        return Attenuation{"Reduced by software master", AttenuationControl::of(Kind::master)};
    const DuckingSettings& ducking = mixer_->ducking();
    // The margin leaves out gains that are almost back at 1: 0.995 is not reported, 0.98 is.
    if (duckingGain_ < 0.99 && ducking.isTarget(id, groupID(group))) {
        std::string voice = "the voice app";
        for (const auto& app : library.apps)
            if (ducking.sourceID && app.id == *ducking.sourceID) {
                voice = app.name;
                break;
            }
        return Attenuation{"Lowered by speech ducking for " + voice, AttenuationControl::of(Kind::ducking)};
    }
    if (group && group->setting.gain() < 1)
        return Attenuation{"Lowered by " + group->name, AttenuationControl::ofGroup(group->id)};
    return std::nullopt;
}

}  // namespace tonlark
