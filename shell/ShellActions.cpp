/*
 * Forwards the windows' clicks to the model or, for the sound settings, to the desktop. The
 * section title is not stored: it is read from the model and announced again when the model's
 * section changes.
 */
#include "shell/ShellActions.h"

#include "model/AppModel.h"
#include "model/MixerSection.h"
#include "shell/SoundSettings.h"

namespace tonlark {

ShellActions::ShellActions(AppModel& model, std::function<void()> terminate, QObject* parent)
    : QObject(parent), model_(model), terminate_(std::move(terminate)) {
    connect(&model_, &AppModel::mixerSectionUpdated, this, &ShellActions::mixerSectionTitleChanged);
}

QString ShellActions::mixerSectionTitle() const { return title(model_.mixerSection()); }

void ShellActions::openMixerSection(int section) {
    // QML passes a plain number; one that matches no listed section opens nothing.
    for (MixerSection s : allMixerSections) {
        if (static_cast<int>(s) == section) {
            model_.openMixer(s);
            return;
        }
    }
}

void ShellActions::openMixer() { model_.openMixer(MixerSection::mixer); }

void ShellActions::openSettings() { model_.openMixer(MixerSection::settings); }

void ShellActions::showDiagnostics() { model_.showDiagnostics(); }

QString ShellActions::supportReport() const { return QString::fromStdString(model_.supportSnapshot()); }

void ShellActions::quitRestoringAudio() {
    // The model shuts down before the program is told to end.
    model_.shutdown();
    if (terminate_) terminate_();
}

void ShellActions::openSoundSettings() { openDesktopSoundSettings(); }

}  // namespace tonlark
