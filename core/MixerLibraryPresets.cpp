// The built-in content of the library: starter groups, scene presets and the Calls scene.

#include <algorithm>

#include "core/MixerLibrary.h"
#include "core/StarterGroup.h"
#include "platform/text/Text.h"

namespace tonlark {

namespace {

// Both suffixes begin with a space because they are appended directly to the title, giving "Games
// (starter)".
constexpr std::string_view starterSuffix = " (starter)";
constexpr std::string_view presetSuffix = " (preset)";

// One stored level per starter group, in StarterGroup order; 0 stands for muted.
constexpr double levelTable[6][5] = {
    {0.8, 1.0, 0.35, 0, 0},     // gaming
    {0.75, 1.0, 0.3, 0.6, 0},   // streaming
    {0, 1.0, 0, 0.8, 0},        // calls
    {0, 1.0, 0, 0, 0},          // recording
    {0, 0, 0.5, 0, 0},          // focus
    {1.0, 1.0, 1.0, 1.0, 1.0},  // balanced
};

template <class Entry>
bool anyNamedIgnoringCase(const std::vector<Entry>& entries, std::string_view name) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const Entry& e) { return text::equalsIgnoringCase(e.name, name); });
}

// The name for new built-in content: the title, with the suffix added once when an entry of
// that name (ignoring case) already exists.
template <class Entry>
std::string unclashedName(const std::vector<Entry>& entries, std::string_view title,
                          std::string_view suffix) {
    std::string name(title);
    if (anyNamedIgnoringCase(entries, title)) name += suffix;
    return name;
}

}  // namespace

// ensureStarterGroup also compares these titles with the names of existing groups, so changing one
// changes which groups are adopted. The views refer to string literals and stay valid for the
// whole run.
std::string_view title(StarterGroup group) {
    switch (group) {
        case StarterGroup::games:
            return "Games";
        case StarterGroup::voice:
            return "Voice chat";
        case StarterGroup::music:
            return "Music";
        case StarterGroup::browser:
            return "Browser";
        case StarterGroup::other:
            return "Other apps";
    }
    // Reached only by a value without a case above; the title is then empty.
    return {};
}

std::string_view title(ScenePreset preset) {
    switch (preset) {
        case ScenePreset::gaming:
            return "Gaming";
        case ScenePreset::streaming:
            return "Streaming";
        case ScenePreset::calls:
            return "Calls";
        case ScenePreset::recording:
            return "Recording";
        case ScenePreset::focus:
            return "Focus";
        case ScenePreset::balanced:
            return "Balanced";
    }
    return {};
}

std::map<StarterGroup, VolumeSetting> groupLevels(ScenePreset preset) {
    std::map<StarterGroup, VolumeSetting> levels;
    // The enumerators' integer values index the table directly, so reordering either enum means
    // reordering the rows or columns with it.
    const auto& row = levelTable[static_cast<int>(preset)];
    for (StarterGroup group : allStarterGroups) {
        const double level = row[static_cast<int>(group)];
        // A 0 becomes full volume with mute on, so unmuting the group gives an audible level. In
        // the gaming row, 0.35 becomes volume 0.35 unmuted. The exact comparison works because the
        // table holds literal values.
        levels.emplace(group, level == 0 ? VolumeSetting(1.0, true, 0.0) : VolumeSetting(level, false, 0.0));
    }
    return levels;
}

Uuid MixerLibrary::ensureStarterGroup(StarterGroup kind) {
    // The preset mark is checked before any name, so a starter group the user has renamed is still
    // recognised.
    for (const AppGroup& g : groups) {
        if (g.preset == kind) return g.id;
    }
    const std::string_view name = title(kind);
    AppGroup* adoptable = nullptr;
    int matches = 0;
    for (AppGroup& g : groups) {
        // Groups that already stand for a starter group are passed over. Case and surrounding
        // spaces do not count, so " games " matches "Games".
        if (!g.preset && text::equalsIgnoringCase(text::trimmed(g.name), name)) {
            adoptable = &g;
            ++matches;
        }
    }
    // Adoption needs exactly one candidate. With two groups called "Music" the choice would be
    // ambiguous, so both stay as they are and "Music (starter)" is added. The pointer is still
    // valid here because nothing has been added to the vector since it was taken.
    if (matches == 1) {
        adoptable->preset = kind;
        return adoptable->id;
    }
    AppGroup group = AppGroup::named(unclashedName(groups, name, starterSuffix));
    group.preset = kind;
    groups.push_back(group);
    return group.id;
}

void MixerLibrary::ensureStarterGroups() {
    for (StarterGroup kind : allStarterGroups) ensureStarterGroup(kind);
}

void MixerLibrary::ensurePresetScene(ScenePreset preset) {
    // An existing scene is left untouched, including any levels the user changed in it.
    if (presetScene(preset)) return;
    const auto levels = groupLevels(preset);
    std::map<Uuid, VolumeSetting> groupLevelsByID;
    // Looking up each id may adopt or add a group, so this loop can change `groups` as well as
    // fill the map. The lookup in `levels` finds every kind because groupLevels fills it from the
    // same list.
    for (StarterGroup kind : allStarterGroups) groupLevelsByID[ensureStarterGroup(kind)] = levels.at(kind);
    AudioScene scene =
        AudioScene::make(unclashedName(scenes, title(preset), presetSuffix), {}, groupLevelsByID);
    scene.preset = preset;
    scenes.push_back(std::move(scene));
}

std::optional<Uuid> MixerLibrary::makeCallsMix(std::string_view callApp, std::string_view otherApp,
                                               double callBalance, double otherBalance) {
    // All checks come before the first change. Equal identifiers must be refused here: the map
    // below would keep just the first of two entries with the same key.
    if (callApp == otherApp || !remembers(callApp) || !remembers(otherApp)) return std::nullopt;
    std::map<std::string, VolumeSetting> levels{
        {std::string(callApp), VolumeSetting(1.0, false, callBalance)},
        {std::string(otherApp), VolumeSetting(1.0, true, otherBalance)},
    };
    for (AudioScene& scene : scenes) {
        if (scene.preset != ScenePreset::calls) continue;
        // The scene is refreshed in place, keeping its id, name and shortcut. The levels are moved
        // at most once, since the function returns in this same pass.
        scene.apps = std::move(levels);
        // With no group entries, applyGroupLevels leaves every group's level alone for this scene.
        scene.groups.clear();
        scene.equalizers.reset();
        return scene.id;
    }
    AudioScene scene = AudioScene::make(unclashedName(scenes, title(ScenePreset::calls), presetSuffix),
                                        std::move(levels), {});
    scene.preset = ScenePreset::calls;
    // Stored as a copy, so that the id can still be read from the local scene afterwards.
    scenes.push_back(scene);
    return scene.id;
}

}  // namespace tonlark
