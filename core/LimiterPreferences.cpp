/*
 * Reads and updates the saved limiter of a source, turning away process-run identifiers before the
 * store is touched.
 */
#include "core/LimiterPreferences.h"

#include "core/AppIdentity.h"

namespace tonlark {

LimiterSettings LimiterPreferences::settings(const std::string& sourceID) const {
    if (AppIdentity::isProcessScoped(sourceID)) return {};
    return stored_.value(sourceID, LimiterSettings());
}

void LimiterPreferences::set(const LimiterSettings& settings, const std::string& sourceID) {
    const LimiterSettings clean = settings.sanitized();
    if (AppIdentity::isProcessScoped(sourceID)) return;
    stored_.update([sourceID, clean](auto& map) {
        // Compared after cleaning: a disabled limiter with ceiling 3 and release 250 clamps to the
        // default, so its entry is erased.
        if (clean == LimiterSettings()) {
            map.erase(sourceID);
        } else {
            map.insert_or_assign(sourceID, clean);
        }
    });
}

}  // namespace tonlark
