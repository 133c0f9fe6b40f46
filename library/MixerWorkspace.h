#pragma once

// MixerWorkspace: the controller of everything the user saves (the library of remembered
// applications, groups and scenes; per-application volume, equaliser and limiter settings;
// listening settings; ducking settings; the quick-mute chord), of the transient scene state
// (applied scene, one-level undo, Calls mix) and of the workspace's global hot keys.
//
// Observation (see library/Observable.h): every observable field is a Q_PROPERTY with its own
// NOTIFY signal `<field>Updated()`, emitted only when the value changes (compared whole);
// `sceneUndo` is the one exception and notifies on every assignment (setSceneUndo). Fields are
// changed only by the operations below.
//
// Change path: every operation that changes saved state saves it first and then calls the
// callbacks synchronously, in the order each operation documents. The five callbacks are
// public std::function fields that start as no-ops; the owner (the mixer model) installs them.
//
// The operations are defined across several files:
//   MixerWorkspace.cpp           start-up, persistence helpers, setDucking
//   MixerWorkspaceSettings.cpp   per-application settings
//   MixerWorkspaceListening.cpp  listening-settings changes and per-device mixes
//   MixerWorkspaceGroups.cpp     groups
//   MixerWorkspaceShortcuts.cpp  workspace hot keys
//   MixerWorkspaceScenes.cpp     scene capture, apply, undo and editing
//   MixerWorkspaceCalls.cpp      the Calls mix
//
// Main thread only; takes no locks.

#include <QObject>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DuckingSettings.h"
#include "core/EqualizerPreferences.h"
#include "core/EqualizerSettings.h"
#include "core/LimiterPreferences.h"
#include "core/ListeningAction.h"
#include "core/ListeningSettings.h"
#include "core/MixerLibrary.h"
#include "core/ShortcutChord.h"
#include "core/StarterGroup.h"
#include "core/Uuid.h"
#include "core/VolumePreferences.h"
#include "core/VolumeSetting.h"
#include "library/Observable.h"
#include "platform/defaults/UserDefaults.h"

namespace tonlark {

class HotKeyService;
class PanelShortcut;

class MixerWorkspace final : public QObject {
    Q_OBJECT

public:
    // The one-level undo of the last scene apply: the state of everything the scene names
    // just before and just after it was written, and the scene that was applied before.
    struct SceneUndo final {
        AudioScene before;
        AudioScene applied;
        std::optional<Uuid> priorID;

        friend bool operator==(const SceneUndo&, const SceneUndo&) = default;
    };

    using OptionalUuid = std::optional<Uuid>;
    using OptionalString = std::optional<std::string>;
    using OptionalChord = std::optional<ShortcutChord>;
    using OptionalSceneUndo = std::optional<SceneUndo>;
    // Application identifier -> the Calls mix's own setting.
    using CallSettings = std::map<std::string, VolumeSetting>;
    // Failure key (a canonical upper-case UUID text) -> failure text.
    using ShortcutFailures = std::map<std::string, std::string>;
    // Application identifier -> its cached equaliser.
    using EqualizerCache = std::map<std::string, EqualizerSettings>;
    // The model's route change: sets or removes the application's route (and records the
    // device's name when the device is one of the current outputs).
    using RouteUpdate =
        std::function<void(ListeningSettings&, const std::string& app, const std::optional<std::string>& uid)>;

    Q_PROPERTY(MixerLibrary library READ library NOTIFY libraryUpdated)
    Q_PROPERTY(OptionalUuid appliedSceneID READ appliedSceneID NOTIFY appliedSceneIDUpdated)
    Q_PROPERTY(OptionalUuid callsSceneID READ callsSceneID NOTIFY callsSceneIDUpdated)
    Q_PROPERTY(CallSettings callSettings READ callSettings NOTIFY callSettingsUpdated)
    Q_PROPERTY(OptionalSceneUndo sceneUndo READ sceneUndo NOTIFY sceneUndoUpdated)
    Q_PROPERTY(ShortcutFailures shortcutFailures READ shortcutFailures NOTIFY shortcutFailuresUpdated)
    Q_PROPERTY(qint64 settingsRevision READ settingsRevision NOTIFY settingsRevisionUpdated)
    Q_PROPERTY(qint64 equalizerRevision READ equalizerRevision NOTIFY equalizerRevisionUpdated)
    Q_PROPERTY(qint64 limiterRevision READ limiterRevision NOTIFY limiterRevisionUpdated)
    Q_PROPERTY(ListeningSettings listening READ listening NOTIFY listeningUpdated)
    Q_PROPERTY(OptionalString activeDeviceUID READ activeDeviceUID NOTIFY activeDeviceUIDUpdated)
    Q_PROPERTY(DuckingSettings ducking READ ducking NOTIFY duckingUpdated)
    Q_PROPERTY(OptionalChord quickMuteShortcut READ quickMuteShortcut NOTIFY quickMuteShortcutUpdated)
    Q_PROPERTY(qint64 userSceneApplyTick READ userSceneApplyTick NOTIFY userSceneApplyTickUpdated)
    // Why saved state does not reach the disk now (UserDefaults::saveProblem); empty while it
    // does. The owner calls refreshSaveProblem whenever the database's answer may have changed.
    Q_PROPERTY(std::string saveProblem READ saveProblem NOTIFY saveProblemUpdated)

