// Listening actions (hot keys and media keys), the media-key tap, and the reactions to changed
// listening settings.

#include <algorithm>
#include <set>
#include <string>

#include "core/AppIdentity.h"
#include "engine/ProcessMonitor.h"
#include "engine/render/RenderState.h"
#include "library/MixerWorkspace.h"
#include "library/VolumeKeys.h"
#include "model/AppModel.h"

namespace tonlark {

namespace {

constexpr const char* noShortcutTargetText =
    "Play audio in the foreground app or choose a saved app as your shortcut target.";
constexpr const char* masterDisabledText = "Enable software master volume in Output settings first.";

}  // namespace

// The application actions only store a new setting through the mixer; unlike setLiveVolume, this
// method does not itself touch the row or push a gain.
void AppModel::performListeningAction(ListeningAction action) {
    const ListeningSettings& listening = mixer_->listening();
    switch (action) {
        case ListeningAction::volumeDown:
        case ListeningAction::volumeUp:
        case ListeningAction::muteApp: {
            // A chosen shortcut application wins over the one in front. Either must be a saved
            // application, otherwise no setting changes and the error is shown.
            const std::optional<std::string> target =
                listening.shortcutApp ? listening.shortcutApp : services_.frontmostApplication();
            const auto& apps = mixer_->library().apps;
            const bool saved = target && std::any_of(apps.begin(), apps.end(),
                                                     [&](const MixerApp& app) { return app.id == *target; });
            if (!saved) {
                setError(std::string(noShortcutTargetText));
                // Has to follow setError, which puts the kind back to general.
                setErrorContext(RecoveryKind::shortcutTarget);
                return;
            }
            const VolumeSetting current = mixer_->effectiveSetting(*target);
            VolumeSetting next = current;
            if (action == ListeningAction::volumeDown) {
                next = VolumeSetting(current.volume - listening.volumeStep, current.muted, current.balance);
            } else if (action == ListeningAction::volumeUp) {
                // Turning up also unmutes, while turning down keeps the mute as it is. From 0.5
                // with a step of 0.1 the requested volumes are 0.6 and 0.4.
                next = VolumeSetting(current.volume + listening.volumeStep, false, current.balance);
            } else {
                next.muted = !current.muted;
            }
            mixer_->setSetting(*target, next.muted, next.volume, next.balance);
            return;
        }
        case ListeningAction::nextOutput: {
            if (outputs_.empty()) return;
            const auto current =
                std::find_if(outputs_.begin(), outputs_.end(),
                             [&](const OutputDevice& device) { return device.id == selectedOutput_; });
            // The first output is the fallback, both after the last one and when the selected one
            // is not in the list: with A, B and C, C leads to A.
            auto next = outputs_.begin();
            if (current != outputs_.end() && std::next(current) != outputs_.end()) next = std::next(current);
            setDefaultOutput(next->id);
            return;
        }
        case ListeningAction::masterDown:
        case ListeningAction::masterUp:
        case ListeningAction::masterMute:
            if (listening.masterEnabled) {
                mixer_->performMasterAction(action);
            } else {
                setError(std::string(masterDisabledText));
            }
            return;
    }
}

// Called on each change of the listening settings, so start and stop must cope with keys that are
// already in the wanted state. Readiness is the result of start, so the setting can be on while
// the keys are not ready.
void AppModel::syncVolumeKeys(bool prompt) {
    if (mixer_->listening().volumeKeys) {
        assign(volumeKeysReady_, volumeKeys_->start(prompt), &AppModel::volumeKeysReadyUpdated);
        return;
    }
    volumeKeys_->stop();
    assign(volumeKeysReady_, false, &AppModel::volumeKeysReadyUpdated);
}

// Restore blocks, master and routes are compared with their previous values, so a change of some
// other setting does not disturb them. The volume keys and the last three checks have no such
// memory and act on the present settings at each call.
void AppModel::handleListeningSettingsChange() {
    // Every step reads the settings afresh: the operations below may change them.
    if (mixer_->listening().autoRestore && !previousAutoRestore_) {
        restoreBlocked_.clear();
        syncLaunchAtLogin();
    }
    previousAutoRestore_ = mixer_->listening().autoRestore;

    const std::set<std::string> restored = mixer_->listening().restoredApps;
    // Only an added application loses its block: from {a} to {a, b}, b is unblocked and a stays as
    // it was.
    for (const std::string& app : restored) {
        if (!previousRestoredApps_.contains(app)) restoreBlocked_.erase(app);
    }
    previousRestoredApps_ = restored;

    syncVolumeKeys(false);

    const bool masterEnabled = mixer_->listening().masterEnabled;
    if (masterEnabled != previousMasterEnabled_) {
        setMasterBlocked(false);
        previousMasterEnabled_ = masterEnabled;
        if (masterEnabled && !enabled_) startMonitoring();
    }

    const std::map<std::string, std::string> routes = mixer_->listening().routes;
    if (routes != previousRoutes_) {
        // Both maps are joined so that a removed route counts too: with routes for a and b before,
        // and for a and c now, all three are put to routePreferenceChanged.
        std::set<std::string> apps;
        for (const auto& [app, uid] : routes) apps.insert(app);
        for (const auto& [app, uid] : previousRoutes_) apps.insert(app);
        for (const std::string& app : apps) {
            if (!routePreferenceChanged(app)) continue;
            restoreBlocked_.erase(app);
            const auto row = rows_.find(app);
            if (row != rows_.end() && row->second->controlling()) {
                // Control comes back on the new route as soon as the application sounds.
                const RowPointer keep = row->second;
                // The copied pointer holds the row while stopControl runs, whatever that does to
                // rows_. The pending entry and the second erase come afterwards, so that they
                // stand whatever stopControl did to either set.
                stopControl(keep, false);
                pendingControl_.insert(app);
                restoreBlocked_.erase(app);
            }
        }
        previousRoutes_ = routes;
    }

    if (mixer_->listening().autoRestore && !enabled_) startMonitoring();
    if (!mixer_->listening().masterEnabled) stopSoftwareMaster();
    if (masterMonitor_ && masterMonitor_->gain() != nullptr) {
        // The master's session is not one that applyAllSettings reaches through the rows, so its
        // gain is pushed here.
        setRenderGain(masterMonitor_->gain(), mixer_->listening().master.gain());
    }
}

}  // namespace tonlark
