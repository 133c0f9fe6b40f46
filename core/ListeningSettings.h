#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/EqualizerSettings.h"
#include "core/Json.h"
#include "core/LimiterSettings.h"
#include "core/ListeningAction.h"
#include "core/ShortcutChord.h"
#include "core/Uuid.h"
#include "core/VolumeSetting.h"
#include "platform/defaults/UserDefaults.h"

namespace tonlark {

// The mix saved for one output device.
struct ListeningProfile final {
    std::string name;                                     // the device's name when it was saved
    std::map<std::string, VolumeSetting> apps;            // by source identifier
    std::map<Uuid, VolumeSetting> groups;                 // by group id
    std::map<std::string, EqualizerSettings> equalizers;  // by source identifier
    std::map<std::string, LimiterSettings> limiters;      // by source identifier
    std::set<std::string> leveling;                       // applications with automatic leveling on
    VolumeSetting master;                                 // the software master

    friend bool operator==(const ListeningProfile&, const ListeningProfile&) = default;
};

// The user's global listening preferences, copied, compared and stored whole. The defaults are
// those of a value made with no arguments.
struct ListeningSettings final {
    static constexpr double defaultVolumeStep = 0.05;

    bool autoRestore = false;
    // true once the user turned automatic restoration off, false once on; absent until then.
    std::optional<bool> automaticRestorationDisabledByUser;
    // New applications are taken under control automatically; absent counts as false.
    std::optional<bool> autoControlNewApps;
    // Never taken under control automatically.
    std::optional<std::set<std::string>> excludedApps;
    std::set<std::string> restoredApps;                // control restored automatically
    std::set<std::string> pinnedApps;                  // pinned in the panel
    bool deviceProfiles = false;                       // a mix is remembered per output device
    std::map<std::string, ListeningProfile> profiles;  // by device UID
    std::map<std::string, Uuid> deviceScenes;          // device UID -> scene applied on activation
    std::map<std::string, std::string> routes;         // source identifier -> device UID
    std::map<std::string, std::string> deviceNames;    // device UID -> remembered name
    std::set<std::string> leveling;                    // applications with automatic leveling on
    std::map<std::string, ShortcutChord> shortcuts;    // ListeningAction raw value -> chord
    std::optional<std::string> shortcutApp;            // absent: the foreground application
    double volumeStep = defaultVolumeStep;             // 0.01...0.25
    bool volumeKeys = false;
    bool masterEnabled = false;
    VolumeSetting master;  // its balance is always 0

    friend bool operator==(const ListeningSettings&, const ListeningSettings&) = default;

    // Whether an application that has just sounded is taken under control automatically.
    bool shouldControl(std::string_view id) const;
    // Moves the application between restoredApps and excludedApps.
    void setControlled(bool controlled, std::string_view id);
    // Records an application the user took under control.
    void markRestored(std::string_view id);
    // The user's own switch of automatic restoration.
    void setAutoRestore(bool on);
    // Cleans the value in place: the volume step and the master's numbers, and process-scoped
    // identifiers out of restoredApps, pinnedApps and routes (with routes to no device).
    void normalize();
    // The value as it is stored: normalised, and with no process-scoped identifier left in any
    // set or map (they name process runs that end with the program).
    ListeningSettings normalizedForStorage() const;
};

// Keeps the listening settings as JSON under "listeningSettings.v1".
class ListeningSettingsStore final {
public:
    static constexpr std::string_view key = "listeningSettings.v1";

    explicit ListeningSettingsStore(UserDefaults& defaults) : defaults_(defaults) {}

    // The stored settings in stored form, or the defaults when nothing usable is stored.
    ListeningSettings load() const;
    // Writes the stored form of a copy of the settings; a value that cannot be encoded is not
    // written. A stored value that does not decode is kept under the key + ".unreadable" before
    // it is first replaced.
    void save(const ListeningSettings& settings);

private:
    UserDefaults& defaults_;
};

template <>
struct JsonCodec<ListeningProfile> {
    static OrderedJson encode(const ListeningProfile& p);
    static ListeningProfile decode(const Json& j);
};
template <>
struct JsonCodec<ListeningSettings> {
    static OrderedJson encode(const ListeningSettings& s);
    static ListeningSettings decode(const Json& j);
};

}  // namespace tonlark
