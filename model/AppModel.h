#pragma once

// AppModel: the central model of the program. It runs the monitoring loop (a tick every 100 ms,
// discovery every tenth round), owns one tap session per discovered source and the software
// master's session, moves applications in and out of control, resolves and pushes every gain,
// keeps the outputs, the error and recovery state, ducking, navigation and the login item.
// One instance per process, made by the application delegate; main thread only.
//
// Design:
//  - Observation follows library/Observable.h: every observable field is a Q_PROPERTY with an
//    argument-less NOTIFY signal `<field>Updated()`, emitted only when the value changes. The
//    fields that notify on every assignment say so where they are declared (latestSound, the
//    row lists, discoveredOutputs and quickMix when stopping monitoring, ...): their setters
//    take an `always` flag.
//  - Every platform service and clock comes in through `AppModel::Services`; nothing reaches a
//    process-wide singleton on its own, so tests drive time, the audio system, the scheduler
//    and the sleep notices deterministically.
//  - The monitoring loop and the timed-mute timer are chains of work on the `Scheduler` seam
//    (platform/scheduler): "run this on the main thread at that instant of the continuous
//    clock, cancellable". The program uses QtScheduler, tests ManualScheduler.
//  - Every callback the model installs (workspace, media-key tap, sleep and wake notices,
//    its own scheduled work) holds the model weakly through `alive_`, a shared token that
//    the destructor drops: a callback that runs after the model is gone does nothing (or
//    answers false).
//  - Rows are std::shared_ptr<SourceRow>: the row lists compare rows by identity and may hold
//    a row that has just left `rows`. Sessions are std::shared_ptr<ProcessMonitor>; the speech
//    detector refers to its session weakly, so a replaced session is never mistaken for it.
//  - Components made by other parts of the program (PanelShortcut, VolumeKeys, AudioHistory,
//    DirectUpdateChecker) are held through std::shared_ptr, so that this header needs only
//    their declarations.
//
// The operations are defined across several files:
//   AppModel.cpp           state and start-up, the support snapshot, the installed callbacks
//   AppModelMonitoring.cpp monitoring loop, sleep and wake, shutdown
//   AppModelDiscovery.cpp  the discovery round
//   AppModelTick.cpp       the monitoring tick
//   AppModelControl.cpp    control sessions
//   AppModelErrors.cpp     error and recovery-notice state
//   AppModelGain.cpp       gain resolution and live settings, quick mix, timed mutes
//   SourceRow.cpp          rows, row lookup and icons
//   AppModelOutputs.cpp    output devices, routes and the software master
//   AppModelListening.cpp  listening actions, volume keys, reactions to listening settings
//   AppModelDucking.cpp    speech-triggered ducking
//   AppModelNavigation.cpp navigation and the mixer's application list
//   AppModelLogin.cpp      launch at login

#include <QObject>
#include <QString>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Activity.h"
#include "core/AudioSessionRecovery.h"
#include "core/ControlRecovery.h"
#include "core/DuckingSettings.h"
#include "core/ListeningAction.h"
#include "core/ListeningSettings.h"
#include "core/MixerLibrary.h"
#include "core/MonitoringLifecycle.h"
#include "core/PlaybackHealth.h"
#include "core/QuickMixState.h"
#include "core/RecoveryKind.h"
#include "core/Uuid.h"
#include "core/VolumeSetting.h"
#include "engine/AudioSourceDiscovery.h"
#include "engine/OutputDevices.h"
#include "engine/ProcessMonitor.h"
#include "engine/HelperOwnership.h"
#include "library/Observable.h"
#include "model/BuildVersion.h"
#include "model/MixerSection.h"
#include "model/SourceRow.h"
#include "platform/audio/AudioSystem.h"
#include "platform/clock/Clock.h"
#include "platform/clock/Date.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/power/PowerNotifications.h"
#include "platform/scheduler/Scheduler.h"

namespace tonlark {

class AudioHistory;
class DirectUpdateChecker;
class EventTapService;
class HotKeyService;
class LoginItemService;
class MixerWorkspace;
class PanelShortcut;

class ProcessTable;
class SoundAnalysis;
class SpeechDetector;
class VolumeKeys;
class Workspace;

class AppModel final : public QObject {
    Q_OBJECT

public:
    // ---- Nested types ----

    // The application that most recently started to sound.
    struct SoundOnset final {
        std::string id;
        std::string name;
        Date date;
        friend bool operator==(const SoundOnset&, const SoundOnset&) = default;
    };