    // Builds the workspace over the database: loads the listening settings, the library, the
    // ducking settings and the quick-mute chord, and drops device scenes whose scene is gone
    // (saving the listening settings only then). Calls no callback, registers no hot key. The
    // workspace's hot keys register with `hotKeys`. Both must outlive the workspace.
    MixerWorkspace(UserDefaults& defaults, HotKeyService& hotKeys, QObject* parent = nullptr);
    ~MixerWorkspace() override;

    MixerWorkspace(const MixerWorkspace&) = delete;
    MixerWorkspace& operator=(const MixerWorkspace&) = delete;

    // ---- Observable state ----
    const MixerLibrary& library() const { return library_; }
    const OptionalUuid& appliedSceneID() const { return appliedSceneID_; }
    const OptionalUuid& callsSceneID() const { return callsSceneID_; }
    const CallSettings& callSettings() const { return callSettings_; }
    const OptionalSceneUndo& sceneUndo() const { return sceneUndo_; }
    const ShortcutFailures& shortcutFailures() const { return shortcutFailures_; }
    qint64 settingsRevision() const { return settingsRevision_; }
    qint64 equalizerRevision() const { return equalizerRevision_; }
    qint64 limiterRevision() const { return limiterRevision_; }
    const ListeningSettings& listening() const { return listening_; }
    const OptionalString& activeDeviceUID() const { return activeDeviceUID_; }
    const DuckingSettings& ducking() const { return ducking_; }
    const OptionalChord& quickMuteShortcut() const { return quickMuteShortcut_; }
    qint64 userSceneApplyTick() const { return userSceneApplyTick_; }
    const std::string& saveProblem() const { return saveProblem_; }
    void refreshSaveProblem() { assign(saveProblem_, defaults_.saveProblem(), &MixerWorkspace::saveProblemUpdated); }

    // ---- Plain state ----
    // The per-application limiter store, for reading (setLimiter changes it); readers watch
    // limiterRevision.
    const LimiterPreferences& limiterPreferences() const { return limiterPreferences_; }
    // The workspace hot keys currently registered, in registration order.
    const std::vector<std::shared_ptr<PanelShortcut>>& shortcuts() const { return shortcuts_; }
    // Whether workspace hot keys may be registered; the menu-bar controller sets it at start.
    bool shortcutsActive() const { return shortcutsActive_; }
    void setShortcutsActive(bool active) { shortcutsActive_ = active; }

    // ---- Callbacks the owner (the mixer model) installs; each starts as a no-op ----
    // After every change of per-application settings, listening settings, groups, group
    // assignments, after activateDevice and after the scene and Calls-mix operations.
    std::function<void()> changed = [] {};
    // After every change made through the listening-settings operations, just before `changed`.
    std::function<void()> listeningChanged = [] {};
    // By setDucking when enabled, sourceID or targetGroups changed.
    std::function<void()> duckingChanged = [] {};
    // When a listening-action hot key is pressed.
    std::function<void(ListeningAction)> performListeningAction = [](ListeningAction) {};
    // When the quick-mute hot key is pressed.
    std::function<void()> toggleQuickMute = [] {};

    // ---- Ducking ----
    // Normalises and stores the settings under "duckingSettings.v1"; calls duckingChanged
    // (only) when enabled, sourceID or targetGroups changed.
    void setDucking(const DuckingSettings& settings);

