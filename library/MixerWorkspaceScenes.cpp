// Scenes: capturing the current state of what a scene names, applying a scene with its
// one-level undo, editing the scenes of the library and describing how the current mix
// differs from the applied scene.

#include <algorithm>
#include <utility>

#include "core/ReviewPrompt.h"
#include "library/MixerWorkspace.h"
#include "platform/text/NumberText.h"

namespace tonlark {

namespace {

template <class Key, class Value>
const Value* entry(const std::map<Key, Value>& map, const Key& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// The whole current mix into the scene: every remembered application (with a running Calls
// mix's values), every group and every remembered application's equaliser.
void captureWholeMix(const MixerWorkspace& workspace, AudioScene& scene) {
    const MixerLibrary& library = workspace.library();
    scene.apps.clear();
    scene.groups.clear();
    std::map<std::string, EqualizerSettings> equalizers;
    for (const MixerApp& app : library.apps) {
        scene.apps[app.id] = workspace.effectiveSetting(app.id);
        equalizers[app.id] = workspace.equalizer(app.id);
    }
    for (const AppGroup& group : library.groups) scene.groups[group.id] = group.setting;
    scene.equalizers = std::move(equalizers);
}

// Walks what the scene names that the library still holds, in library order: for each
// remembered application its level (saved and current) and, when its equaliser differs, the
// equaliser; then each group's level.
template <class OnLevel, class OnEqualizer>
void compareWithMix(const MixerWorkspace& workspace, const AudioScene& scene, OnLevel onLevel,
                    OnEqualizer onEqualizerChange) {
    const MixerLibrary& library = workspace.library();
    for (const MixerApp& app : library.apps) {
        if (const VolumeSetting* saved = entry(scene.apps, app.id)) {
            onLevel(app.name, *saved, workspace.effectiveSetting(app.id));
        }
        const EqualizerSettings* saved = scene.equalizers ? entry(*scene.equalizers, app.id) : nullptr;
        if (saved && saved->sanitized() != workspace.equalizer(app.id)) onEqualizerChange(app.name);
    }
    for (const AppGroup& group : library.groups) {
        if (const VolumeSetting* saved = entry(scene.groups, group.id)) {
            onLevel(group.name, VolumeSetting(saved->volume, saved->muted, 0), group.setting);
        }
    }
}

}  // namespace

// ---- Capture, apply and undo ----

AudioScene MixerWorkspace::captureSceneState(const AudioScene& scene) const {
    AudioScene state = scene;
    state.apps.clear();
    for (const MixerApp& app : library_.apps) {
        if (scene.apps.contains(app.id)) state.apps[app.id] = effectiveSetting(app.id);
    }
    state.groups.clear();
    for (const AppGroup& group : library_.groups) {
        if (scene.groups.contains(group.id)) state.groups[group.id] = group.setting;
    }
    if (scene.equalizers) {
        std::map<std::string, EqualizerSettings> equalizers;
        for (const MixerApp& app : library_.apps) {
            if (scene.equalizers->contains(app.id)) equalizers[app.id] = equalizer(app.id);
        }
        state.equalizers = std::move(equalizers);
    }
    return state;
}

void MixerWorkspace::writeSceneSettings(const AudioScene& scene) {
    changeLibrary([&](MixerLibrary& library) { library.applyGroupLevels(scene); });
    for (const MixerApp& app : library_.apps) {
        if (const VolumeSetting* setting = entry(scene.apps, app.id)) preferences_.set(*setting, app.id);
    }
    if (scene.equalizers) {
        for (const auto& [id, settings] : *scene.equalizers) {
            if (library_.remembers(id)) storeEqualizer(id, settings);
        }
    }
    bumpEqualizerRevision();
    bumpSettingsRevision();
    saveLibrary();
}

void MixerWorkspace::applyScene(const AudioScene& scene, bool recordUndo) {
    dropCallMix();  // a scene ends a running Calls mix; the apply's own notification covers it

    AudioScene before = captureSceneState(scene);
    const std::optional<Uuid> prior = appliedSceneID_;
    writeSceneSettings(scene);
    assign(appliedSceneID_, scene.id, &MixerWorkspace::appliedSceneIDUpdated);
    AudioScene applied = captureSceneState(scene);

    if (recordUndo) {
        // Applying the applied scene again with nothing to change keeps the earlier entry, so
        // that undo still returns to the state before the first apply.
        const bool unchanged = before.apps == applied.apps && before.groups == applied.groups &&
                               before.equalizers == applied.equalizers && prior == scene.id;
        if (!unchanged) setSceneUndo(SceneUndo{std::move(before), std::move(applied), prior});
    } else {
        setSceneUndo(std::nullopt);
    }
    changed();
}

void MixerWorkspace::applySceneByID(const Uuid& id, bool recordUndo) {
    const AudioScene* scene = library_.findScene(id);
    if (!scene) return;
    const AudioScene copy = *scene;  // the apply replaces the library it lives in
    applyScene(copy, recordUndo);
}

void MixerWorkspace::applySavedScene(const Uuid& id) { applySceneByID(id, true); }

void MixerWorkspace::applyUserScene(const Uuid& id) {
    applySceneByID(id, true);
    if (appliedSceneID_ != id) return;  // no such scene
    TonlarkReviewPrompt::recordPositiveEvent();
    assign(userSceneApplyTick_, userSceneApplyTick_ + 1, &MixerWorkspace::userSceneApplyTickUpdated);
}

void MixerWorkspace::undoSceneApply() {
    if (!sceneUndo_) return;
    const SceneUndo undo = std::move(*sceneUndo_);
    setSceneUndo(std::nullopt);

    // Each field takes its value from before the apply where it still holds what the apply
    // wrote, and keeps the current value where it was changed since.
    AudioScene restore = undo.before;
    for (const auto& [id, before] : undo.before.apps) {
        if (const VolumeSetting* applied = entry(undo.applied.apps, id)) {
            restore.apps[id] = changedFieldsOver(effectiveSetting(id), *applied, before);
        }
    }
    for (const AppGroup& group : library_.groups) {
        const VolumeSetting* before = entry(undo.before.groups, group.id);
        const VolumeSetting* applied = entry(undo.applied.groups, group.id);
        if (before && applied) restore.groups[group.id] = changedFieldsOver(group.setting, *applied, *before);
    }
    if (undo.before.equalizers) {
        // An equaliser returns only while it still holds what the scene wrote.
        std::map<std::string, EqualizerSettings> equalizers;
        for (const auto& [id, before] : *undo.before.equalizers) {
            const EqualizerSettings* applied =
                undo.applied.equalizers ? entry(*undo.applied.equalizers, id) : nullptr;
            if (applied && equalizer(id) == *applied) equalizers[id] = before;
        }
        restore.equalizers = std::move(equalizers);
    }

    writeSceneSettings(restore);
    assign(appliedSceneID_, undo.priorID ? existingSceneID(*undo.priorID) : std::nullopt,
           &MixerWorkspace::appliedSceneIDUpdated);
    changed();
}

std::optional<std::string> MixerWorkspace::undoSceneName() const {
    if (!sceneUndo_) return std::nullopt;
    const AudioScene* scene = library_.findScene(sceneUndo_->applied.id);
    return scene ? std::optional(scene->name) : std::nullopt;
}

std::optional<Uuid> MixerWorkspace::existingSceneID(const Uuid& id) const {
    return library_.findScene(id) ? std::optional(id) : std::nullopt;
}

// ---- Editing ----

void MixerWorkspace::saveScene(const std::string& name) {
    std::string cleaned = cleanedName(name);
    if (cleaned.empty()) return;
    AudioScene scene = AudioScene::make(std::move(cleaned), {}, {});
    captureWholeMix(*this, scene);
    changeLibrary([&](MixerLibrary& library) { library.scenes.push_back(scene); });
    setSceneUndo(std::nullopt);
    assign(appliedSceneID_, scene.id, &MixerWorkspace::appliedSceneIDUpdated);
    saveLibrary();
    changed();
}

void MixerWorkspace::updateScene(const AudioScene& scene) {
    const AudioScene* stored = library_.findScene(scene.id);
    if (!stored) return;
    const auto index = static_cast<std::size_t>(stored - library_.scenes.data());
    AudioScene replacement = scene;
    replacement.name = cleanedName(scene.name);
    if (replacement.name.empty()) return;
    const bool shortcutChanged = stored->shortcut != replacement.shortcut;
    changeLibrary([&](MixerLibrary& library) { library.scenes[index] = std::move(replacement); });
    saveLibrary();
    if (shortcutChanged) registerShortcuts();
    changed();
}

void MixerWorkspace::recaptureScene(const Uuid& id) {
    const AudioScene* scene = library_.findScene(id);
    if (!scene) return;
    AudioScene copy = *scene;
    captureWholeMix(*this, copy);
    updateScene(copy);
}

void MixerWorkspace::deleteScene(const Uuid& id) {
    if (!library_.findScene(id)) return;
    // A Calls mix on this scene ends with it; the deletion's own notification covers both.
    if (callsSceneID_ == id) dropCallMix();
    if (sceneUndo_ && sceneUndo_->applied.id == id) setSceneUndo(std::nullopt);
    if (appliedSceneID_ == id) assign(appliedSceneID_, std::nullopt, &MixerWorkspace::appliedSceneIDUpdated);
    changeLibrary([&](MixerLibrary& library) {
        std::erase_if(library.scenes, [&](const AudioScene& s) { return s.id == id; });
    });
    changeListening([&](ListeningSettings& listening) {
        std::erase_if(listening.deviceScenes,
                      [&](const auto& assignment) { return assignment.second == id; });
    });
    saveListening();
    saveLibrary();
    registerShortcuts();
    changed();
}

void MixerWorkspace::addPresetScene(ScenePreset preset) {
    changeLibrary([&](MixerLibrary& library) { library.ensurePresetScene(preset); });
    saveLibrary();
}

// ---- The applied scene and how the mix differs from it ----

std::optional<std::string> MixerWorkspace::appliedSceneName() const {
    const AudioScene* scene = appliedSceneID_ ? library_.findScene(*appliedSceneID_) : nullptr;
    return scene ? std::optional(scene->name) : std::nullopt;
}

bool MixerWorkspace::appliedSceneHasDrifted() const {
    if (callsSceneID_) return false;
    const AudioScene* scene = appliedSceneID_ ? library_.findScene(*appliedSceneID_) : nullptr;
    if (!scene) return false;
    bool drifted = false;
    compareWithMix(
        *this, *scene,
        [&](const std::string&, const VolumeSetting& saved, const VolumeSetting& current) {
            drifted = drifted || saved != current;
        },
        [&](const std::string&) { drifted = true; });
    return drifted;
}

std::vector<std::string> MixerWorkspace::appliedSceneChanges() const {
    std::vector<std::string> lines;
    const AudioScene* scene = appliedSceneID_ ? library_.findScene(*appliedSceneID_) : nullptr;
    if (!scene) return lines;
    compareWithMix(
        *this, *scene,
        [&](const std::string& name, const VolumeSetting& saved, const VolumeSetting& current) {
            sceneChangeLines(name, saved, current, lines);
        },
        [&](const std::string& name) { lines.push_back(name + " equalizer changed"); });
    return lines;
}

void sceneChangeLines(const std::string& name, const VolumeSetting& scene, const VolumeSetting& current,
                      std::vector<std::string>& lines) {
    if (scene.volume != current.volume) {
        lines.push_back(name + " volume " + text::percentText(scene.volume) + " \u2192 " +
                        text::percentText(current.volume));
    }
    if (scene.muted != current.muted) lines.push_back(name + (current.muted ? " muted" : " unmuted"));
    if (scene.balance != current.balance) lines.push_back(name + " balance changed");
}

}  // namespace tonlark