    // What a timed mute silences: one application or one group.
    struct MuteTarget final {
        enum class Kind { app, group };
        Kind kind = Kind::app;
        std::string appID;  // kind app
        Uuid groupID;       // kind group

        static MuteTarget app(std::string id) { return {Kind::app, std::move(id), Uuid()}; }
        static MuteTarget group(const Uuid& id) { return {Kind::group, {}, id}; }
        friend bool operator==(const MuteTarget&, const MuteTarget&) = default;
        friend auto operator<=>(const MuteTarget&, const MuteTarget&) = default;
    };

    // The control that makes an application quieter than its own fader, in this order.
    struct AttenuationControl final {
        enum class Kind { group, session, app, master, ducking };
        Kind kind = Kind::session;
        std::optional<Uuid> group;  // kind group

        static AttenuationControl ofGroup(const Uuid& id) { return {Kind::group, id}; }
        static AttenuationControl of(Kind kind) { return {kind, std::nullopt}; }
        friend bool operator==(const AttenuationControl&, const AttenuationControl&) = default;
    };

    // Why an application is quieter than its fader says, and where the user can change it.
    struct Attenuation final {
        std::string text;
        AttenuationControl control;
        friend bool operator==(const Attenuation&, const Attenuation&) = default;
    };

    // Every platform service the model uses. Pointers must outlive the model; a null pointer
    // means "not available" where a field says so.
    struct Services final {
        AudioSystem* audio = nullptr;
        const Clock* clock = nullptr;
        const Workspace* workspace = nullptr;
        // The monitoring loop, the timed-mute timer and the cleanup task run on it.
        Scheduler* scheduler = nullptr;
        // The computer's sleep and wake notices.
        PowerNotifications* power = nullptr;
        // The global hot keys (the panel's and the workspace's; required) and the media-key tap.
        HotKeyService* hotKeys = nullptr;
        EventTapService* eventTaps = nullptr;
        // The sound classifier of speech detection.
        SoundAnalysis* speechAnalysis = nullptr;
        // The login-item service; null: the program cannot register itself.
        LoginItemService* loginItems = nullptr;
        // The audio system is the built-in demonstration, run because no audio server answered.
        bool demo = false;
        // The checker of helper processes' ownership; null: the program's shared one.
        HelperOwnership* ownership = nullptr;
        // What source discovery knows about this program and the user.
        AudioSourceDiscovery::Environment discoveryEnvironment = AudioSourceDiscovery::Environment::current();
        // The default session-recovery marker, used when no marker object is given.
        std::filesystem::path markerPath = AudioSessionRecovery::standardMarkerPath();
        // The running program's bundle identifier (none: unknown) and version (the build's
        // unless a test says otherwise; none: unknown, reported as "development"), and the
        // operating system's version as "major.minor.patch".
        std::optional<std::string> bundleIdentifier;
        std::optional<std::string> appVersion = buildVersion();
        std::string operatingSystemVersion = "0.0.0";
        std::string architecture = "arm64";
        // The bundle identifier of the frontmost application, when there is one.
        std::function<std::optional<std::string>()> frontmostApplication = [] {
            return std::optional<std::string>();
        };
    };