    // ---- Per-application settings ----
    // The Calls mix's entry for the application, else its stored setting.
    VolumeSetting effectiveSetting(const std::string& app) const;
    // Stores a new volume setting (cleaned); while a Calls mix holds the application the mix's
    // entry takes it and the stored setting only the fields that changed. Then
    // settingsRevision +1 and `changed`.
    void setSetting(const std::string& app, bool muted, double volume, double balance);
    // Sets only the volume (cleaned), in the stored setting and in a Calls entry.
    void setVolume(const std::string& app, double volume);
    // Forgets the in-memory setting of one process run, or of every one; settingsRevision +1
    // when something was forgotten. No callback.
    void forgetTransientSetting(const std::string& app);
    void clearTransientSettings();
    // The cached or stored equaliser (a store read fills the cache).
    EqualizerSettings equalizer(const std::string& app) const;
    // Stores the equaliser and caches it; nothing at all for a "pid:" identifier.
    void setEqualizer(const std::string& app, double low, double mid, double high);
    // Stores the limiter (the store ignores "pid:"); limiterRevision +1 and `changed` always.
    void setLimiter(const std::string& app, bool enabled, double ceilingDB, double releaseMS);
    // Adds or renames the application in the library and saves it; no callback. Nothing for
    // "pid:" identifiers or an entry that already has this name.
    void rememberApp(const std::string& id, const std::string& name);

    // ---- Listening settings (each: change, normalise, save, re-register hot keys when the
    // shortcut map changed, then listeningChanged and changed) ----
    void updateListening(const std::function<void(ListeningSettings&)>& mutation);
    void setRestoreMembership(const std::string& app, bool restore);
    void excludeFromRestore(const std::string& app);
    void includeInRestore(const std::string& app);
    // The user took the application under control: it leaves the excluded applications (an
    // earlier "forget" no longer holds) and joins the restored ones.
    void markRestored(const std::string& app);
    void performMasterAction(ListeningAction action);
    void resetListeningControl();
    void setAutoRestore(bool on);
    void setAutoControlNewApps(bool on);
    void setDeviceProfiles(bool on);
    void setMasterEnabled(bool on);
    void setVolumeKeys(bool on);
    void setMasterVolume(double volume);
    void toggleMasterMute();
    void setRoute(const std::string& app, const std::optional<std::string>& uid, const RouteUpdate& update);
    void setShortcutApp(const std::optional<std::string>& app);
    void setVolumeStep(double step);
    void setListeningShortcut(ListeningAction action, const std::optional<ShortcutChord>& chord);
    void setLeveling(const std::string& app, bool on);
    void setPinned(const std::string& app, bool pinned);

    // ---- Per-device mixes ----
    // Saves the current mix as the active device's profile (per-device mixes on and a device
    // active only); no callback.
    void saveDeviceProfile();
    // Switches the current device: saves the outgoing mix, loads the incoming one (per-device
    // mixes on), applies the device's scene without undo and calls `changed`. Nothing when
    // the device is already active.
    void activateDevice(const std::string& uid, const std::string& name);

    // ---- Groups ----
    // Names are stored trimmed, with text that is not UTF-8 repaired.
    void createGroup(const std::string& name);
    void updateGroup(const AppGroup& group);
    void toggleGroupMute(const Uuid& id);
    void assignAppToGroup(const std::string& app, const std::optional<Uuid>& group);
    void deleteGroup(const Uuid& id);
    void addStarterGroups();

    // ---- Hot keys ----
    // The failure key of the quick-mute hot key.
    static Uuid quickMuteShortcutID();
    void registerShortcuts();
    void unregisterShortcuts();
    void setQuickMuteShortcut(const std::optional<ShortcutChord>& chord);

    // ---- Scenes: capture, apply, undo ----
    void applyScene(const AudioScene& scene, bool recordUndo);
    void applySceneByID(const Uuid& id, bool recordUndo);
    void applySavedScene(const Uuid& id);
    void applyUserScene(const Uuid& id);
    AudioScene captureSceneState(const AudioScene& scene) const;
    void writeSceneSettings(const AudioScene& scene);
    void undoSceneApply();
    std::optional<std::string> undoSceneName() const;
    std::optional<Uuid> existingSceneID(const Uuid& id) const;

    // ---- Calls mix ----
    void configureCallsScene(const std::string& callApp, const std::string& otherApp);
    void startCallMix(const Uuid& sceneID);
    void endCallMix();
    bool isCallAttenuated(const std::string& app) const;

