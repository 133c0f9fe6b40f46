#pragma once

#include <string>

#include "core/LimiterSettings.h"
#include "core/SourceSettingsMap.h"

namespace tonlark {

// The saved limiter of every application, in the user-defaults database under
// "appLimiter.v1" (a JSON object: source identifier → LimiterSettings). Default settings are
// not stored; process-run identifiers ("pid:...") always have the default and are never
// stored. Runs on the caller's thread; reports no failures. The database must outlive the
// store.
class LimiterPreferences final {
public:
    static constexpr const char* key = "appLimiter.v1";

    explicit LimiterPreferences(UserDefaults& defaults) : stored_(defaults, key) {}

    // The cleaned saved settings, or the default (off, −1 dB, 250 ms) when there are none.
    LimiterSettings settings(const std::string& sourceID) const;
    // Cleans and saves the settings; the default removes the entry.
    void set(const LimiterSettings& settings, const std::string& sourceID);

    UserDefaults& defaults() const { return stored_.defaults(); }

private:
    SourceSettingsMap<LimiterSettings> stored_;
};

}  // namespace tonlark
