#include "model/AppModel.h"

#include <cmath>

#include "core/AppIdentity.h"
#include "core/SupportSnapshot.h"
#include "engine/ProcessMonitor.h"
#include "library/MixerWorkspace.h"
#include "library/PanelShortcut.h"
#include "library/VolumeKeys.h"
#include "model/AudioHistory.h"
#include "model/DirectUpdateChecker.h"
#include "platform/eventtap/UnavailableEventTaps.h"
#include "platform/hotkeys/UnavailableHotKeys.h"

namespace tonlark {

AppModel::AppModel(bool startsAudio, UserDefaults& defaults, Services services,
                   std::optional<bool> historyEnabled, std::optional<AudioSessionRecovery> sessionRecovery,
                   QObject* parent)
    : QObject(parent),
      alive_(std::make_shared<AppModel*>(this)),
      unavailableHotKeys_(services.hotKeys ? nullptr : std::make_unique<UnavailableHotKeys>()),
      unavailableEventTaps_(services.eventTaps ? nullptr : std::make_unique<UnavailableEventTaps>()),
      services_(std::move(services)),
      clock_(services_.clock ? *services_.clock : SystemClock::shared()),
      hardware_(*services_.audio),
      loginDefaults_(defaults),
      now_(clock_.now()) {
    const bool markerGiven = sessionRecovery.has_value();
    if (unavailableHotKeys_) services_.hotKeys = unavailableHotKeys_.get();
    if (unavailableEventTaps_) services_.eventTaps = unavailableEventTaps_.get();

    // The components that need no settings. The media-key tap is made, not started.
    HelperOwnership& ownership = services_.ownership ? *services_.ownership : HelperOwnership::shared();
    discovery_ = std::make_unique<AudioSourceDiscovery>(hardware_, *services_.workspace, ownership,
                                                        services_.discoveryEnvironment);
    // The update check compares against the version the support report shows.
    DirectUpdateChecker::Settings updates;
    if (services_.appVersion) updates.runningVersion = QString::fromStdString(*services_.appVersion);
    directUpdates_ = std::make_shared<DirectUpdateChecker>(std::move(updates));
    volumeKeys_ = std::make_shared<VolumeKeys>(*services_.eventTaps);
    speechBuffer_.assign(speechBufferSize, 0.0f);

    adjustedLiveVolume_ = defaults.boolean(adjustedLiveVolumeKey).value_or(false);
    panelShortcut_ = std::make_shared<PanelShortcut>(*services_.hotKeys, defaults);
    // The workspace loads the listening settings, the library, ducking and the quick-mute chord.
    mixer_ = std::make_unique<MixerWorkspace>(defaults, *services_.hotKeys);

    // Login-item support: only the release build's own model.
    supportsLaunchAtLogin_ = startsAudio && !markerGiven && services_.bundleIdentifier &&
                             *services_.bundleIdentifier == AppIdentity::ownBundleIdentifier;
    launchAtLogin_ = supportsLaunchAtLogin_ && loginItemEnabled();

    // The recent-audio history.
    const bool records = historyEnabled.value_or(startsAudio);
    history_ = std::make_shared<AudioHistory>(defaults, records, clock_);

    // The session-recovery marker of a model that starts audio.
    if (startsAudio) {
        sessionRecovery_ =
            markerGiven ? std::move(sessionRecovery) : AudioSessionRecovery(services_.markerPath);
    }

    // Callbacks on the workspace and the media-key tap.
    mixer_->changed = weakly([](AppModel& model) { model.mixerChanged(); });
    mixer_->duckingChanged = weakly([](AppModel& model) { model.stopDucking(); });
    const std::weak_ptr<AppModel*> weak = alive_;
    const auto forward = [weak](ListeningAction action) {
        if (auto alive = weak.lock()) (*alive)->forwardListeningAction(action);
    };
    volumeKeys_->shouldHandle = [weak] {
        auto alive = weak.lock();
        return alive && (*alive)->volumeKeysShouldHandle();
    };
    volumeKeys_->action = forward;

    // The listening settings as loaded, so that the first reaction compares against them; the
    // listening callback is installed only afterwards.
    const ListeningSettings& listening = mixer_->listening();
    previousRestoredApps_ = listening.restoredApps;
    previousRoutes_ = listening.routes;
    previousMasterEnabled_ = listening.masterEnabled;
    previousAutoRestore_ = listening.autoRestore;

    // The remaining workspace callbacks.
    mixer_->listeningChanged = weakly([](AppModel& model) { model.handleListeningSettingsChange(); });
    mixer_->performListeningAction = forward;
    mixer_->toggleQuickMute = weakly([](AppModel& model) { model.toggleQuickMute(); });

    // Sleep and wake.
    if (services_.power) {
        observers_.push_back(services_.power->observe(
            PowerNotifications::Event::willSleep, weakly([](AppModel& model) { model.suspendForSleep(); })));
        observers_.push_back(services_.power->observe(
            PowerNotifications::Event::didWake, weakly([](AppModel& model) { model.resumeAfterWake(); })));
    }

    // The outputs and the active device (also without audio).
    refreshOutputs();

    // Audio: the media keys, the marker a previous run left, monitoring and the login item. The
    // previous-session notice comes after monitoring started, whose start clears the error.
    if (startsAudio) {
        syncVolumeKeys(false);
        const bool leftover = sessionRecovery_->consumeLeftoverMarker();
        const ListeningSettings& settings = mixer_->listening();
        if (settings.autoRestore || settings.masterEnabled) startMonitoring();
        if (mixer_->listening().autoRestore) syncLaunchAtLogin();
        if (leftover && mixer_->listening().autoRestore) setError(std::string(previousSessionText));
    }

    // A development build lets go of a login item it left behind.
    if (startsAudio && !markerGiven && AppIdentity::isOwnDevelopmentVariant(services_.bundleIdentifier)) {
        warnDevelopmentLoginItem();
    }
}

AppModel::~AppModel() {
    alive_.reset();
    observers_.clear();
    if (pollTask_) pollTask_.reset();
    if (muteTimer_) muteTimer_->cancel();
    // Whatever still runs goes without a report (shutdown() is the reporting path).
    speechDetector_.reset();
    monitors_.clear();
    masterMonitor_.reset();
}

std::function<void()> AppModel::weakly(std::function<void(AppModel&)> work) {
    return [weak = std::weak_ptr<AppModel*>(alive_), work = std::move(work)] {
        if (auto alive = weak.lock()) work(**alive);
    };
}

void AppModel::mixerChanged() {
    applyAllSettings();
    mixer_->saveDeviceProfile();
}

void AppModel::forwardListeningAction(ListeningAction action) { performListeningAction(action); }

bool AppModel::volumeKeysShouldHandle() const {
    return masterMonitor_ != nullptr && enabled_ && !outputHasNativeVolume_;
}

std::string AppModel::supportSnapshot() const {
    SupportSnapshot snapshot(services_.appVersion.value_or("development"), services_.operatingSystemVersion,
                             services_.architecture);
    snapshot.reportVersion = 1;
    snapshot.discoveryEnabled = enabled_;
    snapshot.audioCallbacksObservedThisSession = audioCallbacksObserved_;
    snapshot.visibleSourceCount = static_cast<int>(rows_.size());
    for (const auto& [id, row] : rows_)
        if (row->canControl()) ++snapshot.eligibleSourceCount;
    for (const auto& [id, monitor] : monitors_)
        if (monitor->gain()) ++snapshot.activeControlCount;
    snapshot.failedSourceCount = static_cast<int>(failedSources_.size());

    std::optional<std::vector<OutputDevice>> devices;
    try {
        devices = listOutputDevices(hardware_);
    } catch (const std::exception&) {
    }
    std::optional<AudioObjectID> defaultOutput;
    try {
        defaultOutput = hardware_.readUInt32Property(kAudioSystemObject, AudioSelector::defaultOutputDevice);
    } catch (const std::exception&) {
    }
    snapshot.availableOutputCount = devices ? static_cast<int>(devices->size()) : 0;
    snapshot.hardwareQuerySucceeded = devices.has_value() && defaultOutput.has_value();
    if (devices && defaultOutput) {
        for (const auto& device : *devices)
            if (device.id == *defaultOutput) snapshot.defaultOutputAvailable = true;
    }
    if (defaultOutput) {
        try {
            const double rate = hardware_.readNominalSampleRate(*defaultOutput);
            if (std::isfinite(rate) && rate > 0) snapshot.outputSampleRate = rate;
        } catch (const std::exception&) {
        }
    }
    snapshot.cleanupRequiresRestart = cleanupRequired_;
    if (error_ || cleanupRequired_) snapshot.recoveryKind = recoveryKind();
    snapshot.audioErrorCode = audioErrorCode_;
    snapshot.shortcutEnabled = panelShortcut_->enabled();
    snapshot.shortcutRegistered = panelShortcut_->registered();
    return snapshot.reportText();
}

}  // namespace tonlark
