/*
 * Turns three signals of the bound model into the single changed signal, upon which QML reads the
 * getters again. The getters work from the model at each call and keep no copy, so a level set
 * here shows once the workspace announces it through listeningUpdated. Without a model they give
 * full level, unmuted, not live and no status.
 */
#include "ui/settings/MasterVolumeSlider.h"

#include <QLocale>

#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "ui/kit/FaderInteraction.h"
#include "shell/ModelBinding.h"

namespace tonlark {

// Compares whole texts, so the literal must match the model's wording exactly, or the normal state
// would show as a message.
bool MasterVolumeSliderState::showsStatus(const std::string& status) {
    return status != "Controlling system output" && status != AppModel::masterOffStatus;
}

MasterVolumeSliderState::MasterVolumeSliderState(QObject* parent) : QObject(parent) {}

QObject* MasterVolumeSliderState::modelObject() const { return model_; }

void MasterVolumeSliderState::setModelObject(QObject* model) {
    if (!rebindAppModel(*this, model_, model)) return;
    if (model_) {
        connect(model_, &AppModel::enabledUpdated, this, &MasterVolumeSliderState::changed);
        connect(model_, &AppModel::masterStatusUpdated, this, &MasterVolumeSliderState::changed);
        connect(&model_->mixer(), &MixerWorkspace::listeningUpdated, this, &MasterVolumeSliderState::changed);
    }
    emit modelChanged();
    emit changed();
}

double MasterVolumeSliderState::volume() const { return model_ ? model_->mixer().listening().master.volume : 1.0; }

bool MasterVolumeSliderState::muted() const { return model_ && model_->mixer().listening().master.muted; }

QString MasterVolumeSliderState::percentText() const { return fader::percentText(volume(), QLocale()); }

bool MasterVolumeSliderState::live() const { return model_ && model_->enabled(); }

QString MasterVolumeSliderState::statusText() const {
    // The decision rests on masterStatus, while the text handed out is masterStatusText.
    if (!model_ || !showsStatus(model_->masterStatus())) return {};
    return model_->masterStatusText();
}

QString MasterVolumeSliderState::muteLabel() const { return muted() ? tr("Unmute master") : tr("Mute master"); }

void MasterVolumeSliderState::setVolume(double volume) {
    if (model_) model_->mixer().setMasterVolume(volume);
}

void MasterVolumeSliderState::toggleMute() {
    if (model_) model_->mixer().toggleMasterMute();
}

}  // namespace tonlark
