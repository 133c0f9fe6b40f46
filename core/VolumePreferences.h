#pragma once

#include <map>
#include <string>

#include "core/SourceSettingsMap.h"
#include "core/VolumeSetting.h"

namespace tonlark {

// The saved level of every application, in the user-defaults database under
// "appVolumeSettings.v1" (a JSON object: source identifier → VolumeSetting). Settings of
// process-run identifiers ("pid:...") live only in memory (`transientSettings`) for as long
// as this object does. Runs on the caller's thread; reports no failures. The database must
// outlive the store.
class VolumePreferences final {
public:
    static constexpr const char* key = "appVolumeSettings.v1";

    explicit VolumePreferences(UserDefaults& defaults) : stored_(defaults, key) {}

    // The cleaned saved setting, or the default (1, unmuted, 0) when there is none.
    VolumeSetting setting(const std::string& sourceID) const;
    // Cleans and saves the setting; an entry stays even when it equals the default.
    void set(const VolumeSetting& setting, const std::string& sourceID);

    // Forgets the in-memory setting of one process run (no effect when absent).
    void forgetTransient(const std::string& sourceID) { transient_.erase(sourceID); }
    // Forgets every in-memory setting.
    void clearTransient() { transient_.clear(); }
    const std::map<std::string, VolumeSetting>& transientSettings() const { return transient_; }

    UserDefaults& defaults() const { return stored_.defaults(); }

private:
    SourceSettingsMap<VolumeSetting> stored_;
    std::map<std::string, VolumeSetting> transient_;
};

}  // namespace tonlark
