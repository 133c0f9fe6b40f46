#include "library/MixerWorkspace.h"

#include <set>
#include <utility>

#include "core/StoredJson.h"

namespace tonlark {

namespace {

constexpr const char* duckingKey = "duckingSettings.v1";
constexpr const char* quickMuteShortcutKey = "quickMuteShortcut.v1";

}  // namespace

MixerWorkspace::MixerWorkspace(UserDefaults& defaults, QObject* parent)
    : QObject(parent),
      listeningStore_(defaults),
      limiterPreferences_(defaults),
      defaults_(defaults),
      store_(defaults),
      preferences_(defaults),
      equalizerPreferences_(defaults) {
    listening_ = listeningStore_.load();
    library_ = store_.load();
    if (const auto stored = readStoredJson<DuckingSettings>(defaults_, duckingKey)) ducking_ = stored->normalized();
    quickMuteShortcut_ = readStoredJson<ShortcutChord>(defaults_, quickMuteShortcutKey);

    // Device scenes whose scene is no longer in the library are dropped.
    std::set<Uuid> sceneIDs;
    for (const AudioScene& scene : library_.scenes) sceneIDs.insert(scene.id);
    const auto removed = std::erase_if(listening_.deviceScenes,
                                       [&](const auto& entry) { return !sceneIDs.contains(entry.second); });
    if (removed > 0) saveListening();
}

MixerWorkspace::~MixerWorkspace() = default;

void MixerWorkspace::changeLibrary(const std::function<void(MixerLibrary&)>& change) {
    MixerLibrary copy = library_;
    change(copy);
    assign(library_, std::move(copy), &MixerWorkspace::libraryUpdated);
}

void MixerWorkspace::changeListening(const std::function<void(ListeningSettings&)>& change) {
    ListeningSettings copy = listening_;
    change(copy);
    assign(listening_, std::move(copy), &MixerWorkspace::listeningUpdated);
}

void MixerWorkspace::setSceneUndo(std::optional<SceneUndo> undo) {
    sceneUndo_ = std::move(undo);
    emit sceneUndoUpdated();
}

void MixerWorkspace::storeEqualizer(const std::string& app, const EqualizerSettings& settings) {
    equalizerPreferences_.set(settings, app);
    equalizerCache_[app] = settings.sanitized();
}

void MixerWorkspace::setDucking(const DuckingSettings& settings) {
    DuckingSettings normalized = settings.normalized();
    const bool keyChange = normalized.enabled != ducking_.enabled || normalized.sourceID != ducking_.sourceID ||
                           normalized.targetGroups != ducking_.targetGroups;
    assign(ducking_, std::move(normalized), &MixerWorkspace::duckingUpdated);
    writeStoredJson(defaults_, duckingKey, ducking_);
    if (keyChange) duckingChanged();
}

}  // namespace tonlark
