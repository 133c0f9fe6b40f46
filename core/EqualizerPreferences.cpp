/*
 * Looks up and saves equaliser settings per source, turning away process-scoped identifiers in
 * both directions.
 */
#include "core/EqualizerPreferences.h"

#include "core/AppIdentity.h"

namespace tonlark {

EqualizerSettings EqualizerPreferences::settings(const std::string& sourceID) const {
    if (AppIdentity::isProcessScoped(sourceID)) return {};
    return stored_.value(sourceID, EqualizerSettings());
}

void EqualizerPreferences::set(const EqualizerSettings& settings, const std::string& sourceID) {
    const EqualizerSettings clean = settings.sanitized();
    if (AppIdentity::isProcessScoped(sourceID)) return;
    stored_.update([sourceID, clean](auto& map) {
        // Testing the cleaned copy matters: a NaN band has become 0 by now, so NaN, 0, 0 erases
        // the entry.
        if (clean.isFlat()) {
            map.erase(sourceID);
        } else {
            map.insert_or_assign(sourceID, clean);
        }
    });
}

}  // namespace tonlark
