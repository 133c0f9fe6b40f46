// Per-application settings: volume (with the Calls-mix layer), equaliser, limiter, and the
// applications the library remembers.

#include <algorithm>

#include "core/AppIdentity.h"
#include "library/MixerWorkspace.h"

namespace tonlark {

// An entry in the Calls mix wins outright: its volume, mute and balance replace the user's own
// setting together, not field by field.
VolumeSetting MixerWorkspace::effectiveSetting(const std::string& app) const {
    if (const auto call = callSettings_.find(app); call != callSettings_.end()) return call->second;
    return preferences_.setting(app);
}

void MixerWorkspace::setSetting(const std::string& app, bool muted, double volume, double balance) {
    const VolumeSetting setting(volume, muted, balance);
    if (const auto call = callSettings_.find(app); call != callSettings_.end()) {
        // The mix takes the new setting; the user's own setting only the fields that changed.
        const VolumeSetting old = call->second;
        // The edit is made on a copy of the whole map, because assign compares old and new and
        // signals only on a real change. The assignment may invalidate `call`, which is why `old`
        // is a copy.
        CallSettings calls = callSettings_;
        calls[app] = setting;
        assign(callSettings_, std::move(calls), &MixerWorkspace::callSettingsUpdated);
        // Comparing with the old mix entry keeps the mix's values out of the user's own setting.
        // With 0.8 unmuted stored and 0.3 unmuted in the mix, a call that only mutes at 0.3 stores
        // 0.8 muted.
        preferences_.set(changedFieldsOver(setting, old, preferences_.setting(app)), app);
    } else {
        preferences_.set(setting, app);
    }
    bumpSettingsRevision();
    changed();
}

void MixerWorkspace::setVolume(const std::string& app, double volume) {
    const double cleaned = VolumeSetting::sanitizedVolume(volume);
    // Mute and balance come from the user's own setting, not from effectiveSetting, which could
    // carry the mix's values into the preferences.
    const VolumeSetting stored = preferences_.setting(app);
    preferences_.set(VolumeSetting(cleaned, stored.muted, stored.balance), app);
    // Only an existing mix entry is updated, keeping its own mute and balance. Without the check,
    // calls[app] would add the application to the mix.
    if (callSettings_.contains(app)) {
        CallSettings calls = callSettings_;
        calls[app].volume = cleaned;
        assign(callSettings_, std::move(calls), &MixerWorkspace::callSettingsUpdated);
    }
    bumpSettingsRevision();
    changed();
}

void MixerWorkspace::forgetTransientSetting(const std::string& app) {
    // Leaves the settings revision alone when there is nothing to forget.
    if (!preferences_.transientSettings().contains(app)) return;
    preferences_.forgetTransient(app);
    bumpSettingsRevision();
}

void MixerWorkspace::clearTransientSettings() {
    if (preferences_.transientSettings().empty()) return;
    preferences_.clearTransient();
    bumpSettingsRevision();
}

// The first read fills the cache and later reads are answered from it, so a change to the stored
// equaliser must also refresh or drop the cached entry.
EqualizerSettings MixerWorkspace::equalizer(const std::string& app) const {
    if (const auto cached = equalizerCache_.find(app); cached != equalizerCache_.end()) return cached->second;
    const EqualizerSettings stored = equalizerPreferences_.settings(app);
    equalizerCache_[app] = stored;
    return stored;
}

void MixerWorkspace::setEqualizer(const std::string& app, double low, double mid, double high) {
    // A process-scoped identifier is ignored entirely: nothing is stored, and neither the revision
    // nor the change notice follows.
    if (AppIdentity::isProcessScoped(app)) return;
    storeEqualizer(app, EqualizerSettings(low, mid, high));
    bumpEqualizerRevision();
    changed();
}

void MixerWorkspace::setLimiter(const std::string& app, bool enabled, double ceilingDB, double releaseMS) {
    limiterPreferences_.set(LimiterSettings(enabled, ceilingDB, releaseMS), app);
    bumpLimiterRevision();
    changed();
}

void MixerWorkspace::rememberApp(const std::string& id, const std::string& name) {
    if (AppIdentity::isProcessScoped(id)) return;
    // An identifier that is not UTF-8 could never be saved; a name is repaired.
    if (repairedText(id) != id) return;
    const std::string cleanName = repairedText(name);
    if (library_.remembers(id)) return;  // it keeps its first name
    // The lambda captures `id` and `cleanName` by reference, so it must run before this method
    // returns. An application already remembered never gets here, so it causes no save.
    changeLibrary([&](MixerLibrary& library) { library.rememberApp(id, cleanName); });
    saveLibrary();
}

}  // namespace tonlark
