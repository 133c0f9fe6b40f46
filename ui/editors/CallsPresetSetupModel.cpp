/*
 * Backs an editor that pairs a voice app with a music app in the calls scene. Queries read the
 * bound model's mixer library afresh and hold no copy, so a changed signal with a rising revision
 * number is what tells listeners to ask again. That signal follows the library, the model's state
 * and the control state of individual rows. Saving checks both choices, hands them to the mixer,
 * then reads the scene back to learn whether it worked.
 */
#include "ui/editors/CallsPresetSetupModel.h"

#include <QLocale>
#include <QVariantMap>
#include <algorithm>

#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "shell/ModelBinding.h"

namespace tonlark {

CallsPresetSetupModel::CallsPresetSetupModel(QObject* parent) : QObject(parent) {}

QObject* CallsPresetSetupModel::modelObject() const { return model_; }

void CallsPresetSetupModel::setModelObject(QObject* model) {
    if (!rebindAppModel(*this, model_, model)) return;
    if (model_) {
        connect(&model_->mixer(), &MixerWorkspace::libraryUpdated, this, &CallsPresetSetupModel::bump);
        for (auto signal : {&AppModel::enabledUpdated, &AppModel::controlPausedUpdated}) {
            connect(model_, signal, this, &CallsPresetSetupModel::bump);
        }
        for (auto signal : {&AppModel::playingUpdated, &AppModel::recentUpdated, &AppModel::waitingUpdated}) {
            // These signals can mean the lists hold different rows, so the row connections are
            // rebuilt before listeners are told to read again.
            connect(model_, signal, this, [this] {
                watchRows();
                bump();
            });
        }
        watchRows();
    }
    // Runs for a null model too, since the queries then switch to their empty or false answers.
    emit modelChanged();
    bump();
}

void CallsPresetSetupModel::bump() {
    // Raised before the signal so that a slot reading the revision sees the new number.
    ++revision_;
    emit changed();
}

// The preview follows each row's control state.
void CallsPresetSetupModel::watchRows() {
    // Old connections go first; a row that stays listed would otherwise be connected twice and
    // bump twice per change.
    for (const auto& c : rowConnections_) disconnect(c);
    rowConnections_.clear();
    if (!model_) return;
    for (const auto* list : {&model_->playing(), &model_->recent(), &model_->waiting()}) {
        for (const auto& row : *list) {
            rowConnections_ << connect(row.get(), &SourceRow::controllingUpdated, this, &CallsPresetSetupModel::bump);
        }
    }
}

QVariantList CallsPresetSetupModel::apps() const {
    QVariantList list;
    if (!model_) return list;
    for (const MixerApp& app : model_->mixer().library().apps) {
        list << QVariantMap{{QStringLiteral("id"), QString::fromStdString(app.id)},
                            {QStringLiteral("name"), QString::fromStdString(app.name)}};
    }
    return list;
}

bool CallsPresetSetupModel::showsDiscoveryHint() const {
    return model_ && model_->mixer().library().apps.size() < 2;
}

bool CallsPresetSetupModel::showsEnableDiscovery() const {
    // The hint check must stay first, as it also rules out a null model before the pointer is
    // used.
    return showsDiscoveryHint() && !model_->enabled() && !model_->controlPaused();
}

bool CallsPresetSetupModel::hasExistingScene() const {
    return model_ && model_->mixer().library().presetScene(ScenePreset::calls);
}

QString CallsPresetSetupModel::existingSceneName() const {
    const AudioScene* scene = model_ ? model_->mixer().library().presetScene(ScenePreset::calls) : nullptr;
    return scene ? QString::fromStdString(scene->name) : QString();
}

// An empty result means the ID is not in the library; save() and namesNeedingControl() rely on
// that.
QString CallsPresetSetupModel::appName(const QString& id) const {
    if (!model_ || id.isEmpty()) return {};
    const std::string wanted = id.toStdString();
    for (const MixerApp& app : model_->mixer().library().apps) {
        if (app.id == wanted) return QString::fromStdString(app.name);
    }
    return {};
}

QStringList CallsPresetSetupModel::namesNeedingControl(const QString& voiceID, const QString& musicID) const {
    QStringList names;
    if (!model_) return names;
    for (const QString& id : {voiceID, musicID}) {
        const QString name = appName(id);
        if (name.isEmpty()) continue;
        const auto row = model_->rowForID(id.toStdString());
        // An app with no row counts as needing control. With voice controlled and music lacking a
        // row, only the music name is returned.
        if (!row || !row->controlling()) names << name;
    }
    return names;
}

QString CallsPresetSetupModel::joinedNames(const QStringList& names) const {
    return QLocale().createSeparatedList(names);
}

// Returns an empty string on success, otherwise a translated message for the user.
QString CallsPresetSetupModel::save(const QString& voiceID, const QString& musicID) {
    if (!model_) return tr("The Calls scene could not be saved.");
    if (voiceID.isEmpty() || musicID.isEmpty()) return tr("Choose a voice app and a music app.");
    if (voiceID == musicID) return tr("Choose two different apps.");
    if (appName(voiceID).isEmpty()) return tr("The voice app is no longer saved. Choose another app.");
    if (appName(musicID).isEmpty()) return tr("The music app is no longer saved. Choose another app.");
    MixerWorkspace& mixer = model_->mixer();
    const std::string voice = voiceID.toStdString();
    const std::string music = musicID.toStdString();
    mixer.configureCallsScene(voice, music);
    // The workspace refuses without a word: tell the user when the scene did not come out as asked.
    const AudioScene* scene = mixer.library().presetScene(ScenePreset::calls);
    // The IDs differ by now, so a size of two plus both lookups proves the scene holds exactly
    // this pair. The counts also precede at(), which would throw on a missing key. Voice must be
    // unmuted and music muted.
    const bool built = scene && scene->apps.size() == 2 && scene->apps.count(voice) && scene->apps.count(music) &&
                       !scene->apps.at(voice).muted && scene->apps.at(music).muted;
    return built ? QString() : tr("The Calls scene could not be saved.");
}

void CallsPresetSetupModel::startMonitoring() {
    if (model_) model_->startMonitoring();
}

}  // namespace tonlark
