/*
 * Routes each setting by its identifier: process runs go to the in-memory map, all others to the
 * database.
 */
#include "core/VolumePreferences.h"

#include "core/AppIdentity.h"

namespace tonlark {

VolumeSetting VolumePreferences::setting(const std::string& sourceID) const {
    if (AppIdentity::isProcessScoped(sourceID)) {
        const auto it = transient_.find(sourceID);
        return it == transient_.end() ? VolumeSetting() : it->second;
    }
    return stored_.value(sourceID, VolumeSetting());
}

void VolumePreferences::set(const VolumeSetting& setting, const std::string& sourceID) {
    // Cleaned before the split, so in-memory entries can be returned as they are.
    const VolumeSetting clean = setting.sanitized();
    if (AppIdentity::isProcessScoped(sourceID)) {
        transient_.insert_or_assign(sourceID, clean);
        return;
    }
    // Captures copies because the change may run more than once.
    stored_.update([sourceID, clean](auto& map) { map.insert_or_assign(sourceID, clean); });
}

}  // namespace tonlark
