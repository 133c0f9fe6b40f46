// MixerWorkspace: the workspace's global hot keys (scenes, groups, listening actions, quick mute).

#include <QPointer>
#include <string>
#include <utility>

#include "core/StoredJson.h"
#include "library/MixerWorkspace.h"
#include "library/PanelShortcut.h"

namespace tonlark {

namespace {

constexpr const char* quickMuteKey = "quickMuteShortcut.v1";

// The failure key of the listening action at `position` in allListeningActions: the UUID text
// whose last twelve digits are 000000000100 + position.
std::string listeningActionFailureKey(std::size_t position) {
    return "00000000-0000-0000-0000-00000000010" + std::to_string(position);
}

// Lets go of the chord, the press handler and the action.
void tearDown(PanelShortcut& shortcut) {
    // The chord goes before its handler, so no chord stays registered without one. Clearing the
    // action also keeps registerHotKey from taking the chord back, since it needs an action.
    shortcut.unregisterHotKey();
    shortcut.removeEventHandler();
    shortcut.setAction(nullptr);
}

}  // namespace

// A fixed id, because the quick mute has no library object to take one from; its text is the key
// under which registerShortcuts reports a failure.
Uuid MixerWorkspace::quickMuteShortcutID() {
    static const Uuid id = *Uuid::parse("6C0A8BE0-B2E2-43A3-A637-7C71BCE1922E");
    return id;
}

void MixerWorkspace::tearDownShortcuts() {
    // Taken out first: a hot key's own action may be what asked for the rebuild.
    const auto old = std::exchange(shortcuts_, {});
    for (const auto& shortcut : old) tearDown(*shortcut);
}

// Rebuilds the whole set instead of patching it: the old hot keys are released first so that their
// chords are free, then the wanted ones are collected and registered. Items register in the order
// collected: scenes, groups, listening actions, quick mute.
void MixerWorkspace::registerShortcuts() {
    tearDownShortcuts();
    if (!shortcutsActive_) {
        // While inactive no hot key is attempted, so failures left from an earlier build are
        // cleared too.
        assign(shortcutFailures_, ShortcutFailures{}, &MixerWorkspace::shortcutFailuresUpdated);
        return;
    }

    struct Item final {
        ShortcutChord chord;
        std::string failureKey;
        std::function<void()> action;
    };
    std::vector<Item> items;
    // The actions outlive this call, so they hold a guarded pointer that turns null when the
    // workspace is destroyed. They capture ids by value, not references to scenes or groups, which
    // may have changed by the time of the press.
    const QPointer<MixerWorkspace> self(this);
    for (const AudioScene& scene : library_.scenes) {
        if (!scene.shortcut) continue;
        items.push_back({*scene.shortcut, scene.id.text(), [self, id = scene.id] {
                             if (self) self->applySceneByID(id, true);
                         }});
    }
    for (const AppGroup& group : library_.groups) {
        if (!group.shortcut) continue;
        items.push_back({*group.shortcut, group.id.text(), [self, id = group.id] {
                             if (self) self->toggleGroupMute(id);
                         }});
    }
    for (std::size_t i = 0; i < allListeningActions.size(); ++i) {
        const ListeningAction action = allListeningActions[i];
        const auto chord = listening_.shortcuts.find(std::string(rawValue(action)));
        if (chord == listening_.shortcuts.end()) continue;
        // The failure key follows the action's place in allListeningActions, so reordering that
        // list changes the keys. Position 3 gives a last group of 000000000103.
        items.push_back({chord->second, listeningActionFailureKey(i), [self, action] {
                             if (self) self->performListeningAction(action);
                         }});
    }
    if (quickMuteShortcut_) {
        items.push_back({*quickMuteShortcut_, quickMuteShortcutID().text(), [self] {
                             if (self) self->toggleQuickMute();
                         }});
    }

    ShortcutFailures failures;
    // Ids are handed out afresh on each rebuild, starting at 2 because the panel owns 1. Two
    // scenes and a quick mute get 2, 3 and 4, so an id must not be kept across rebuilds.
    std::uint32_t nextID = PanelShortcut::firstWorkspaceID;
    for (Item& item : items) {
        auto shortcut = std::make_shared<PanelShortcut>(hotKeys_, item.chord, nextID++);
        // Must come before registerHotKey, which does nothing for a hot key without an action.
        shortcut->setAction(std::move(item.action));
        shortcut->registerHotKey();
        if (shortcut->failure()) failures[item.failureKey] = *shortcut->failure();
        shortcuts_.push_back(std::move(shortcut));
    }
    // Published once after the loop, so observers get the complete set in one signal, or no signal
    // when it equals the previous set.
    assign(shortcutFailures_, std::move(failures), &MixerWorkspace::shortcutFailuresUpdated);
}

void MixerWorkspace::unregisterShortcuts() {
    // With the flag down, a later registerShortcuts call only tears down and clears the failures,
    // so an edit to a scene cannot bring the hot keys back.
    shortcutsActive_ = false;
    tearDownShortcuts();
}

void MixerWorkspace::setQuickMuteShortcut(const std::optional<ShortcutChord>& chord) {
    assign(quickMuteShortcut_, chord, &MixerWorkspace::quickMuteShortcutUpdated);
    // Clearing the chord and failing to write it both end in removal, so an older stored chord
    // does not linger. After a failed write the new chord still works from memory.
    if (!chord || !writeStoredJson(defaults_, quickMuteKey, *chord)) {
        removeStoredJson<ShortcutChord>(defaults_, quickMuteKey);
    }
    registerShortcuts();
}

}  // namespace tonlark
