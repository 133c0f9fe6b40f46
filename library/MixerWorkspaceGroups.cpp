// Groups: create, update, mute, assign, delete and the starter groups.

#include <algorithm>

#include "library/MixerWorkspace.h"
#include "platform/text/Text.h"

namespace tonlark {

void MixerWorkspace::createGroup(const std::string& name) {
    std::string trimmed = text::trimmed(name);
    if (trimmed.empty()) return;
    changeLibrary([&](MixerLibrary& library) { library.groups.push_back(AppGroup::named(std::move(trimmed))); });
    saveLibrary();
    changed();
}

void MixerWorkspace::updateGroup(const AppGroup& group) {
    const auto stored = std::find_if(library_.groups.begin(), library_.groups.end(),
                                     [&](const AppGroup& g) { return g.id == group.id; });
    if (stored == library_.groups.end()) return;
    AppGroup copy = group;
    copy.name = text::trimmed(group.name);
    if (copy.name.empty()) return;
    const bool shortcutChanged = copy.shortcut != stored->shortcut;
    const auto index = static_cast<std::size_t>(stored - library_.groups.begin());
    changeLibrary([&](MixerLibrary& library) { library.groups[index] = std::move(copy); });
    saveLibrary();
    if (shortcutChanged) registerShortcuts();
    changed();
}

void MixerWorkspace::toggleGroupMute(const Uuid& id) {
    const auto stored =
        std::find_if(library_.groups.begin(), library_.groups.end(), [&](const AppGroup& g) { return g.id == id; });
    if (stored == library_.groups.end()) return;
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
    const bool known =
        std::any_of(library_.groups.begin(), library_.groups.end(), [&](const AppGroup& g) { return g.id == id; });
    if (!known) return;
    changeLibrary([&](MixerLibrary& library) { library.deleteGroup(id); });
    if (ducking_.targetGroups.contains(id)) {
        DuckingSettings settings = ducking_;
        settings.targetGroups.erase(id);
        setDucking(settings);
    }
    saveLibrary();
    registerShortcuts();
    changed();
}

void MixerWorkspace::addStarterGroups() {
    changeLibrary([](MixerLibrary& library) { library.ensureStarterGroups(); });
    saveLibrary();
}

}  // namespace tonlark