    // ---- Scene editing and change summaries ----
    // Names are stored trimmed, with text that is not UTF-8 repaired.
    void saveScene(const std::string& name);
    void updateScene(const AudioScene& scene);
    void recaptureScene(const Uuid& id);
    void deleteScene(const Uuid& id);
    void addPresetScene(ScenePreset preset);
    std::optional<std::string> appliedSceneName() const;
    bool appliedSceneHasDrifted() const;
    std::vector<std::string> appliedSceneChanges() const;

signals:
    void libraryUpdated();
    void appliedSceneIDUpdated();
    void callsSceneIDUpdated();
    void callSettingsUpdated();
    void sceneUndoUpdated();
    void shortcutFailuresUpdated();
    void settingsRevisionUpdated();
    void equalizerRevisionUpdated();
    void limiterRevisionUpdated();
    void listeningUpdated();
    void activeDeviceUIDUpdated();
    void duckingUpdated();
    void quickMuteShortcutUpdated();
    void userSceneApplyTickUpdated();
    void saveProblemUpdated();

private:
    // ---- Helpers shared by the operation files ----
    // Assigns an observable field, notifying only on change.
    template <class T, class U>
    bool assign(T& field, U&& value, void (MixerWorkspace::*signal)()) {
        return assignAndNotify(*this, field, std::forward<U>(value), signal);
    }
    // Lets `change` edit a copy of the library and stores it back (notifying on change).
    // Does not save.
    void changeLibrary(const std::function<void(MixerLibrary&)>& change);
    // Lets `change` edit a copy of the listening settings and stores it back (notifying on
    // change). Does not normalise or save.
    void changeListening(const std::function<void(ListeningSettings&)>& change);
    // Stores what changed in the library since it was last stored, over what is stored now
    // (edits of other processes are kept), and takes in the result.
    void saveLibrary();
    void saveListening() { listeningStore_.save(listening_); }
    // Notifies on every assignment.
    void setSceneUndo(std::optional<SceneUndo> undo);
    void bumpSettingsRevision() { assign(settingsRevision_, settingsRevision_ + 1, &MixerWorkspace::settingsRevisionUpdated); }
    void bumpEqualizerRevision() { assign(equalizerRevision_, equalizerRevision_ + 1, &MixerWorkspace::equalizerRevisionUpdated); }
    void bumpLimiterRevision() { assign(limiterRevision_, limiterRevision_ + 1, &MixerWorkspace::limiterRevisionUpdated); }
    // Stores an equaliser and keeps the cache in step (the cleaned value).
    void storeEqualizer(const std::string& app, const EqualizerSettings& settings);
    // Ends a running Calls mix without calling `changed`; false when none ran.
    bool dropCallMix();
    // Lets go of every hot key in `shortcuts` and empties it.
    void tearDownShortcuts();

    // The text with every byte sequence that is not UTF-8 replaced by U+FFFD: a stored value
    // holding such text cannot be encoded, so one such name would stop every later save.
    static std::string repairedText(const std::string& text);
    // A group or scene name as stored: repaired, then trimmed (empty: refused).
    static std::string cleanedName(const std::string& name);
    // Each field of `changed` where it differs from `reference`, else the field of `base`: the
    // fields someone changed since `reference`, laid over `base`.
    static VolumeSetting changedFieldsOver(const VolumeSetting& changed, const VolumeSetting& reference,
                                           const VolumeSetting& base);

    // ---- Observable fields ----
    MixerLibrary library_;
    OptionalUuid appliedSceneID_;
    OptionalUuid callsSceneID_;
    CallSettings callSettings_;
    OptionalSceneUndo sceneUndo_;
    ShortcutFailures shortcutFailures_;
    qint64 settingsRevision_ = 0;
    qint64 equalizerRevision_ = 0;
    qint64 limiterRevision_ = 0;
    ListeningSettings listening_;
    OptionalString activeDeviceUID_;
    DuckingSettings ducking_;
    OptionalChord quickMuteShortcut_;
    qint64 userSceneApplyTick_ = 0;
    std::string saveProblem_;

    // ---- Services and stores (all over the same database) ----
    UserDefaults& defaults_;  // this class's own keys: ducking and the quick-mute chord
    HotKeyService& hotKeys_;
    ListeningSettingsStore listeningStore_;
    LimiterPreferences limiterPreferences_;
    MixerLibraryStore store_;
    VolumePreferences preferences_;
    EqualizerPreferences equalizerPreferences_;

    // ---- Plain state ----
    MixerLibrary storedLibrary_;  // the library as last read from or written to the store
    mutable EqualizerCache equalizerCache_;  // filled by reads, so `equalizer` stays const
    // shared_ptr, so that this header needs only the declaration of PanelShortcut.
    std::vector<std::shared_ptr<PanelShortcut>> shortcuts_;
    bool shortcutsActive_ = false;
};

// Appends the lines that describe how `current` differs from the scene's `scene` setting of
// the named application or group: volume, then mute, then balance.
void sceneChangeLines(const std::string& name, const VolumeSetting& scene, const VolumeSetting& current,
                      std::vector<std::string>& lines);

}  // namespace tonlark
