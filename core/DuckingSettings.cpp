/*
 * Computes a gain that falls while a voice signal is heard and climbs back afterwards. Each update
 * cleans the settings, then turns the time since the previous update into a limited gain change,
 * so the result depends on the gain and times kept from earlier calls. Updates must go on without
 * a signal too, or the hold never ends and the gain never returns to 1.
 */
#include "core/DuckingSettings.h"

#include <algorithm>
#include <cmath>

#include "core/AppIdentity.h"

namespace tonlark {

namespace {

double cleaned(double value, double low, double high, double fallback) {
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, low, high);
}

constexpr double longestStep = 0.25;  // seconds one update may move the gain by

}  // namespace

DuckingSettings DuckingSettings::normalized() const {
    DuckingSettings s = *this;
    if (s.sourceID && AppIdentity::isProcessScoped(*s.sourceID)) s.sourceID.reset();
    s.attenuation = cleaned(attenuation, 0.05, 1, defaultAttenuation);
    s.thresholdDB = cleaned(thresholdDB, -60, -20, defaultThresholdDB);
    s.attack = cleaned(attack, 0.1, 2, defaultAttack);
    s.hold = cleaned(hold, 0, 3, defaultHold);
    s.release = cleaned(release, 0.1, 5, defaultRelease);
    return s;
}

bool DuckingSettings::isTarget(std::string_view appID, const std::optional<Uuid>& group) const {
    return enabled && sourceID && appID != *sourceID && group && targetGroups.contains(*group);
}

double DuckingEnvelope::update(std::optional<float> signal, const DuckingSettings& given, double now) {
    const DuckingSettings settings = given.normalized();
    // Without a usable source, targets or clock the gain jumps straight back to 1 instead of being
    // released gradually.
    if (!settings.enabled || !settings.sourceID || settings.targetGroups.empty() || !std::isfinite(now)) {
        reset();
        return gain_;
    }
    // The first update after a reset has no earlier time, so it moves nothing. A clock that steps
    // back counts as 0, and a long pause as 0.25 s.
    const double dt = lastTime_ ? std::clamp(now - *lastTime_, 0.0, longestStep) : 0.0;
    lastTime_ = now;

    // The signal is a linear level, so the threshold is converted first: -40 dB gives 10^-2 =
    // 0.01.
    if (signal && std::isfinite(*signal) &&
        static_cast<double>(*signal) >= std::pow(10.0, settings.thresholdDB / 20.0)) {
        lastSignal_ = now;
    }
    // A hold of 0 triggers only in the update that detects the signal, where the difference is
    // exactly 0.
    triggered_ = lastSignal_ && now >= *lastSignal_ && now - *lastSignal_ <= settings.hold;

    const double target = triggered_ ? settings.attenuation : 1.0;
    const double travel = triggered_ ? settings.attack : settings.release;
    // Attack and release time the full way between 1 and the attenuation. With 0.35 and an attack
    // of 0.25 s, a dt of 0.05 s moves the gain by 0.05 * 0.65 / 0.25 = 0.13, so five such updates
    // duck fully.
    const double step = dt * (1.0 - settings.attenuation) / travel;
    gain_ = gain_ < target ? std::min(gain_ + step, target) : std::max(gain_ - step, target);
    return gain_;
}

OrderedJson JsonCodec<DuckingSettings>::encode(const DuckingSettings& s) {
    return JsonWriter()
        .field("enabled", s.enabled)
        .field("sourceID", s.sourceID)
        .field("targetGroups", s.targetGroups)
        .field("attenuation", s.attenuation)
        .field("thresholdDB", s.thresholdDB)
        .field("attack", s.attack)
        .field("hold", s.hold)
        .field("release", s.release)
        .take();
}

DuckingSettings JsonCodec<DuckingSettings>::decode(const Json& j) {
    // Field by field: a field that does not decode takes its default, the others are kept.
    const JsonReader r(j);
    DuckingSettings s;
    s.enabled = r.field<bool>("enabled", s.enabled);
    s.sourceID = r.optionalField<std::string>("sourceID");
    s.targetGroups = r.field<std::set<Uuid>>("targetGroups", s.targetGroups);
    s.attenuation = r.field<double>("attenuation", s.attenuation);
    s.thresholdDB = r.field<double>("thresholdDB", s.thresholdDB);
    s.attack = r.field<double>("attack", s.attack);
    s.hold = r.field<double>("hold", s.hold);
    s.release = r.field<double>("release", s.release);
    return s;
}

}  // namespace tonlark
