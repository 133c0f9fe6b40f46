#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/EqualizerSettings.h"
#include "core/Json.h"
#include "core/ShortcutChord.h"
#include "core/StarterGroup.h"
#include "core/Uuid.h"
#include "core/VolumeSetting.h"
#include "platform/defaults/UserDefaults.h"

namespace tonlark {

// An application the library remembers; its identity is `id`.
struct MixerApp final {
    std::string id;    // source identifier
    std::string name;  // refreshed whenever it is remembered again

    friend bool operator==(const MixerApp&, const MixerApp&) = default;
};

// A group of applications with its own level; its identity is `id`.
struct AppGroup final {
    std::optional<StarterGroup> preset;  // the starter group it stands for; absent for the user's own
    Uuid id;
    std::string name;
    std::set<std::string> members;  // source identifiers
    VolumeSetting setting;
    std::optional<ShortcutChord> shortcut;  // toggles the group's mute

    // A new group of that name: no preset, a new random id, no members, full volume, no shortcut.
    static AppGroup named(std::string name);

    friend bool operator==(const AppGroup&, const AppGroup&) = default;
};

// A saved mix; its identity is `id`.
struct AudioScene final {
    std::optional<ScenePreset> preset;  // the preset it was made from; absent for the user's own
    Uuid id;
    std::string name;
    std::map<std::string, VolumeSetting> apps;  // by source identifier
    std::map<Uuid, VolumeSetting> groups;       // by group id
    std::optional<ShortcutChord> shortcut;      // applies the scene
    std::optional<std::map<std::string, EqualizerSettings>>
        equalizers;  // absent: the scene sets no equaliser

    // A new scene: no preset, a new random id, no shortcut, no equaliser map.
    static AudioScene make(std::string name, std::map<std::string, VolumeSetting> apps,
                           std::map<Uuid, VolumeSetting> groups);

    friend bool operator==(const AudioScene&, const AudioScene&) = default;
};

// The saved library: remembered applications, groups and scenes, each in the user's order.
struct MixerLibrary final {
    std::vector<MixerApp> apps;
    std::vector<AppGroup> groups;
    std::vector<AudioScene> scenes;

    friend bool operator==(const MixerLibrary&, const MixerLibrary&) = default;

    // Adds or renames a remembered application; process-scoped identifiers are ignored.
    void rememberApp(std::string_view id, std::string_view name);
    // Moves a remembered application into the group, or out of every group when the group is
    // absent or unknown.
    void assignApp(std::string_view id, const std::optional<Uuid>& group);
    // The application's gain times the gain of the first group that holds it.
    float effectiveGain(std::string_view id, const VolumeSetting& setting) const;
    // Removes the group and its level in every scene.
    void deleteGroup(const Uuid& group);
    // Sets each group the scene names to the scene's volume and mute for it (balance 0).
    void applyGroupLevels(const AudioScene& scene);

    // Whether the application is among the remembered ones.
    bool remembers(std::string_view id) const;
    // The group or scene with the id; null when there is none.
    const AppGroup* findGroup(const Uuid& id) const;
    const AudioScene* findScene(const Uuid& id) const;
    // The first group, in library order, that holds the application.
    const AppGroup* groupOf(std::string_view id) const;
    // The first scene with the preset.
    const AudioScene* presetScene(ScenePreset preset) const;

    // The id of the group that stands for the starter group, adopting a lone group of that name
    // or adding one when there is none.
    Uuid ensureStarterGroup(StarterGroup kind);
    // ensureStarterGroup for every starter group, in order.
    void ensureStarterGroups();
    // Adds the preset's scene (and any starter group it needs) unless a scene of that preset exists.
    void ensurePresetScene(ScenePreset preset);
    // Lays the edit that turned `before` into `after` over this library, item by item (by id):
    // items `after` added are added (after the item that precedes them there, when this
    // library has it), items it removed are removed, and of the items it changed only the
    // fields it changed are taken; group members, a group's level and a scene's levels go
    // member by member, field by field and entry by entry. Items this library no longer has
    // stay gone. Edits to other items of this library are kept.
    void applyEdit(const MixerLibrary& before, const MixerLibrary& after);

    // Makes or refreshes the Calls scene: the call application at full volume, the other muted.
    // Nothing, and no change, unless both are distinct remembered applications.
    std::optional<Uuid> makeCallsMix(std::string_view callApp, std::string_view otherApp, double callBalance,
                                     double otherBalance);
};

// Keeps the library as JSON under "mixerLibrary.v1".
class MixerLibraryStore final {
public:
    static constexpr std::string_view key = "mixerLibrary.v1";

    explicit MixerLibraryStore(UserDefaults& defaults) : defaults_(defaults) {}

    // The stored library; an empty one when nothing usable is stored.
    MixerLibrary load() const;
    // Writes the library; a value that cannot be encoded is not written. A stored value that
    // does not decode is kept under the key + ".unreadable" before it is first replaced.
    void save(const MixerLibrary& library);
    // Stores the edit that turned `before` into `after` as one read-modify-write of the stored
    // library (see MixerLibrary::applyEdit), so edits another process stored meanwhile are
    // kept; `before` stands for a stored value that is missing or does not decode. False, and
    // nothing written, when `after` cannot be encoded.
    bool saveEdit(const MixerLibrary& before, const MixerLibrary& after);

private:
    UserDefaults& defaults_;
};

template <>
struct JsonCodec<MixerApp> {
    static OrderedJson encode(const MixerApp& a);
    static MixerApp decode(const Json& j);
};
template <>
struct JsonCodec<AppGroup> {
    static OrderedJson encode(const AppGroup& g);
    static AppGroup decode(const Json& j);
};
template <>
struct JsonCodec<AudioScene> {
    static OrderedJson encode(const AudioScene& s);
    static AudioScene decode(const Json& j);
};
template <>
struct JsonCodec<MixerLibrary> {
    static OrderedJson encode(const MixerLibrary& l);
    static MixerLibrary decode(const Json& j);
};

}  // namespace tonlark