    using SourceIDs = std::set<std::string>;
    using RowPointer = std::shared_ptr<SourceRow>;
    using RowList = std::vector<RowPointer>;
    using RowMap = std::map<std::string, RowPointer>;
    using MonitorPointer = std::shared_ptr<ProcessMonitor>;
    using MonitorMap = std::map<std::string, MonitorPointer>;
    // Source identifier -> the output devices its processes play to.
    using DiscoveredOutputs = std::map<std::string, std::set<AudioObjectID>>;
    using TimedMutes = std::map<MuteTarget, Date>;
    using OptionalSoundOnset = std::optional<SoundOnset>;
    using OptionalString = std::optional<std::string>;
    using OptionalStatus = std::optional<std::int32_t>;
    using OptionalUuid = std::optional<Uuid>;
    using OutputList = std::vector<OutputDevice>;

    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledUpdated)
    Q_PROPERTY(Date now READ now NOTIFY nowUpdated)
    Q_PROPERTY(DiscoveredOutputs discoveredOutputs READ discoveredOutputs NOTIFY discoveredOutputsUpdated)
    Q_PROPERTY(RowList playing READ playing NOTIFY playingUpdated)
    Q_PROPERTY(RowList recent READ recent NOTIFY recentUpdated)
    Q_PROPERTY(RowList waiting READ waiting NOTIFY waitingUpdated)
    Q_PROPERTY(OptionalSoundOnset latestSound READ latestSound NOTIFY latestSoundUpdated)
    Q_PROPERTY(int statusActivityLevel READ statusActivityLevel NOTIFY statusActivityLevelUpdated)
    Q_PROPERTY(bool controlPaused READ controlPaused NOTIFY controlPausedUpdated)
    Q_PROPERTY(OptionalString error READ error NOTIFY errorUpdated)
    Q_PROPERTY(RecoveryKind errorContext READ errorContext NOTIFY errorContextUpdated)
    Q_PROPERTY(OptionalStatus audioErrorCode READ audioErrorCode NOTIFY audioErrorCodeUpdated)
    Q_PROPERTY(TimedMutes timedMutes READ timedMutes NOTIFY timedMutesUpdated)
    Q_PROPERTY(bool adjustedLiveVolume READ adjustedLiveVolume NOTIFY adjustedLiveVolumeUpdated)
    Q_PROPERTY(QuickMixState quickMix READ quickMix NOTIFY quickMixUpdated)
    Q_PROPERTY(OutputList outputs READ outputs NOTIFY outputsUpdated)
    Q_PROPERTY(quint32 selectedOutput READ selectedOutput NOTIFY selectedOutputUpdated)
    Q_PROPERTY(bool outputHasNativeVolume READ outputHasNativeVolume NOTIFY outputHasNativeVolumeUpdated)
    Q_PROPERTY(bool volumeKeysReady READ volumeKeysReady NOTIFY volumeKeysReadyUpdated)
    Q_PROPERTY(QString masterStatus READ masterStatusText NOTIFY masterStatusUpdated)
    Q_PROPERTY(bool masterBlocked READ masterBlocked NOTIFY masterBlockedUpdated)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginUpdated)
    Q_PROPERTY(bool cleanupRequired READ cleanupRequired NOTIFY cleanupRequiredUpdated)
    Q_PROPERTY(RecoveryKind recoveryKind READ recoveryKind NOTIFY recoveryKindUpdated)
    Q_PROPERTY(MonitoringLifecycle lifecycle READ lifecycle NOTIFY lifecycleUpdated)
    Q_PROPERTY(bool duckingActive READ duckingActive NOTIFY duckingActiveUpdated)
    Q_PROPERTY(double duckingGain READ duckingGain NOTIFY duckingGainUpdated)
    Q_PROPERTY(QString speechStatus READ speechStatusText NOTIFY speechStatusUpdated)
    Q_PROPERTY(MixerSection mixerSection READ mixerSection WRITE setMixerSection NOTIFY mixerSectionUpdated)
    Q_PROPERTY(OptionalString selectedMixerAppID READ selectedMixerAppID NOTIFY selectedMixerAppIDUpdated)
    Q_PROPERTY(OptionalUuid mixerGroupToReveal READ mixerGroupToReveal NOTIFY mixerGroupToRevealUpdated)
    Q_PROPERTY(bool showsOutputSettings READ showsOutputSettings WRITE setShowsOutputSettings NOTIFY
                   showsOutputSettingsUpdated)
    Q_PROPERTY(
        bool showsRoutesFirst READ showsRoutesFirst WRITE setShowsRoutesFirst NOTIFY showsRoutesFirstUpdated)

    // ---- Texts shown by the model ----
    static constexpr const char* previousSessionText =
        "Tonlark\u2019s previous audio-control session did not close cleanly. Remembered apps will reconnect "
        "when they play audio.";
    static constexpr const char* cleanupPendingText =
        "Audio cleanup did not complete. Quit and reopen Tonlark before starting another session.";
    static constexpr const char* masterOffStatus = "Off";
    static constexpr const char* speechWaitingStatus = "Waiting for selected app";

    // ---- Timing ----
    static constexpr double roundPeriod = 0.1;          // seconds after the end of a round's work
    static constexpr int discoveryEveryRounds = 10;     // discovery in rounds 0, 10, 20, ...
    static constexpr double presentationPeriod = 0.3;   // shown activity refresh, seconds of uptime
    static constexpr double callbackSilenceLimit = 5;   // "No audio received" after more than this
    static constexpr double steadyControlSeconds = 30;  // clears the reconnection count
    static constexpr std::size_t speechBufferSize = 32768;

    // The model of the program. `startsAudio` false makes a model that has no marker and starts
    // neither monitoring, nor the media-key tap, nor any login-item work. `historyEnabled`
    // none: the history records when the model starts audio. A marker object given in
    // `sessionRecovery` replaces the default marker file. `defaults` must outlive the model.
    AppModel(bool startsAudio, UserDefaults& defaults, Services services,
             std::optional<bool> historyEnabled = std::nullopt,
             std::optional<AudioSessionRecovery> sessionRecovery = std::nullopt, QObject* parent = nullptr);
    // Drops the weak token (so that late callbacks do nothing) and tears down what still runs
    // without reporting; the owner calls shutdown() first.
    ~AppModel() override;

    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // ==== State and start-up ====
    UserDefaults& loginDefaults() const { return loginDefaults_; }
    bool supportsLaunchAtLogin() const { return supportsLaunchAtLogin_; }
    // Always present: without a hot-key service or event taps they report that they cannot work.
    PanelShortcut* panelShortcut() const { return panelShortcut_.get(); }
    MixerWorkspace& mixer() const { return *mixer_; }
    AudioHistory* history() const { return history_.get(); }
    DirectUpdateChecker* directUpdates() const { return directUpdates_.get(); }
    VolumeKeys* volumeKeys() const { return volumeKeys_.get(); }
    const std::optional<AudioSessionRecovery>& sessionRecovery() const { return sessionRecovery_; }
    const Services& services() const { return services_; }
    // What the panel and the window say while the program runs on its demonstration system;
    // empty otherwise.
    std::string demoNotice() const;

    // The support report (the diagnostics window): never fails, changes nothing.
    std::string supportSnapshot() const;

    // Installed callbacks (each reaches the model weakly once installed).
    // MixerWorkspace.changed: applyAllSettings, then the device's mix is saved.
    void mixerChanged();
    // MixerWorkspace.performListeningAction and VolumeKeys.action.
    void forwardListeningAction(ListeningAction action);
    // VolumeKeys.shouldHandle: only while the master runs, monitoring is on and the output has
    // no hardware volume.
    bool volumeKeysShouldHandle() const;

    // Window openers, written by the status-icon controller; the model only stores them.
    std::function<void()> showMixer = [] {};
    std::function<void()> showDiagnostics = [] {};
    std::function<void()> showHistory = [] {};

    // ==== Monitoring loop, sleep and wake, shutdown ====
    bool enabled() const { return enabled_; }
    void startMonitoring();
    void stopMonitoring();
    // Starts discovery afresh after an error (a recovery notice's Retry): forgets a resume that
    // waits for wake, stops what runs, lifts the software master's block and starts again.
    void restartMonitoring();
    void suspendForSleep();
    void resumeAfterWake();
    void shutdown();
    const MonitoringLifecycle& lifecycle() const { return lifecycle_; }
    bool isPolling() const { return pollTask_ != nullptr; }
    // Rounds run by the current loop (0 before its first round; reset when it stops).
    std::uint64_t pollRounds() const;

    // ==== Discovery round ====
    void reconcileSources();
    const std::vector<AudioSource>& discoveredSources() const { return discoveredSources_; }
    const DiscoveredOutputs& discoveredOutputs() const { return discoveredOutputs_; }
    const RowMap& rows() const { return rows_; }
    const MonitorMap& monitors() const { return monitors_; }
    const SourceIDs& failedSources() const { return failedSources_; }
    const std::map<std::string, PlaybackHealth>& lastCallback() const { return lastCallback_; }
    bool audioCallbacksObserved() const { return audioCallbacksObserved_; }
    AudioServerState audioServerState() const { return serverState_; }
    // The notices shown while the audio server is stopped or does not answer.
    static constexpr const char* serverStoppedText = "The audio server stopped. Tonlark reconnects when it is back.";
    static constexpr const char* serverNotAnsweringText = "The audio server is not answering.";
    std::optional<AudioObjectID> monitoredOutput() const { return monitoredOutput_; }

    // ==== Monitoring tick ====
    void tick();
    Date now() const { return now_; }
    const RowList& playing() const { return playing_; }
    const RowList& recent() const { return recent_; }
    const RowList& waiting() const { return waiting_; }
    const OptionalSoundOnset& latestSound() const { return latestSound_; }
    int statusActivityLevel() const { return statusActivityLevel_; }
    // No last sound, or the last sound 300 seconds or more before now.
    static bool isWaitingRow(const SourceRow& row, Date now);
    // Same length and the same row objects at every position.
    static bool sameRows(const RowList& a, const RowList& b);
    // The status icon's activity level 0...4 of a peak.
    static int activityLevel(float peak);

    // ==== Control sessions ====
    void startControl(const RowPointer& row, bool restoring);
    bool stopControl(const RowPointer& row, bool forget);
    void handleControlInterrupted(const RowPointer& row);
    void resetControl();
    void pauseControl();
    void resumeControl();
    void handleDefaultOutputChange(AudioObjectID device);
    void stopAllControl();
    // Stops the controlled sessions only, as stopAllControl does for all: metering sessions and
    // a running master stay (the master takes the released applications back).
    void releaseAllControl();
    void finishControlBookkeeping(const std::string& id, bool wasControlled);
    void updateRecoveryMarker();
    const SourceIDs& controlRequested() const { return controlRequested_; }
    const SourceIDs& pendingControl() const { return pendingControl_; }
    const SourceIDs& restoreBlocked() const { return restoreBlocked_; }
    const std::map<std::string, ControlRecovery>& controlRecovery() const { return controlRecovery_; }
    const std::map<std::string, double>& controlStartedAt() const { return controlStartedAt_; }
    bool controlPaused() const { return controlPaused_; }
    const SourceIDs& pausedControls() const { return pausedControls_; }

    // ==== Error and recovery-notice state ====
    const OptionalString& error() const { return error_; }
    // Stores the text (notifying on change), then always: kind general, no status, and a text
    // records an error time for the review prompt.
    void setError(const OptionalString& text);
    RecoveryKind errorContext() const { return errorContext_; }
    void setErrorContext(RecoveryKind kind);
    const OptionalStatus& audioErrorCode() const { return audioErrorCode_; }
    void setAudioErrorCode(const OptionalStatus& status);
    RecoveryKind recoveryKind() const;
    void requireCleanup(const std::string& message);
    bool cleanupRequired() const { return cleanupRequired_; }
    const OptionalString& cleanupMessage() const { return cleanupMessage_; }

    // ==== Gain resolution and live settings ====
    float effectiveGain(const std::string& id, const VolumeSetting& setting) const;
    void applyAllSettings();
    void setLiveVolume(const RowPointer& row, double volume);
    void toggleLiveMute(const RowPointer& row);
    void toggleQuickMute();
    void toggleSolo(const RowPointer& row);
    void endSolo();
    void validateQuickMix();
    std::optional<std::string> soloAppName() const;
    void setTimedMute(const MuteTarget& target, std::optional<double> duration);
    void scheduleMuteTimer();
    std::optional<Attenuation> attenuationReason(const std::string& id) const;
    const TimedMutes& timedMutes() const { return timedMutes_; }
    bool adjustedLiveVolume() const { return adjustedLiveVolume_; }
    const QuickMixState& quickMix() const { return quickMix_; }

    // ==== Source rows ====
    // The first row with that identifier in playing, then recent, then waiting.
    RowPointer rowForID(const std::string& id) const;
    // The row's icon, else a cached or looked-up application icon (the icon a running
    // application names, else the one of the installed application), else the "app" symbol.
    QString appIcon(const std::string& id);
    // The row's name, else the installed application's, else the saved one, else the identifier.
    std::string appName(const std::string& id) const;

    // ==== Output devices, routes and the software master ====
    void refreshOutputs();
    void setDefaultOutput(AudioObjectID device);
    // The application's route, else the default output read now. Throws AudioFailure.
    AudioObjectID outputDeviceForApp(const std::string& id) const;
    void setRoute(ListeningSettings& settings, const std::string& id,
                  const std::optional<std::string>& uid) const;
    std::optional<AudioObjectID> controlledOutput(const std::string& id) const;
    void refreshDiscoveredOutputs();
    void updateSoftwareMaster();
    void stopSoftwareMaster();
    // Whether a process outside `excluded` plays to the selected output. Throws AudioFailure.
    bool outputIsActive(const std::set<AudioObjectID>& excluded) const;
    bool routePreferenceChanged(const std::string& id) const;
    const OutputList& outputs() const { return outputs_; }
    quint32 selectedOutput() const { return selectedOutput_; }
    bool outputHasNativeVolume() const { return outputHasNativeVolume_; }
    bool volumeKeysReady() const { return volumeKeysReady_; }
    const std::string& masterStatus() const { return masterStatus_; }
    QString masterStatusText() const { return QString::fromStdString(masterStatus_); }
    const MonitorPointer& masterMonitor() const { return masterMonitor_; }
    const std::set<AudioObjectID>& masterExclusions() const { return masterExclusions_; }
    bool masterBlocked() const { return masterBlocked_; }
    const std::optional<MasterPlaybackHealth>& masterHealth() const { return masterHealth_; }
    bool launchAtLogin() const { return launchAtLogin_; }

    // ==== Listening actions, volume keys and reactions to listening settings ====
    void performListeningAction(ListeningAction action);
    void syncVolumeKeys(bool prompt);
    void handleListeningSettingsChange();

    // ==== Speech-triggered ducking ====
    bool detectSpeech(double now);
    void stepDucking(double now, std::optional<float> triggerLevel);
    void stopSpeechDetection();
    void stopDucking();
    bool duckingActive() const { return duckingActive_; }
    double duckingGain() const { return duckingGain_; }
    const std::string& speechStatus() const { return speechStatus_; }
    QString speechStatusText() const { return QString::fromStdString(speechStatus_); }
    // The detector of the voice application while one listens.
    SpeechDetector* speechDetector() const { return speechDetector_.get(); }

    // ==== Navigation and the mixer's application list ====
    void openMixer(MixerSection section, const std::optional<std::string>& appID = std::nullopt);
    void showOutputSettings(bool routesFirst);
    void revealAttenuationControl(const AttenuationControl& control, const std::string& appID);
    std::vector<MixerApp> mixerApps() const;
    std::vector<MixerApp> pinnedMixerApps() const;
    RowPointer liveVolumeHintRow() const;
    MixerSection mixerSection() const { return mixerSection_; }
    void setMixerSection(MixerSection section);
    const OptionalString& selectedMixerAppID() const { return selectedMixerAppID_; }
    void setSelectedMixerAppID(const OptionalString& id);
    const OptionalUuid& mixerGroupToReveal() const { return mixerGroupToReveal_; }
    void setMixerGroupToReveal(const OptionalUuid& id);
    bool showsOutputSettings() const { return showsOutputSettings_; }
    void setShowsOutputSettings(bool shows);
    bool showsRoutesFirst() const { return showsRoutesFirst_; }
    void setShowsRoutesFirst(bool first);

    // ==== Launch at login ====
    void syncLaunchAtLogin();
    void setLaunchAtLogin(bool enabled);
    void warnDevelopmentLoginItem();

