// Groups: create, update, mute, assign, delete and the starter groups.

#include "library/MixerWorkspace.h"

namespace tonlark {

void MixerWorkspace::createGroup(const std::string& name) {
    std::string cleaned = cleanedName(name);
    if (cleaned.empty()) return;
    changeLibrary([&](MixerLibrary& library) { library.groups.push_back(AppGroup::named(std::move(cleaned))); });
    saveLibrary();
    changed();
}

void MixerWorkspace::updateGroup(const AppGroup& group) {
    const AppGroup* stored = library_.findGroup(group.id);
    if (!stored) return;
    AppGroup copy = group;
    copy.name = cleanedName(group.name);
    if (copy.name.empty()) return;
    const bool shortcutChanged = copy.shortcut != stored->shortcut;
    // The position must be taken before changeLibrary, which stores back an edited copy of the
    // library and may leave `stored` dangling. The copy keeps the order of the groups, so the
    // index still finds the same one.
    const auto index = static_cast<std::size_t>(stored - library_.groups.data());
    changeLibrary([&](MixerLibrary& library) { library.groups[index] = std::move(copy); });
    saveLibrary();
    // Comes after the library has taken the new chord. A rename or a mute keeps the chord and so
    // leaves the registered hot keys alone.
    if (shortcutChanged) registerShortcuts();
    changed();
}

void MixerWorkspace::toggleGroupMute(const Uuid& id) {
    const AppGroup* stored = library_.findGroup(id);
    if (!stored) return;
    AppGroup copy = *stored;
    copy.setting.muted = !copy.setting.muted;
    updateGroup(copy);
}

void MixerWorkspace::assignAppToGroup(const std::string& app, const std::optional<Uuid>& group) {
    changeLibrary([&](MixerLibrary& library) { library.assignApp(app, group); });
    saveLibrary();
    changed();
}

void MixerWorkspace::deleteGroup(const Uuid& id) {
    if (!library_.findGroup(id)) return;
    changeLibrary([&](MixerLibrary& library) { library.deleteGroup(id); });
    // Ducking settings name groups by id, so a deleted group must leave them too. setDucking saves
    // that on its own and, as targetGroups changed, calls duckingChanged.
    if (ducking_.targetGroups.contains(id)) {
        DuckingSettings settings = ducking_;
        settings.targetGroups.erase(id);
        setDucking(settings);
    }
    saveLibrary();
    // The deleted group may have held a chord, which must not stay registered.
    registerShortcuts();
    changed();
}

void MixerWorkspace::addStarterGroups() {
    changeLibrary([](MixerLibrary& library) { library.ensureStarterGroups(); });
    saveLibrary();
}

}  // namespace tonlark
