// Listening-settings changes and the per-device mixes.

#include <set>
#include <string>

#include "library/MixerWorkspace.h"

namespace tonlark {

namespace {

// Adding a present member or removing an absent one leaves the set as it was.
void setMembership(std::set<std::string>& set, const std::string& id, bool member) {
    if (member) {
        set.insert(id);
    } else {
        set.erase(id);
    }
}

}  // namespace

void MixerWorkspace::updateListening(const std::function<void(ListeningSettings&)>& mutation) {
    // A copy, because the change below replaces the settings. It is compared after normalising, so
    // a chord that normalising alters or drops also counts as a change.
    const auto shortcutsBefore = listening_.shortcuts;
    // Mutation and normalising share one change, so observers are notified at most once and do not
    // see the raw values in between.
    changeListening([&](ListeningSettings& settings) {
        mutation(settings);
        settings.normalize();
    });
    // Saving and both callbacks happen even when the mutation changed nothing.
    saveListening();
    if (listening_.shortcuts != shortcutsBefore) registerShortcuts();
    listeningChanged();
    changed();
}

void MixerWorkspace::setRestoreMembership(const std::string& app, bool restore) {
    updateListening([&](ListeningSettings& s) { s.setControlled(restore, app); });
}

void MixerWorkspace::excludeFromRestore(const std::string& app) { setRestoreMembership(app, false); }

void MixerWorkspace::includeInRestore(const std::string& app) { setRestoreMembership(app, true); }

void MixerWorkspace::markRestored(const std::string& app) {
    updateListening([&](ListeningSettings& s) {
        // The set of excluded applications is optional; when there is none, there is nothing to
        // take back.
        if (s.excludedApps) s.excludedApps->erase(app);
        s.markRestored(app);
    });
}

void MixerWorkspace::performMasterAction(ListeningAction action) {
    updateListening([&](ListeningSettings& s) {
        switch (action) {
            case ListeningAction::masterMute:
                s.master.muted = !s.master.muted;
                break;
            case ListeningAction::masterUp:
                // Raising the volume also unmutes, while lowering it keeps the mute. From a muted
                // 0.5 with a step of 0.1, up asks for 0.6 unmuted and down for 0.4 still muted.
                // Balance is 0 in both.
                s.master = VolumeSetting(s.master.volume + s.volumeStep, false, 0);
                break;
            // Every action other than masterMute and masterUp lowers the volume, so callers must
            // pass only master actions.
            default:
                s.master = VolumeSetting(s.master.volume - s.volumeStep, s.master.muted, 0);
                break;
        }
    });
}

void MixerWorkspace::resetListeningControl() {
    // One update for all four fields means one save and one round of callbacks. Excluded
    // applications, routes and hot keys are not touched here.
    updateListening([](ListeningSettings& s) {
        s.autoRestore = false;
        s.autoControlNewApps = false;
        s.restoredApps.clear();
        s.masterEnabled = false;
    });
}

void MixerWorkspace::setAutoRestore(bool on) {
    updateListening([&](ListeningSettings& s) { s.setAutoRestore(on); });
}

void MixerWorkspace::setAutoControlNewApps(bool on) {
    updateListening([&](ListeningSettings& s) { s.autoControlNewApps = on; });
}

void MixerWorkspace::setDeviceProfiles(bool on) {
    updateListening([&](ListeningSettings& s) { s.deviceProfiles = on; });
}

void MixerWorkspace::setMasterEnabled(bool on) {
    updateListening([&](ListeningSettings& s) { s.masterEnabled = on; });
}

void MixerWorkspace::setVolumeKeys(bool on) {
    updateListening([&](ListeningSettings& s) { s.volumeKeys = on; });
}

void MixerWorkspace::setMasterVolume(double volume) {
    updateListening([&](ListeningSettings& s) { s.master = VolumeSetting(volume, s.master.muted, 0); });
}

void MixerWorkspace::toggleMasterMute() {
    updateListening([](ListeningSettings& s) { s.master.muted = !s.master.muted; });
}

void MixerWorkspace::setRoute(const std::string& app, const std::optional<std::string>& uid,
                              const RouteUpdate& update) {
    updateListening([&](ListeningSettings& s) {
        // Calling an empty std::function would throw. Without an update the route stays, but the
        // save and the callbacks still follow.
        if (update) update(s, app, uid);
    });
}

void MixerWorkspace::setShortcutApp(const std::optional<std::string>& app) {
    updateListening([&](ListeningSettings& s) { s.shortcutApp = app; });
}

void MixerWorkspace::setVolumeStep(double step) {
    updateListening([&](ListeningSettings& s) { s.volumeStep = step; });
}

void MixerWorkspace::setListeningShortcut(ListeningAction action, const std::optional<ShortcutChord>& chord) {
    updateListening([&](ListeningSettings& s) {
        const std::string key(rawValue(action));
        // No chord means the action loses its entry. updateListening notices the changed map and
        // registers the hot keys again.
        if (chord) {
            s.shortcuts[key] = *chord;
        } else {
            s.shortcuts.erase(key);
        }
    });
}

void MixerWorkspace::setLeveling(const std::string& app, bool on) {
    updateListening([&](ListeningSettings& s) { setMembership(s.leveling, app, on); });
}

void MixerWorkspace::setPinned(const std::string& app, bool pinned) {
    updateListening([&](ListeningSettings& s) { setMembership(s.pinnedApps, app, pinned); });
}

void MixerWorkspace::saveDeviceProfile() {
    // The profile is filed under the device active at the time of the call, so this must run
    // before activeDeviceUID_ moves on.
    if (!listening_.deviceProfiles || !activeDeviceUID_) return;
    const std::string& uid = *activeDeviceUID_;

    ListeningProfile profile;
    const auto name = listening_.deviceNames.find(uid);
    profile.name = name != listening_.deviceNames.end() ? name->second : "Audio output";
    // Reads the stored setting and not effectiveSetting, so the temporary levels of a running
    // Calls mix do not end up in the device's profile.
    for (const MixerApp& app : library_.apps) profile.apps[app.id] = preferences_.setting(app.id);
    for (const AppGroup& group : library_.groups) profile.groups[group.id] = group.setting;
    for (const MixerApp& app : library_.apps) profile.equalizers[app.id] = equalizer(app.id);
    for (const MixerApp& app : library_.apps) profile.limiters[app.id] = limiterPreferences_.settings(app.id);
    profile.leveling = listening_.leveling;
    profile.master = listening_.master;

    // Replaces the device's earlier profile as a whole; applications no longer in the library
    // therefore drop out of it.
    changeListening([&](ListeningSettings& s) { s.profiles[uid] = std::move(profile); });
    saveListening();
}

void MixerWorkspace::activateDevice(const std::string& uid, const std::string& name) {
    if (activeDeviceUID_ == uid) return;
    // Must precede the switch of activeDeviceUID_ below, or the outgoing mix would overwrite the
    // incoming device's profile.
    saveDeviceProfile();
    // The undo entry holds levels from the outgoing device's mix, and undoing later would write
    // them into this one.
    setSceneUndo(std::nullopt);
    assign(activeDeviceUID_, uid, &MixerWorkspace::activeDeviceUIDUpdated);
    changeListening([&](ListeningSettings& s) { s.deviceNames[uid] = name; });

    const auto stored = listening_.profiles.find(uid);
    if (listening_.deviceProfiles && stored != listening_.profiles.end()) {
        // A copy, because changeListening below replaces the settings that `stored` points into.
        const ListeningProfile profile = stored->second;
        // Only applications found in both the library and the profile are written. One remembered
        // after the profile was saved keeps its present settings. Writing straight to the stores
        // avoids a `changed` call per application.
        for (const MixerApp& app : library_.apps) {
            if (const auto it = profile.apps.find(app.id); it != profile.apps.end()) {
                preferences_.set(it->second, app.id);
            }
            if (const auto it = profile.equalizers.find(app.id); it != profile.equalizers.end()) {
                storeEqualizer(app.id, it->second);
            }
            if (const auto it = profile.limiters.find(app.id); it != profile.limiters.end()) {
                limiterPreferences_.set(it->second, app.id);
            }
        }
        changeLibrary([&](MixerLibrary& library) {
            for (AppGroup& group : library.groups) {
                if (const auto it = profile.groups.find(group.id); it != profile.groups.end()) {
                    group.setting = it->second;
                }
            }
        });
        changeListening([&](ListeningSettings& s) {
            // Levelling is reset only for applications the profile knows. With A and C levelled
            // now, and a profile that covers A and B and levels B, A is erased, C stays and B is
            // added, which gives B and C.
            for (const auto& [app, setting] : profile.apps) s.leveling.erase(app);
            s.leveling.insert(profile.leveling.begin(), profile.leveling.end());
            s.master = VolumeSetting(profile.master.volume, profile.master.muted, 0);
        });
        // The stores send no signals of their own, so readers learn of the loaded values through
        // these revisions, raised once after all writes.
        bumpSettingsRevision();
        bumpEqualizerRevision();
        bumpLimiterRevision();
        saveLibrary();
    }
    // Needed without a profile too, since the device's name was recorded above.
    saveListening();

    // Runs after the profile is loaded, so the scene wins for whatever it names. It does not
    // depend on per-device mixes being on.
    if (const auto scene = listening_.deviceScenes.find(uid); scene != listening_.deviceScenes.end()) {
        // A copy, because the `changed` callback inside the apply may alter the listening settings
        // that hold this entry.
        const Uuid sceneID = scene->second;
        applySceneByID(sceneID, false);
    }
    // An applied scene has already called `changed` once; this call also covers a device with no
    // scene, or with one the library lacks.
    changed();
}

}  // namespace tonlark
