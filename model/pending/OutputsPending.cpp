// TEMPORARY stand-in bodies so that the model links while rows, outputs, listening, ducking,
// navigation and the login item are being written. Their owner deletes this file (and its line
// in model/CMakeLists.txt) when the real definitions land.

#include "core/AppIdentity.h"
#include "engine/AudioSourceDiscovery.h"
#include "engine/ProcessMonitor.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "model/SourceRow.h"

namespace tonlark {

SourceRow::SourceRow(const AudioSource& source, const Clock& clock, QObject* parent)
    : QObject(parent),
      clock_(clock),
      id_(source.id),
      historyToken_(Uuid::random()),
      name_(source.name),
      detail_(source.detail.value_or(source.name)),
      icon_(QStringLiteral("symbol:") + QString::fromStdString(source.fallbackSymbol)),
      canControl_(source.canControl) {}

SourceRow::~SourceRow() = default;

void SourceRow::setDetail(const std::string& detail) { assignAndNotify(*this, detail_, detail, &SourceRow::detailUpdated); }

void SourceRow::setActivity(const Activity& activity) {
    assignAndNotify(*this, activity_, activity, &SourceRow::activityUpdated);
    const Date now = clock_.now();
    const bool playing = activity.lastSound && now.secondsSince(*activity.lastSound) < 2;
    assignAndNotify(*this, isPlayingNow_, playing, &SourceRow::isPlayingNowUpdated);
    assignAndNotify(*this, hasRecentHighPeakNow_, activity.hasRecentHighPeak(now),
                    &SourceRow::hasRecentHighPeakNowUpdated);
}

void SourceRow::setStatus(const std::string& status) { assignAndNotify(*this, status_, status, &SourceRow::statusUpdated); }

void SourceRow::setCanControl(bool canControl) {
    assignAndNotify(*this, canControl_, canControl, &SourceRow::canControlUpdated);
}

void SourceRow::setControlling(bool controlling) {
    assignAndNotify(*this, controlling_, controlling, &SourceRow::controllingUpdated);
}

void SourceRow::setSetting(const VolumeSetting& setting) {
    assignAndNotify(*this, setting_, setting, &SourceRow::settingUpdated);
}

void SourceRow::setIsInteracting(bool interacting) {
    assignAndNotify(*this, isInteracting_, interacting, &SourceRow::isInteractingUpdated);
}

void AppModel::refreshOutputs() {
    try {
        assign(outputs_, listOutputDevices(hardware_), &AppModel::outputsUpdated);
        const AudioObjectID device =
            hardware_.readUInt32Property(kAudioSystemObject, AudioSelector::defaultOutputDevice);
        handleDefaultOutputChange(device);
        assign(selectedOutput_, device, &AppModel::selectedOutputUpdated);
        assign(outputHasNativeVolume_, hasSettableOutputVolume(hardware_, device),
               &AppModel::outputHasNativeVolumeUpdated);
        for (const auto& output : outputs_) {
            if (output.id == device) {
                mixer_->activateDevice(output.uid, output.name);
                break;
            }
        }
    } catch (const AudioFailure& failure) {
        setError(failure.errorDescription());
        setAudioErrorCode(failure.status());
    }
}

AudioObjectID AppModel::outputDeviceForApp(const std::string&) const {
    return hardware_.readUInt32Property(kAudioSystemObject, AudioSelector::defaultOutputDevice);
}

void AppModel::refreshDiscoveredOutputs() {}

void AppModel::updateSoftwareMaster() {}

void AppModel::stopSoftwareMaster() {
    if (masterMonitor_) {
        if (auto message = masterMonitor_->stop()) requireCleanup(*message);
    }
    masterMonitor_.reset();
    masterExclusions_.clear();
    masterHealth_.reset();
    assign(masterStatus_, std::string(masterOffStatus), &AppModel::masterStatusUpdated);
}

bool AppModel::outputIsActive(const std::set<AudioObjectID>&) const { return false; }

void AppModel::performListeningAction(ListeningAction) {}

void AppModel::syncVolumeKeys(bool) {}

void AppModel::handleListeningSettingsChange() {}

void AppModel::stepDucking(double, std::optional<float>) {}

void AppModel::stopSpeechDetection() {}

void AppModel::stopDucking() {}

void AppModel::setMixerSection(MixerSection section) { assign(mixerSection_, section, &AppModel::mixerSectionUpdated); }

void AppModel::setShowsOutputSettings(bool shows) {
    assign(showsOutputSettings_, shows, &AppModel::showsOutputSettingsUpdated);
}

void AppModel::setShowsRoutesFirst(bool first) { assign(showsRoutesFirst_, first, &AppModel::showsRoutesFirstUpdated); }

void AppModel::syncLaunchAtLogin() {}

void AppModel::warnDevelopmentLoginItem() {}

bool AppModel::loginItemEnabled() const { return false; }

}  // namespace tonlark