signals:
    void enabledUpdated();
    void nowUpdated();
    void discoveredOutputsUpdated();
    void playingUpdated();
    void recentUpdated();
    void waitingUpdated();
    void latestSoundUpdated();
    void statusActivityLevelUpdated();
    void controlPausedUpdated();
    void errorUpdated();
    void errorContextUpdated();
    void audioErrorCodeUpdated();
    void timedMutesUpdated();
    void adjustedLiveVolumeUpdated();
    void quickMixUpdated();
    void outputsUpdated();
    void selectedOutputUpdated();
    void outputHasNativeVolumeUpdated();
    void volumeKeysReadyUpdated();
    void masterStatusUpdated();
    void launchAtLoginUpdated();
    void masterBlockedUpdated();
    void cleanupRequiredUpdated();
    void recoveryKindUpdated();
    void lifecycleUpdated();
    void duckingActiveUpdated();
    void duckingGainUpdated();
    void speechStatusUpdated();
    void mixerSectionUpdated();
    void selectedMixerAppIDUpdated();
    void mixerGroupToRevealUpdated();
    void showsOutputSettingsUpdated();
    void showsRoutesFirstUpdated();

private:
    struct PollTask;

    // Assigns an observable field, notifying only on change.
    template <class T, class U>
    bool assign(T& field, U&& value, void (AppModel::*signal)()) {
        return assignAndNotify(*this, field, std::forward<U>(value), signal);
    }
    // Assigns and notifies whatever the value.
    template <class T, class U>
    void assignAlways(T& field, U&& value, void (AppModel::*signal)()) {
        field = std::forward<U>(value);
        (this->*signal)();
    }
    // Runs `work` with the model when it still exists: the form of every installed callback.
    std::function<void()> weakly(std::function<void(AppModel&)> work);

    // ---- Helpers of the monitoring loop ----
    void runRound(const std::shared_ptr<PollTask>& task);
    void scheduleNextRound(const std::shared_ptr<PollTask>& task);
    // Stops a session; enters the cleanup state for the first teardown message that arrives
    // while cleanup is not yet required (later ones are dropped).
    void stopSessionEnteringCleanup(ProcessMonitor& monitor);
    void setRowLists(RowList playing, RowList recent, RowList waiting, bool always);
    void setLatestSound(OptionalSoundOnset onset);
    void setEnabled(bool enabled) { assign(enabled_, enabled, &AppModel::enabledUpdated); }
    void setStatusActivityLevel(int level) {
        assign(statusActivityLevel_, level, &AppModel::statusActivityLevelUpdated);
    }
    void setNow(Date date) { assign(now_, date, &AppModel::nowUpdated); }
    void setDiscoveredOutputs(DiscoveredOutputs outputs, bool always);
    void setQuickMix(const QuickMixState& state, bool always);

    // ---- Pieces of the tick ----
    struct TickPass;
    // One row's meters, onset, history, status and callback watch; a controlled session that is
    // no longer healthy is interrupted.
    void tickRow(const RowPointer& row, TickPass& pass);
    // The software master's callback watch; a master that stalled, failed or lost its route
    // stops and stays blocked.
    void watchSoftwareMaster(double uptime);
    // Follows the audio server: a stopped server releases every session and keeps the controlled
    // applications pending; its return runs discovery at once.
    void watchAudioServer();
    AudioServerState readServerState() const;
    void releaseForStoppedServer();
    void restoreSoundingApplications(Date now, double uptime);
    // The three lists in name order (kept while the user drags a control).
    void publishRowLists(Date now);

    // ---- Pieces of the discovery round ----
    // Stops the sessions of sources that went away, with the bookkeeping of their control.
    void retireVanishedSessions(const SourceIDs& currentIDs, const std::set<AudioObjectID>& currentProcesses);
    // One discovered source: its row, its session rebuilt when its processes changed, its route
    // checked and a metering session started where none runs; false when the round must stop.
    bool reconcileSource(const AudioSource& source);
    // Rows of sources that went away say so, and go once they have been quiet for five minutes.
    void retireRowsOfVanishedSources(const SourceIDs& currentIDs);

    // ---- Pieces of a control start ----
    // The controlled session of the row's freshly discovered source, with the metering session
    // stopped; nothing after a refusal (`refuse` told why). Throws the failure of a step.
    MonitorPointer openControlledSession(const RowPointer& row,
                                         const std::function<void(std::string)>& refuse);
    // A failed start: blocked until the user asks again, or, for a reconnection, one more
    // interruption.
    void failControlStart(const RowPointer& row, const std::exception& failure, bool reconnection);
    void completeControlStart(const RowPointer& row, MonitorPointer session, bool restoring,
                              bool reconnection);

    // The current system uptime and a new callback watch started at it.
    PlaybackHealth freshHealth() const;
    // The discovery round's start of a metering session for a source without one, with the
    // failure handling of that start; false when the round must stop.
    bool startSessionForSource(const AudioSource& source, const RowPointer& row);
    // Creates a session (throws AudioFailure); a failed teardown of a session dropped without
    // stop still reaches the cleanup state.
    MonitorPointer makeMonitor(ProcessMonitor::Options options) const;
    // The discovery's list of sources, keeping the identifiers the model refers to.
    std::vector<AudioSource> discoverSources() const;
    SourceIDs keptIdentifiers() const;

    void setMasterBlocked(bool blocked) { assign(masterBlocked_, blocked, &AppModel::masterBlockedUpdated); }
    // Changes the lifecycle, notifying when it changed.
    template <class Change>
    void changeLifecycle(Change change) {
        const MonitoringLifecycle before = lifecycle_;
        change(lifecycle_);
        if (before.isSuspended != lifecycle_.isSuspended ||
            before.resumeDiscovery != lifecycle_.resumeDiscovery) {
            emit lifecycleUpdated();
        }
    }
    // Notifies recoveryKindUpdated when the kind that error, context and cleanup give changed.
    void noteRecoveryKind();

    // Whether the login-item service reports the application enabled (false without one).
    bool loginItemEnabled() const;

    // The alive token that installed callbacks hold weakly.
    std::shared_ptr<AppModel*> alive_;
    // The services that stand in for a missing hot-key service or event taps: they exist before
    // and outlive every component that uses them.
    std::unique_ptr<HotKeyService> unavailableHotKeys_;
    std::unique_ptr<EventTapService> unavailableEventTaps_;
    Services services_;
    const Clock& clock_;
    AudioHardware hardware_;
    std::unique_ptr<AudioSourceDiscovery> discovery_;

    // ---- Owned components (fixed) ----
    UserDefaults& loginDefaults_;
    bool supportsLaunchAtLogin_ = false;
    std::shared_ptr<PanelShortcut> panelShortcut_;
    std::unique_ptr<MixerWorkspace> mixer_;
    std::shared_ptr<AudioHistory> history_;
    std::shared_ptr<DirectUpdateChecker> directUpdates_;
    std::shared_ptr<VolumeKeys> volumeKeys_;
    std::optional<AudioSessionRecovery> sessionRecovery_;

    // ---- Monitoring, discovery and rows ----
    bool enabled_ = false;
    std::shared_ptr<PollTask> pollTask_;
    MonitoringLifecycle lifecycle_;
    std::vector<PowerNotifications::Token> observers_;
    Date now_;
    double lastActivityPresentation_ = 0;
    std::vector<AudioSource> discoveredSources_;
    DiscoveredOutputs discoveredOutputs_;
    RowMap rows_;
    // The rows in the lists' order, and whether rows came or went since it was worked out.
    RowList orderedRows_;
    bool rowsChanged_ = true;
    RowList playing_;
    RowList recent_;
    RowList waiting_;
    MonitorMap monitors_;
    SourceIDs failedSources_;
    std::map<std::string, PlaybackHealth> lastCallback_;
    bool audioCallbacksObserved_ = false;
    AudioServerState serverState_ = AudioServerState::answering;
    OptionalSoundOnset latestSound_;
    int statusActivityLevel_ = 0;
    std::optional<AudioObjectID> monitoredOutput_;
    std::map<std::string, QString> savedAppIcons_;

    // ---- Control sessions ----
    SourceIDs controlRequested_;
    SourceIDs pendingControl_;
    SourceIDs restoreBlocked_;
    std::map<std::string, ControlRecovery> controlRecovery_;
    std::map<std::string, double> controlStartedAt_;
    bool controlPaused_ = false;
    SourceIDs pausedControls_;
    SourceIDs previousRestoredApps_;
    std::map<std::string, std::string> previousRoutes_;
    bool previousMasterEnabled_ = false;
    bool previousAutoRestore_ = false;

    // ---- Error and recovery state ----
    RecoveryKind shownRecoveryKind_ = RecoveryKind::general;
    OptionalString error_;
    RecoveryKind errorContext_ = RecoveryKind::general;
    OptionalStatus audioErrorCode_;
    bool cleanupRequired_ = false;
    OptionalString cleanupMessage_;

    // ---- Gain and mute ----
    TimedMutes timedMutes_;
    std::shared_ptr<ScheduledWork> muteTimer_;
    // Whether the user ever moved a live fader, kept in the login defaults under this key.
    static constexpr const char* adjustedLiveVolumeKey = "adjustedLiveVolume";
    bool adjustedLiveVolume_ = false;
    QuickMixState quickMix_;

    // ---- Outputs, software master and login item ----
    OutputList outputs_;
    quint32 selectedOutput_ = 0;
    bool outputHasNativeVolume_ = true;
    bool volumeKeysReady_ = false;
    std::string masterStatus_ = masterOffStatus;
    MonitorPointer masterMonitor_;
    std::set<AudioObjectID> masterExclusions_;
    bool masterBlocked_ = false;
    std::optional<MasterPlaybackHealth> masterHealth_;
    bool launchAtLogin_ = false;

    // ---- Ducking ----
    bool duckingActive_ = false;
    double duckingGain_ = 1.0;
    std::string speechStatus_ = speechWaitingStatus;
    DuckingEnvelope duckingEnvelope_;
    // Held shared, so that its header is needed only where it is made.
    std::shared_ptr<SpeechDetector> speechDetector_;
    std::weak_ptr<ProcessMonitor> speechMonitor_;
    std::vector<float> speechBuffer_;
    std::optional<double> recentTriggerSound_;

    // ---- Navigation and windows ----
    MixerSection mixerSection_ = MixerSection::mixer;
    OptionalString selectedMixerAppID_;
    OptionalUuid mixerGroupToReveal_;
    bool showsOutputSettings_ = false;
    bool showsRoutesFirst_ = false;
};

}  // namespace tonlark
