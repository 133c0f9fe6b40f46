/*
 * Decides which applications are controlled, and cleans, loads and saves the settings behind that
 * decision. setControlled and markRestored maintain the restored and excluded sets, and
 * shouldControl weighs them against the autoRestore switch. Loading and saving both go through
 * normalizedForStorage, so values are cleaned whichever way they travel. The codecs at the end
 * differ in strictness: a profile requires all its fields, while the settings fall back field by
 * field.
 */
#include "core/ListeningSettings.h"

#include <algorithm>
#include <cmath>

#include "core/AppIdentity.h"
#include "core/StoredJson.h"

namespace tonlark {

namespace {

// Identifiers the listening settings never take: empty ones and those of one process run.
bool isUnusable(std::string_view id) { return id.empty() || AppIdentity::isProcessScoped(id); }

void dropProcessScoped(std::set<std::string>& ids) {
    std::erase_if(ids, [](const std::string& id) { return AppIdentity::isProcessScoped(id); });
}

// For maps only the key is tested, so the same call works on sets and on maps with different value
// types.
template <class T>
void dropProcessScoped(std::map<std::string, T>& byID) {
    std::erase_if(byID, [](const auto& entry) { return AppIdentity::isProcessScoped(entry.first); });
}

}  // namespace

// The order of the tests sets the precedence: the main switch, then unusable and own identifiers,
// then exclusion, then restoration. An application in neither set follows autoControlNewApps,
// where unset counts as no.
bool ListeningSettings::shouldControl(std::string_view id) const {
    if (!autoRestore) return false;
    if (isUnusable(id) || AppIdentity::isOwnApp(id)) return false;
    const std::string key(id);
    if (excludedApps && excludedApps->contains(key)) return false;
    if (restoredApps.contains(key)) return true;
    return autoControlNewApps.value_or(false);
}

// Moves the identifier from one set to the other, so it is never left in both. The excluded set is
// created by the first exclusion; allowing an application does not create it.
void ListeningSettings::setControlled(bool controlled, std::string_view id) {
    if (isUnusable(id)) return;
    const std::string key(id);
    if (!controlled) {
        restoredApps.erase(key);
        if (!excludedApps) excludedApps.emplace();
        excludedApps->insert(key);
    } else {
        if (excludedApps) excludedApps->erase(key);
        restoredApps.insert(key);
    }
}

void ListeningSettings::markRestored(std::string_view id) {
    if (isUnusable(id)) return;
    const std::string key(id);
    // An exclusion outranks this call: the application stays out of the restored set and
    // autoRestore is left alone.
    if (excludedApps && excludedApps->contains(key)) return;
    restoredApps.insert(key);
    // Unset and false both let a restored application switch autoRestore on; only a recorded
    // opt-out, as left by setAutoRestore(false), prevents it.
    if (automaticRestorationDisabledByUser != true) autoRestore = true;
}

// Switching off also clears autoControlNewApps, and switching on again does not bring it back.
void ListeningSettings::setAutoRestore(bool on) {
    autoRestore = on;
    automaticRestorationDisabledByUser = !on;
    if (!on) autoControlNewApps = false;
}

void ListeningSettings::normalize() {
    // A step of 0.4 becomes 0.25 and 0 becomes 0.01. A value that is not finite takes the default,
    // because NaN would pass through clamp.
    volumeStep = std::isfinite(volumeStep) ? std::clamp(volumeStep, 0.01, 0.25) : defaultVolumeStep;
    // Rebuilt from volume and mute state alone, with the third value fixed at 0.
    master = VolumeSetting(master.volume, master.muted, 0.0);
    dropProcessScoped(restoredApps);
    dropProcessScoped(pinnedApps);
    dropProcessScoped(routes);
    // A route without a target is removed, so the application counts as having none.
    std::erase_if(routes, [](const auto& route) { return route.second.empty(); });
}

// Works on a copy, so the caller's settings stay unchanged. It goes further than normalize, which
// leaves the excluded set, leveling, shortcut application and profiles as they are.
ListeningSettings ListeningSettings::normalizedForStorage() const {
    ListeningSettings s = *this;
    s.normalize();
    if (s.excludedApps) dropProcessScoped(*s.excludedApps);
    dropProcessScoped(s.leveling);
    if (s.shortcutApp && AppIdentity::isProcessScoped(*s.shortcutApp)) s.shortcutApp.reset();
    // Profile groups are keyed by Uuid, not by application identifier, so they need no filtering.
    for (auto& [uid, profile] : s.profiles) {
        dropProcessScoped(profile.apps);
        dropProcessScoped(profile.equalizers);
        dropProcessScoped(profile.limiters);
        dropProcessScoped(profile.leveling);
    }
    return s;
}

ListeningSettings ListeningSettingsStore::load() const {
    const auto stored = readStoredJson<ListeningSettings>(defaults_, std::string(key));
    // Without a stored value the defaults are used, and they take the same cleaning path.
    return stored.value_or(ListeningSettings{}).normalizedForStorage();
}

void ListeningSettingsStore::save(const ListeningSettings& settings) {
    writeStoredJson(defaults_, std::string(key), settings.normalizedForStorage());
}

OrderedJson JsonCodec<ListeningProfile>::encode(const ListeningProfile& p) {
    return JsonWriter()
        .field("name", p.name)
        .field("apps", p.apps)
        .field("groups", p.groups)
        .field("equalizers", p.equalizers)
        .field("limiters", p.limiters)
        .field("leveling", p.leveling)
        .field("master", p.master)
        .take();
}

ListeningProfile JsonCodec<ListeningProfile>::decode(const Json& j) {
    const JsonReader r(j);
    ListeningProfile p;
    p.name = r.required<std::string>("name");
    p.apps = r.required<std::map<std::string, VolumeSetting>>("apps");
    p.groups = r.required<std::map<Uuid, VolumeSetting>>("groups");
    p.equalizers = r.required<std::map<std::string, EqualizerSettings>>("equalizers");
    p.limiters = r.required<std::map<std::string, LimiterSettings>>("limiters");
    p.leveling = r.required<std::set<std::string>>("leveling");
    p.master = r.required<VolumeSetting>("master");
    return p;
}

OrderedJson JsonCodec<ListeningSettings>::encode(const ListeningSettings& s) {
    return JsonWriter()
        .field("autoRestore", s.autoRestore)
        .field("automaticRestorationDisabledByUser", s.automaticRestorationDisabledByUser)
        .field("autoControlNewApps", s.autoControlNewApps)
        .field("excludedApps", s.excludedApps)
        .field("restoredApps", s.restoredApps)
        .field("pinnedApps", s.pinnedApps)
        .field("deviceProfiles", s.deviceProfiles)
        .field("profiles", s.profiles)
        .field("deviceScenes", s.deviceScenes)
        .field("routes", s.routes)
        .field("deviceNames", s.deviceNames)
        .field("leveling", s.leveling)
        .field("shortcuts", s.shortcuts)
        .field("shortcutApp", s.shortcutApp)
        .field("volumeStep", s.volumeStep)
        .field("volumeKeys", s.volumeKeys)
        .field("masterEnabled", s.masterEnabled)
        .field("master", s.master)
        .take();
}

ListeningSettings JsonCodec<ListeningSettings>::decode(const Json& j) {
    // Field by field: a field that does not decode takes its default, the others are kept.
    const JsonReader r(j);
    // The fresh object supplies the fallbacks, so a default changed in the struct applies here
    // too. Optional fields have no fallback and can stay unset, which is why shouldControl and
    // markRestored handle that state.
    ListeningSettings s;
    s.autoRestore = r.field<bool>("autoRestore", s.autoRestore);
    s.automaticRestorationDisabledByUser = r.optionalField<bool>("automaticRestorationDisabledByUser");
    s.autoControlNewApps = r.optionalField<bool>("autoControlNewApps");
    s.excludedApps = r.optionalField<std::set<std::string>>("excludedApps");
    s.restoredApps = r.field<std::set<std::string>>("restoredApps", s.restoredApps);
    s.pinnedApps = r.field<std::set<std::string>>("pinnedApps", s.pinnedApps);
    s.deviceProfiles = r.field<bool>("deviceProfiles", s.deviceProfiles);
    s.profiles = r.field<std::map<std::string, ListeningProfile>>("profiles", s.profiles);
    s.deviceScenes = r.field<std::map<std::string, Uuid>>("deviceScenes", s.deviceScenes);
    s.routes = r.field<std::map<std::string, std::string>>("routes", s.routes);
    s.deviceNames = r.field<std::map<std::string, std::string>>("deviceNames", s.deviceNames);
    s.leveling = r.field<std::set<std::string>>("leveling", s.leveling);
    s.shortcuts = r.field<std::map<std::string, ShortcutChord>>("shortcuts", s.shortcuts);
    s.shortcutApp = r.optionalField<std::string>("shortcutApp");
    s.volumeStep = r.field<double>("volumeStep", s.volumeStep);
    s.volumeKeys = r.field<bool>("volumeKeys", s.volumeKeys);
    s.masterEnabled = r.field<bool>("masterEnabled", s.masterEnabled);
    s.master = r.field<VolumeSetting>("master", s.master);
    return s;
}

}  // namespace tonlark
