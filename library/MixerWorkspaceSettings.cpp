// Per-application settings: volume (with the Calls-mix layer), equaliser, limiter, and the
// applications the library remembers.

#include <QString>
#include <algorithm>

#include "core/AppIdentity.h"
#include "library/MixerWorkspace.h"

namespace tonlark {

namespace {

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD. A stored value that
// holds text which is not UTF-8 cannot be encoded at all, so one such name would stop every
// later save of the library.
std::string validUtf8(const std::string& s) {
    const QByteArray bytes = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

VolumeSetting MixerWorkspace::effectiveSetting(const std::string& app) const {
    if (const auto call = callSettings_.find(app); call != callSettings_.end()) return call->second;
    return preferences_.setting(app);
}

void MixerWorkspace::setSetting(const std::string& app, bool muted, double volume, double balance) {
    if (const auto call = callSettings_.find(app); call != callSettings_.end()) {
        const VolumeSetting old = call->second;
        const VolumeSetting stored = preferences_.setting(app);
        // The mix takes the values as given; the user's own setting only what changed.
        VolumeSetting entry;
        entry.volume = volume;
        entry.muted = muted;
        entry.balance = balance;
        CallSettings calls = callSettings_;
        calls[app] = entry;
        assign(callSettings_, std::move(calls), &MixerWorkspace::callSettingsUpdated);
        preferences_.set(VolumeSetting(volume == old.volume ? stored.volume : volume,
                                       muted != old.muted ? muted : stored.muted,
                                       balance == old.balance ? stored.balance : balance),
                         app);
    } else {
        preferences_.set(VolumeSetting(volume, muted, balance), app);
    }
    bumpSettingsRevision();
    changed();
}

void MixerWorkspace::setVolume(const std::string& app, double volume) {
    const double cleaned = VolumeSetting::sanitizedVolume(volume);
    const VolumeSetting stored = preferences_.setting(app);
    preferences_.set(VolumeSetting(cleaned, stored.muted, stored.balance), app);
    if (callSettings_.contains(app)) {
        CallSettings calls = callSettings_;
        calls[app].volume = cleaned;
        assign(callSettings_, std::move(calls), &MixerWorkspace::callSettingsUpdated);
    }
    bumpSettingsRevision();
    changed();
}

EqualizerSettings MixerWorkspace::equalizer(const std::string& app) const {
    if (const auto cached = equalizerCache_.find(app); cached != equalizerCache_.end()) return cached->second;
    const EqualizerSettings stored = equalizerPreferences_.settings(app);
    equalizerCache_[app] = stored;
    return stored;
}

void MixerWorkspace::setEqualizer(const std::string& app, double low, double mid, double high) {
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
    if (validUtf8(id) != id) return;
    const std::string cleanName = validUtf8(name);
    const bool known = std::any_of(library_.apps.begin(), library_.apps.end(),
                                   [&](const MixerApp& app) { return app.id == id && app.name == cleanName; });
    if (known) return;
    changeLibrary([&](MixerLibrary& library) { library.rememberApp(id, cleanName); });
    saveLibrary();
}

}  // namespace tonlark
