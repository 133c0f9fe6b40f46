/*
 * Keeps working copies of the mixer's settings, loaded from the defaults store on construction.
 * Library and listening edits run on a copy, which then goes to assign with the matching update
 * signal. Library edits reach the store through a separate saveLibrary call, while ducking and
 * equalizer changes are handed to storage at once.
 */
#include "library/MixerWorkspace.h"

#include <set>
#include <utility>

#include <QByteArray>
#include <QString>

#include "core/StoredJson.h"
#include "platform/text/Text.h"

namespace tonlark {

namespace {

constexpr const char* duckingKey = "duckingSettings.v1";
constexpr const char* quickMuteShortcutKey = "quickMuteShortcut.v1";

}  // namespace

MixerWorkspace::MixerWorkspace(UserDefaults& defaults, HotKeyService& hotKeys, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      hotKeys_(hotKeys),
      listeningStore_(defaults),
      limiterPreferences_(defaults),
      store_(defaults),
      preferences_(defaults),
      equalizerPreferences_(defaults) {
    listening_ = listeningStore_.load();
    library_ = store_.load();
    // The baseline that saveLibrary passes to the store beside the edited library.
    storedLibrary_ = library_;
    if (const auto stored = readStoredJson<DuckingSettings>(defaults_, duckingKey)) ducking_ = stored->normalized();
    quickMuteShortcut_ = readStoredJson<ShortcutChord>(defaults_, quickMuteShortcutKey);
    saveProblem_ = defaults_.saveProblem();

    // Device scenes whose scene is no longer in the library are dropped.
    std::set<Uuid> sceneIDs;
    for (const AudioScene& scene : library_.scenes) sceneIDs.insert(scene.id);
    // With scenes A and B, an entry pointing to C is erased and the listening settings are saved;
    // if nothing is erased, nothing is written.
    const auto removed = std::erase_if(listening_.deviceScenes,
                                       [&](const auto& entry) { return !sceneIDs.contains(entry.second); });
    if (removed > 0) saveListening();
}

MixerWorkspace::~MixerWorkspace() = default;

void MixerWorkspace::changeLibrary(const std::function<void(MixerLibrary&)>& change) {
    // The callback never touches library_ itself, so an exception thrown in it leaves the current
    // library unchanged.
    MixerLibrary copy = library_;
    change(copy);
    assign(library_, std::move(copy), &MixerWorkspace::libraryUpdated);
}

void MixerWorkspace::saveLibrary() {
    // On false, both the baseline and the working library stay as they are, so the next save still
    // starts from the same baseline. On true, both take what the store loads back.
    if (!store_.saveEdit(storedLibrary_, library_)) return;
    storedLibrary_ = store_.load();
    assign(library_, storedLibrary_, &MixerWorkspace::libraryUpdated);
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
    // The cache holds the sanitized form, while the preferences receive the settings as passed.
    equalizerCache_[app] = settings.sanitized();
}

std::string MixerWorkspace::repairedText(const std::string& text) {
    // Decoding and encoding again turns invalid UTF-8 into replacement characters. The explicit
    // sizes keep a zero byte from cutting the text short.
    const QByteArray bytes = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string MixerWorkspace::cleanedName(const std::string& name) { return text::trimmed(repairedText(name)); }

// Merges field by field: if only volume differs from the reference, the result has the changed
// volume with the base's mute and balance.
VolumeSetting MixerWorkspace::changedFieldsOver(const VolumeSetting& changed, const VolumeSetting& reference,
                                                const VolumeSetting& base) {
    return VolumeSetting(changed.volume != reference.volume ? changed.volume : base.volume,
                         changed.muted != reference.muted ? changed.muted : base.muted,
                         changed.balance != reference.balance ? changed.balance : base.balance);
}

void MixerWorkspace::setDucking(const DuckingSettings& settings) {
    DuckingSettings normalized = settings.normalized();
    // Compared before assign replaces ducking_, since afterwards the old values are gone. Changes
    // to other fields are still stored but do not call duckingChanged.
    const bool keyChange = normalized.enabled != ducking_.enabled || normalized.sourceID != ducking_.sourceID ||
                           normalized.targetGroups != ducking_.targetGroups;
    assign(ducking_, std::move(normalized), &MixerWorkspace::duckingUpdated);
    writeStoredJson(defaults_, duckingKey, ducking_);
    if (keyChange) duckingChanged();
}

}  // namespace tonlark
