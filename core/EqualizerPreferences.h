#pragma once

#include <string>

#include "core/EqualizerSettings.h"
#include "core/SourceSettingsMap.h"

namespace tonlark {

// The saved equaliser of every application, in the user-defaults database under
// "appEqualizer.v1" (a JSON object: source identifier → EqualizerSettings). Flat settings
// are not stored; process-run identifiers ("pid:...") are always flat and never stored.
// Runs on the caller's thread; reports no failures. The database must outlive the store.
class EqualizerPreferences final {
public:
    static constexpr const char* key = "appEqualizer.v1";

    explicit EqualizerPreferences(UserDefaults& defaults) : stored_(defaults, key) {}

    // The cleaned saved settings, or flat ones when there are none.
    EqualizerSettings settings(const std::string& sourceID) const;
    // Cleans and saves the settings; flat settings remove the entry.
    void set(const EqualizerSettings& settings, const std::string& sourceID);

    UserDefaults& defaults() const { return stored_.defaults(); }

private:
    SourceSettingsMap<EqualizerSettings> stored_;
};

}  // namespace tonlark
