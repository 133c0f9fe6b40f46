// The Calls mix: a temporary layer of per-application levels, taken from the Calls scene, that
// governs the applications it names until it ends. It lives in memory only.

#include <optional>

#include "library/MixerWorkspace.h"

namespace tonlark {

void MixerWorkspace::configureCallsScene(const std::string& callApp, const std::string& otherApp) {
    const double callBalance = effectiveSetting(callApp).balance;
    const double otherBalance = effectiveSetting(otherApp).balance;
    std::optional<Uuid> id;
    changeLibrary([&](MixerLibrary& library) {
        id = library.makeCallsMix(callApp, otherApp, callBalance, otherBalance);
    });
    if (!id) return;
    // The applied scene's content has just changed.
    if (appliedSceneID_ == id) assign(appliedSceneID_, std::nullopt, &MixerWorkspace::appliedSceneIDUpdated);
    saveLibrary();
}

void MixerWorkspace::startCallMix(const Uuid& sceneID) {
    if (callsSceneID_) return;
    const AudioScene* scene = library_.findScene(sceneID);
    if (!scene || scene->preset != ScenePreset::calls || scene->apps.empty()) return;
    CallSettings settings = scene->apps;
    for (auto& [app, setting] : settings) setting = setting.sanitized();
    setSceneUndo(std::nullopt);
    assign(callsSceneID_, sceneID, &MixerWorkspace::callsSceneIDUpdated);
    assign(callSettings_, std::move(settings), &MixerWorkspace::callSettingsUpdated);
    changed();
}

void MixerWorkspace::endCallMix() {
    if (dropCallMix()) changed();
}

bool MixerWorkspace::dropCallMix() {
    if (!callsSceneID_) return false;
    assign(callsSceneID_, std::nullopt, &MixerWorkspace::callsSceneIDUpdated);
    assign(callSettings_, CallSettings{}, &MixerWorkspace::callSettingsUpdated);
    return true;
}

bool MixerWorkspace::isCallAttenuated(const std::string& app) const {
    const auto call = callSettings_.find(app);
    if (call == callSettings_.end()) return false;
    return call->second.gain() < preferences_.setting(app).gain();
}

}  // namespace tonlark
